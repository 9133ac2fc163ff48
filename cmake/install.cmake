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
