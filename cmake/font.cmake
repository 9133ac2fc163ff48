# The glyphs come from Debian's console font package, embedded at build time.
find_program(ORBIFORM_GZIP gzip REQUIRED)

function(orbiform_embed_font face symbol out_var)
  set(source "${ORBIFORM_FONT_DIR}/${face}.psf.gz")
  if(NOT EXISTS "${source}")
    set(source "/usr/share/consolefonts/${face}.psf.gz")
  endif()
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "Console font ${face}.psf.gz not found in ${ORBIFORM_FONT_DIR} "
                        "or /usr/share/consolefonts: run scripts/setup first")
  endif()
  set(output "${CMAKE_BINARY_DIR}/generated/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DGZIP=${ORBIFORM_GZIP} -DSOURCE=${source}
            -DOUTPUT=${output} -DSYMBOL=${symbol} -P "${CMAKE_SOURCE_DIR}/cmake/embed_font.cmake"
    DEPENDS "${source}" "${CMAKE_SOURCE_DIR}/cmake/embed_font.cmake"
    COMMENT "Embedding console font ${face}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
