# Where an installed tree keeps its libraries: on a multiarch Debian system lib/<triplet>, also
# below /usr/local and other prefixes (ld.so searches /usr/local/lib/<triplet> there too).
#
# Included right after project(): whatever includes GNUInstallDirs first (Qt's CMake files do)
# caches its own choice, plain "lib" outside /usr, which a later setting could not change. A
# build folder configured before this file existed has that "lib" cached and is moved once; a
# folder the user named on the command line (-DCMAKE_INSTALL_LIBDIR=...) stays as given.
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND NOT EAPI_MULTIARCH_LIBDIR_SET)
  get_property(libdir_type CACHE CMAKE_INSTALL_LIBDIR PROPERTY TYPE)
  if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR}
     OR ("$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib" AND NOT libdir_type STREQUAL "UNINITIALIZED"))
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}"
        CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
  endif()
  set(EAPI_MULTIARCH_LIBDIR_SET ON CACHE INTERNAL "The multiarch library folder was chosen")
endif()
include(GNUInstallDirs)
