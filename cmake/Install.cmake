# Installation and Debian packages: where every built piece goes once installed, the
# pkg-config file and the CMake package of the library, and the two packages (velmar: the
# library, the driver modules, the programs and the simulated boards; velmar-dev: the header,
# the pkg-config file, the CMake package and the library's link).
#
# Programs and driver modules are found by where they are built, so a new one needs no line
# here: every executable under tools/, samples/ and setup/ is a program, every loadable module
# under drivers/ a driver module.

# On a multiarch Debian system libraries go to lib/<triplet>, also below /usr/local and other
# prefixes (ld.so searches /usr/local/lib/<triplet> there too).
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VELMAR_VERSION 1.0.0)
set(VELMAR_SOVERSION 1)
# The driver modules have a folder of their own beside the library, the simulated boards and
# the board profiles theirs among the shared data.
set(VELMAR_DRIVER_DIR ${CMAKE_INSTALL_LIBDIR}/velmar)
set(VELMAR_BOARD_DIR ${CMAKE_INSTALL_DATADIR}/velmar/boards)
set(VELMAR_PROFILE_DIR ${CMAKE_INSTALL_DATADIR}/velmar/profiles)
set(VELMAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmar)

# The targets of a folder and of every folder below it.
function(velmar_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmar_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

velmar_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
set(VELMAR_PROGRAMS "")
set(VELMAR_DRIVERS "")
foreach(target IN LISTS all_targets)
  get_target_property(type ${target} TYPE)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
  if(type STREQUAL "EXECUTABLE" AND dir MATCHES "^(tools|samples|setup)/")
    list(APPEND VELMAR_PROGRAMS ${target})
  elseif(type STREQUAL "MODULE_LIBRARY" AND dir MATCHES "^drivers/")
    list(APPEND VELMAR_DRIVERS ${target})
  endif()
endforeach()

# Installed, the library and the programs find the driver modules by these paths relative to
# their own folder; in the build tree all of them share bin/.
file(RELATIVE_PATH drivers_from_programs ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/velmar)
file(RELATIVE_PATH library_from_programs ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
target_compile_definitions(platform_linux PRIVATE
                           EAPI_DRIVERS_FROM_LIBRARY="velmar"
                           EAPI_DRIVERS_FROM_PROGRAMS="${drivers_from_programs}")

# --- the library -------------------------------------------------------------------------------

set_target_properties(velmar PROPERTIES VERSION ${VELMAR_VERSION} SOVERSION ${VELMAR_SOVERSION})
target_include_directories(velmar INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS velmar EXPORT VelmarTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/include/EApi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

# --- driver modules and programs ---------------------------------------------------------------

if(VELMAR_DRIVERS)
  install(TARGETS ${VELMAR_DRIVERS} LIBRARY DESTINATION ${VELMAR_DRIVER_DIR} COMPONENT runtime)
endif()
# The driver services' configurations lie beside the drivers, as in the installer package.
install(FILES ${CMAKE_SOURCE_DIR}/setup/drubek/config/HELVAC.cfg
              ${CMAKE_SOURCE_DIR}/setup/drubek/config/TOLMAR.cfg
        DESTINATION ${VELMAR_DRIVER_DIR} COMPONENT runtime)
foreach(program IN LISTS VELMAR_PROGRAMS)
  # Besides the build tree's bin/$ORIGIN, an installed program finds the library in any prefix.
  set_property(TARGET ${program} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/${library_from_programs}")
endforeach()
if(VELMAR_PROGRAMS)
  install(TARGETS ${VELMAR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
file(GLOB manual_pages ${CMAKE_SOURCE_DIR}/tools/*/*.1 ${CMAKE_SOURCE_DIR}/samples/*/*.1
     ${CMAKE_SOURCE_DIR}/setup/*/*.1)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
# The services' systemd units (tools/*/*.service.in) name the programs where they are
# installed, which is known only when installing (/usr in a package).
if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
  set(unit_bindir ${CMAKE_INSTALL_BINDIR})
else()
  set(unit_bindir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
file(GLOB service_units ${CMAKE_SOURCE_DIR}/tools/*/*.service.in)
foreach(unit IN LISTS service_units)
  get_filename_component(unit_name ${unit} NAME_WLE)
  install(CODE "
    set(BINDIR \"${unit_bindir}\")
    string(MD5 unit_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(unit_file \"${CMAKE_BINARY_DIR}/install/units-\${unit_key}/${unit_name}\")
    configure_file(\"${unit}\" \"\${unit_file}\" @ONLY)
    file(INSTALL \"\${unit_file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  " COMPONENT runtime)
endforeach()

# --- simulated boards and board profiles -------------------------------------------------------

# The default board's profiles lie beside the descriptions; a board with a profile folder of
# its own (sim/boards/sio-it87.pro/) keeps that folder under profiles/.
file(GLOB board_descriptions ${CMAKE_SOURCE_DIR}/sim/boards/*.json)
file(GLOB board_profiles LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/sim/boards/*.pro)
file(GLOB board_profile_folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/sim/boards/*.pro)
list(REMOVE_ITEM board_profile_folders ${board_profiles})
install(FILES ${board_descriptions} DESTINATION ${VELMAR_BOARD_DIR} COMPONENT runtime)
install(FILES ${board_profiles} DESTINATION ${VELMAR_PROFILE_DIR} COMPONENT runtime)
install(DIRECTORY ${board_profile_folders} DESTINATION ${VELMAR_PROFILE_DIR} COMPONENT runtime)

# --- pkg-config and the CMake package ----------------------------------------------------------

# velmar.pc names the prefix it is installed to, which is known only when installing
# (cmake --install --prefix, or /usr in a package). An absolute library or header folder
# stays as it is, a relative one is below ${prefix}.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${kind}})
    set(pc_${kind} ${CMAKE_INSTALL_${kind}})
  else()
    set(pc_${kind} "\\\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(pc_destination ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
else()
  set(pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
# Written first to a file of its own per destination, so installs to two prefixes at once
# do not mix.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir \"${pc_LIBDIR}\")
  set(includedir \"${pc_INCLUDEDIR}\")
  set(version \"${VELMAR_VERSION}\")
  string(MD5 pc_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(pc_file \"${CMAKE_BINARY_DIR}/install/velmar-\${pc_key}.pc\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/velmar.pc.in\" \"\${pc_file}\" @ONLY)
  file(INSTALL \"\${pc_file}\" DESTINATION \"${pc_destination}\" RENAME velmar.pc)
" COMPONENT development)

install(EXPORT VelmarTargets NAMESPACE Velmar:: DESTINATION ${VELMAR_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VelmarConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/install/VelmarConfig.cmake
                              INSTALL_DESTINATION ${VELMAR_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/VelmarConfigVersion.cmake
                                 VERSION ${VELMAR_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/VelmarConfig.cmake
              ${CMAKE_BINARY_DIR}/install/VelmarConfigVersion.cmake
        DESTINATION ${VELMAR_CMAKE_DIR} COMPONENT development)

# --- Debian packages (cpack in the build folder) -----------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmar)
set(CPACK_PACKAGE_VERSION ${VELMAR_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EAPI board support: the Velmar library and its tools")
set(CPACK_PACKAGE_CONTACT "Board support maintainers <board-support@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install runs with the package's own prefix (/usr) below a staging folder, so velmar.pc
# names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmar)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "EAPI board support: library, driver modules and tools\n The Velmar library (libvelmar.so.1) with its driver modules, the eapi\n command-line tool, the console sample and the simulated boards.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME velmar-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "velmar (= ${VELMAR_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "EAPI board support: development files\n The EApi.h header, the pkg-config file velmar.pc and the CMake package Velmar\n (find_package(Velmar), target Velmar::velmar).")
# The runtime package's dependencies (libc, libstdc++) from what its binaries link; the
# programs' own library is in the package itself.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(${CMAKE_SOURCE_DIR}/cmake/PythonPackage.cmake)
include(CPack)
