# Installation and Debian packages: where every built piece goes once installed, the
# pkg-config file and the CMake package of the library, and the packages, one per install
# component:
#   library      libvelmar1      the shared library, its driver modules and their services'
#                                configurations
#   development  libvelmar-dev   the header, the library's link, pkg-config file, CMake package
#   tools        velmar-tools    the command-line programs, the simulated boards and profiles
#   tembrol      tembrol         the test tool (the only one that needs Qt)
#
# Programs and driver modules are found by where they are built, so a new one needs no line
# here: every executable under tools/, samples/ and setup/ is a program (under tools/tembrol/
# Tembrol's), every loadable module under drivers/ a driver module.

# The install folders (lib/<triplet> on Debian) are chosen by cmake/InstallDirs.cmake, first
# thing in the configuration.
include(CMakePackageConfigHelpers)

set(VELMAR_VERSION ${PROJECT_VERSION})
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
set(VELMAR_TEMBROL_PROGRAMS "")
set(VELMAR_DRIVERS "")
foreach(target IN LISTS all_targets)
  get_target_property(type ${target} TYPE)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(build_tool ${target} VELMAR_BUILD_TOOL)
  if(build_tool)
    continue()  # runs while building, is not installed
  endif()
  file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
  if(type STREQUAL "EXECUTABLE" AND dir MATCHES "^tools/tembrol/")
    list(APPEND VELMAR_TEMBROL_PROGRAMS ${target})
  elseif(type STREQUAL "EXECUTABLE" AND dir MATCHES "^(tools|samples|setup)/")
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
# A shared library is not a program: no execute bits.
set(VELMAR_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS velmar EXPORT VelmarTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} PERMISSIONS ${VELMAR_LIBRARY_PERMISSIONS}
                COMPONENT library NAMELINK_COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/include/EApi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

# --- driver modules and programs ---------------------------------------------------------------

if(VELMAR_DRIVERS)
  # A driver module reaches libc only through libstdc++ (and the weak __cxa_finalize), so the
  # linker would leave it out; a shared object on Debian names it all the same.
  foreach(driver IN LISTS VELMAR_DRIVERS)
    target_link_options(${driver} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  endforeach()
  install(TARGETS ${VELMAR_DRIVERS} LIBRARY DESTINATION ${VELMAR_DRIVER_DIR}
          PERMISSIONS ${VELMAR_LIBRARY_PERMISSIONS} COMPONENT library)
endif()
# The driver services' configurations lie beside the drivers, as in the installer package.
install(FILES ${CMAKE_SOURCE_DIR}/setup/drubek/config/HELVAC.cfg
              ${CMAKE_SOURCE_DIR}/setup/drubek/config/TOLMAR.cfg
        DESTINATION ${VELMAR_DRIVER_DIR} COMPONENT library)

# Besides the build tree's bin/$ORIGIN, an installed program finds the library in any prefix;
# where the library lies in a folder the dynamic linker searches anyway (/usr/lib/<triplet>),
# the programs carry no run path at all.
foreach(program IN LISTS VELMAR_PROGRAMS VELMAR_TEMBROL_PROGRAMS)
  set_property(TARGET ${program} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/${library_from_programs}")
endforeach()
function(velmar_install_programs component)
  if(NOT ARGN)
    return()
  endif()
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  set(files "")
  foreach(program IN LISTS ARGN)
    list(APPEND files "$<TARGET_FILE_NAME:${program}>")
  endforeach()
  install(CODE "
    set(linker_folders \"${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES}\")
    list(FIND linker_folders \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\" found)
    if(found GREATER -1)
      foreach(program ${files})
        file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      endforeach()
    endif()" COMPONENT ${component})
endfunction()
velmar_install_programs(tools ${VELMAR_PROGRAMS})
velmar_install_programs(tembrol ${VELMAR_TEMBROL_PROGRAMS})

# Manual pages, compressed as Debian has them: tembrol.1 in Tembrol's package, the others with
# the command-line programs.
function(velmar_gzip source destination)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${destination}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()
file(GLOB manual_pages ${CMAKE_SOURCE_DIR}/tools/*/*.1 ${CMAKE_SOURCE_DIR}/samples/*/*.1
     ${CMAKE_SOURCE_DIR}/setup/*/*.1)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install/man)
foreach(page IN LISTS manual_pages)
  get_filename_component(name ${page} NAME)
  velmar_gzip(${page} ${CMAKE_BINARY_DIR}/install/man/${name}.gz)
  set(component tools)
  if(page MATCHES "/tools/tembrol/")
    set(component tembrol)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/install/man/${name}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()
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
  " COMPONENT tools)
endforeach()

# --- simulated boards and board profiles -------------------------------------------------------

# The default board's profiles lie beside the descriptions; a board with a profile folder of
# its own (sim/boards/sio-it87.pro/) keeps that folder under profiles/.
file(GLOB board_descriptions ${CMAKE_SOURCE_DIR}/sim/boards/*.json)
file(GLOB board_profiles LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/sim/boards/*.pro)
file(GLOB board_profile_folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/sim/boards/*.pro)
list(REMOVE_ITEM board_profile_folders ${board_profiles})
install(FILES ${board_descriptions} DESTINATION ${VELMAR_BOARD_DIR} COMPONENT tools)
install(FILES ${board_profiles} DESTINATION ${VELMAR_PROFILE_DIR} COMPONENT tools)
install(DIRECTORY ${board_profile_folders} DESTINATION ${VELMAR_PROFILE_DIR} COMPONENT tools)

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

# The components that are packages, with their package names (lower case, as Debian has them).
set(CPACK_COMPONENTS_ALL library development tools)
if(VELMAR_TEMBROL_PROGRAMS)
  list(APPEND CPACK_COMPONENTS_ALL tembrol)
endif()
set(VELMAR_PACKAGE_library libvelmar${VELMAR_SOVERSION})
set(VELMAR_PACKAGE_development libvelmar-dev)
set(VELMAR_PACKAGE_tools velmar-tools)
set(VELMAR_PACKAGE_tembrol tembrol)
include(${CMAKE_SOURCE_DIR}/cmake/PythonPackage.cmake)

# Each package's copyright file and changelog (compressed), and lintian's overrides with their
# reasons (cmake/debian/<package>.lintian-overrides).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install/debian)
velmar_gzip(${CMAKE_SOURCE_DIR}/cmake/debian/changelog
            ${CMAKE_BINARY_DIR}/install/debian/changelog.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(package ${VELMAR_PACKAGE_${component}})
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
                ${CMAKE_BINARY_DIR}/install/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  set(overrides ${CMAKE_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${package} COMPONENT ${component})
  endif()
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmar)
set(CPACK_PACKAGE_VERSION ${VELMAR_VERSION})
set(CPACK_PACKAGE_CONTACT
    "EAPI board support maintainers <maintainers@users.noreply.c-seed-a4f70f5d.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install runs with the package's own prefix (/usr) below a staging folder, so velmar.pc
# names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE velmar)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's dependencies on libc, libstdc++ and Qt from what its binaries link. The
# library's own are written by hand: dpkg-shlibdeps cannot know the package of a library
# built beside the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)

# libvelmar1. Its shlibs file accepts any later 1.x (the soname is the interface). The dynamic
# linker's cache is refreshed by dpkg's ldconfig trigger, not by maintainer scripts: CPack adds
# ldconfig scripts to a package with a library in /usr/lib unless it is given its own, so
# naming scripts that do not exist turns them off (the package test checks there are none).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/debian/triggers ${CMAKE_BINARY_DIR}/install/debian/none/postinst
    ${CMAKE_BINARY_DIR}/install/debian/none/postrm)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "EAPI board support library with its driver modules
Velmar (libvelmar.so.1) gives programs the 25 functions of the PICMG
Embedded API (EApi.h): board information, the watchdog, GPIO, the user
storage areas, I2C and the backlight. Its driver modules (Helvac for the
embedded controller, Sarnok for Super-I/O chips) and their services'
configurations lie in the library's folder, where the library and the
installer programs find them.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${VELMAR_PACKAGE_library} (= ${VELMAR_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "EAPI board support library: development files
The EApi.h header, the link to libvelmar.so.1, the pkg-config file
velmar.pc and the CMake package Velmar (find_package(Velmar), target
Velmar::velmar), for building programs on the Velmar library.")

# The programs load the driver modules of the library's package: the same version.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${VELMAR_PACKAGE_library} (= ${VELMAR_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "EAPI board support: command-line programs and simulated boards
The eapi tool runs the board's EApi functions from a shell; mornel is the
console sample; drubek and quendal are the installer actions as programs;
eapi-sim-install puts a simulated board into a system root. The simulated
boards' descriptions and their board profiles let programs run without a
board.")

set(CPACK_DEBIAN_TEMBROL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TEMBROL_PACKAGE_DEPENDS "${VELMAR_PACKAGE_library} (>= ${VELMAR_VERSION})")
set(CPACK_DEBIAN_TEMBROL_DESCRIPTION
    "EAPI board support: the test tool Tembrol
Tembrol is a dialog-based test tool (Qt 6) with one page per EApi family:
board information, backlight, storage, I2C, watchdog and GPIO.")

include(CPack)
