# The Debian package, through CPack: cpack in a build folder configured with the prefix /usr
# (scripts/package does both) writes orbiform_1.0_<arch>.deb.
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
# The libraries the programs and the module load, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "builds a sphere's polygon mesh and saves it as a world file")
set(CPACK_PACKAGE_DESCRIPTION
    "Orbiform asks four values (the radius, the lines of longitude and latitude,
and the output type), builds a polygon mesh of a sphere from them and streams
it to a text world file, while a 640x480 16-colour screen shows every vertex
in two views. It runs in a window on a desktop, in colour with braille views
on a terminal, and as a plain text stream in pipes and scripts; the answers
can also be given on the command line.")
if(TARGET wld)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The package also holds wld, which checks world files and converts them to and
from OBJ, PLY, STL and glTF.")
endif()
include(CPack)
