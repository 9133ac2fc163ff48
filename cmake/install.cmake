# Where everything goes, by Debian's conventions (GNUInstallDirs: with the prefix /usr the
# library directory is lib/<multiarch>): the programs in bin/, the window module in a private
# folder of the library directory, manual pages gzipped, the desktop entry and its icon, the
# bash completions, and
# the README, copyright and changelog under share/doc/orbiform/.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Two components, packaged apart (cmake/package.cmake): "headless", what a server needs (both
# programs, the manual pages, the completions, the documentation), and "window", the window
# module with what a desktop shows of it (the desktop entry, the icons).
install(TARGETS orbiform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
if(TARGET wld)
  install(TARGETS wld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
endif()
if(TARGET orbiform_window_module)
  install(TARGETS orbiform_window_module LIBRARY DESTINATION ${ORBIFORM_MODULE_DIR}
          COMPONENT window)
endif()

# Compressed the way Debian wants them: the highest level, no name or time stamp inside.
function(orbiform_gzip source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND gzip -9 -n -c "${source}" > "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

set(pages orbiform.1)
if(TARGET wld)
  list(APPEND pages wld.1 wld.5)
endif()
set(compressed "")
foreach(page IN LISTS pages)
  set(output "${CMAKE_BINARY_DIR}/man/${page}.gz")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/man")
  orbiform_gzip("${CMAKE_SOURCE_DIR}/man/${page}" "${output}")
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section "${page}")
  install(FILES "${output}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT headless)
  list(APPEND compressed "${output}")
endforeach()
set(changelog "${CMAKE_BINARY_DIR}/changelog.gz")
orbiform_gzip("${CMAKE_SOURCE_DIR}/packaging/changelog" "${changelog}")
add_custom_target(orbiform_install_files ALL DEPENDS ${compressed} "${changelog}")

install(FILES "${CMAKE_SOURCE_DIR}/packaging/orbiform.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/orbiform-window.lintian-overrides"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orbiform-window
        COMPONENT window)
# bash-completion loads a command's completion from the file of its name, on first use.
set(completed orbiform)
if(TARGET wld)
  list(APPEND completed wld)
endif()
foreach(command IN LISTS completed)
  install(FILES "${CMAKE_SOURCE_DIR}/packaging/bash-completion"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command}
          COMPONENT headless)
endforeach()
foreach(size IN LISTS ORBIFORM_ICON_SIZES)
  install(FILES "${ORBIFORM_ICON_FOLDER}/orbiform-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orbiform.png COMPONENT window)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/packaging/copyright"
              "${changelog}"
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT headless)
# What the README links to (its pictures, the pages of how it works), where its links find it.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/docs/" DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT headless FILES_MATCHING PATTERN "*.png" PATTERN "*.md")
# Debian wants every package's own copyright and changelog in a folder of its name.
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${changelog}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbiform-window COMPONENT window)

# liborbiform in three more packages: "library", the shared library alone (liborbiform1);
# "dev", what building against it needs (its header, the link name, the CMake package and the
# pkg-config file: liborbiform-dev); "python", the module (python3-orbiform).
if(TARGET liborbiform)
  include(CMakePackageConfigHelpers)
  set(ORBIFORM_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Orbiform")
  install(TARGETS liborbiform EXPORT OrbiformTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                  NAMELINK_COMPONENT dev
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES "${CMAKE_SOURCE_DIR}/src/library/include/orbiform/orbiform.h"
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbiform COMPONENT dev)
  install(EXPORT OrbiformTargets NAMESPACE Orbiform:: DESTINATION ${ORBIFORM_CMAKE_DIR}
          COMPONENT dev)
  configure_package_config_file("${CMAKE_SOURCE_DIR}/cmake/OrbiformConfig.cmake.in"
    "${CMAKE_BINARY_DIR}/OrbiformConfig.cmake" INSTALL_DESTINATION ${ORBIFORM_CMAKE_DIR})
  # 1.x takes any 1.y from 1.x on: the SONAME's major number (docs/library.md).
  write_basic_package_version_file("${CMAKE_BINARY_DIR}/OrbiformConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES "${CMAKE_BINARY_DIR}/OrbiformConfig.cmake"
                "${CMAKE_BINARY_DIR}/OrbiformConfigVersion.cmake"
          DESTINATION ${ORBIFORM_CMAKE_DIR} COMPONENT dev)
  # Found from its own place, so that an install under any prefix finds itself.
  file(RELATIVE_PATH pc_to_prefix "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/orbiform.pc.in" "${CMAKE_BINARY_DIR}/orbiform.pc"
                 @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/orbiform.pc"
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
  foreach(component library dev)
    set(package liborbiform1)
    if(component STREQUAL "dev")
      set(package liborbiform-dev)
    endif()
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${changelog}"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()
if(TARGET orbiform_python)
  # Debian's folder of Python packages for every python3.
  set(ORBIFORM_PYTHON_DIR "lib/python3/dist-packages" CACHE PATH "Python packages (lib/python3/dist-packages)")
  install(TARGETS orbiform_python LIBRARY DESTINATION ${ORBIFORM_PYTHON_DIR}/orbiform
          COMPONENT python)
  install(FILES "${CMAKE_SOURCE_DIR}/python/orbiform/__init__.py"
                "${CMAKE_SOURCE_DIR}/python/orbiform/__init__.pyi"
                "${CMAKE_SOURCE_DIR}/python/orbiform/py.typed"
          DESTINATION ${ORBIFORM_PYTHON_DIR}/orbiform COMPONENT python)
  install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${changelog}"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-orbiform COMPONENT python)
endif()
