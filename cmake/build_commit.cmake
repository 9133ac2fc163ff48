# Writes OUTPUT, the source of buildCommit() and packageVersion(): the commit the program is
# built from, with "-modified" when the tree has changes, or "" outside git (or where git will
# not read the tree), and VERSION, the package's version. Run at every build; the
# file changes only when the commit does, so nothing is rebuilt for nothing.
cmake_minimum_required(VERSION 3.25)
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed AND head)
    set(commit "${head}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND changes)
      string(APPEND commit "-modified")
    endif()
  endif()
endif()
set(text "// Made by cmake/build_commit.cmake at build time.\n#include \"system/build_commit.h\"\n\nnamespace orbiform {\n\nconst char* buildCommit() {\n  return \"${commit}\";\n}\n\nconst char* packageVersion() {\n  return \"${VERSION}\";\n}\n\n}  // namespace orbiform\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
