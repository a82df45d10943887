# The Python package velmar (python/velmar) in its own Debian package, python3-velmar: pure
# Python for every Python 3 of Debian, over the library of the package that carries
# libvelmar.so.1. Included by Install.cmake where the packages are named, so that cpack makes
# this package beside the others.

# Debian's folder of pure-Python packages, which every Python 3 of the system searches when the
# prefix is /usr. For another prefix, point PYTHONPATH at this folder below it.
set(VELMAR_PYTHON_DIR lib/python3/dist-packages CACHE PATH
    "Folder of the Python package velmar, relative to the prefix")
# The package carrying libvelmar.so.1, which the Python package loads.
set(VELMAR_PYTHON_LIBRARY_PACKAGE ${VELMAR_PACKAGE_library})

# The package states its version once (velmar/__init__.py); it is the library's.
file(STRINGS ${CMAKE_SOURCE_DIR}/python/velmar/__init__.py python_version_line
     REGEX "^__version__ = ")
string(REGEX REPLACE "^__version__ = \"([^\"]*)\".*" "\\1" python_version "${python_version_line}")
if(NOT python_version STREQUAL VELMAR_VERSION)
  message(FATAL_ERROR "python/velmar/__init__.py has version '${python_version}', the library "
                      "${VELMAR_VERSION}")
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/velmar DESTINATION ${VELMAR_PYTHON_DIR}
        COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN "py.typed"
        PATTERN "__pycache__" EXCLUDE)

list(APPEND CPACK_COMPONENTS_ALL python)
set(VELMAR_PACKAGE_python python3-velmar)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= 3.9), ${VELMAR_PYTHON_LIBRARY_PACKAGE} (= ${VELMAR_VERSION})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "EAPI board support: the Velmar library from Python
The velmar package: board strings and values in their units, the watchdog,
GPIO, storage areas, I2C and the backlight through libvelmar.so.1, each
failed status raised as an exception of its own; python3 -m velmar info.")
