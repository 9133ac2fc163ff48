# The Debian packages, through CPack: cpack in a build folder configured with the prefix /usr
# (scripts/package does both) writes one package a component (cmake/install.cmake):
# orbiform_<version>_<arch>.deb, what a server needs, and orbiform-window_<version>_<arch>.deb,
# the window for a desktop, which needs the first of the same version. So a headless install
# pulls nothing of the desktop's libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbiform)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PACKAGE_CONTACT
    "Orbiform maintainers <maintainers@users.noreply.c-seed-6816a787.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries each package's programs or module load, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL headless)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_NAME orbiform)
set(headless_description
    "builds a sphere's polygon mesh and saves it as a world file
Orbiform asks four values (the radius, the lines of longitude and latitude,
and the output type), builds a polygon mesh of a sphere from them and streams
it to a text world file, while a 640x480 16-colour screen shows every vertex
in two views. It runs in colour with braille views on a terminal, and as a
plain text stream in pipes and scripts; the answers can also be given on the
command line. The window for a desktop is in orbiform-window.")
if(TARGET wld)
  string(APPEND headless_description "
The package also holds wld, which checks world files and converts them to and
from OBJ, PLY, STL and glTF.")
endif()
set(CPACK_DEBIAN_HEADLESS_DESCRIPTION "${headless_description}")

if(TARGET orbiform_window_module)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_HEADLESS_PACKAGE_SUGGESTS orbiform-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME orbiform-window)
  # The module is of one build: only the program of the same version loads it.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "orbiform (= ${CPACK_PACKAGE_VERSION})")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "window for Orbiform, the sphere mesh builder
Shows Orbiform's 640x480 16-colour screen in a window on an X11 or Wayland
desktop, scaled by a whole factor, and takes the answers typed into it. Also
holds the desktop's menu entry and its icons.")
endif()
# liborbiform (cmake/install.cmake): the library for the programs that load it, what builds
# against it, and the Python module over it.
if(TARGET liborbiform)
  list(APPEND CPACK_COMPONENTS_ALL library dev)
  # The library's shlibs file, so that what links it depends on a version that has its calls.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME liborbiform1)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  # The library cache through dpkg's ldconfig trigger; scripts/package takes out the ldconfig
  # calls CPack writes into the maintainer scripts beside it.
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
      "${CMAKE_SOURCE_DIR}/packaging/liborbiform1/triggers")
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
      "Orbiform's sphere meshes and files, as a C++ library
liborbiform makes the polygon mesh of a sphere that the orbiform program makes,
from the same four values and options, and writes the same world file, OBJ,
PLY, STL or glb, byte for byte; or hands each vertex and polygon to the
caller's code. It also judges a mesh file as wld check does.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborbiform-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "liborbiform1 (= ${CPACK_PACKAGE_VERSION})")
  set(CPACK_DEBIAN_DEV_DESCRIPTION
      "Orbiform's sphere meshes and files, as a C++ library: development files
The header orbiform/orbiform.h, the link name, the CMake package
(find_package(Orbiform) gives Orbiform::orbiform) and the pkg-config file
orbiform.pc for building programs with liborbiform.")
endif()
if(TARGET orbiform_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orbiform)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for this python3 and NumPy's interface; liborbiform1 is this build's
  # own, which dpkg-shlibdeps cannot tell as it is not installed yet.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" python_version "${Python_VERSION}")
  math(EXPR python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "liborbiform1 (= ${CPACK_PACKAGE_VERSION}), python3 (>= ${python_version}~), python3 (<< ${Python_VERSION_MAJOR}.${python_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Orbiform's sphere meshes and files, from Python
The orbiform module makes the polygon mesh of a sphere as the orbiform program
does, straight into NumPy arrays that mesh libraries take as they are, writes
the program's files byte for byte and judges a mesh file as wld check does.")
endif()
include(CPack)
