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
include(CPack)
