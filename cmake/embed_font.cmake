# Writes the decompressed font file as a byte array: cmake -P with GZIP, SOURCE, OUTPUT, SYMBOL.
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${GZIP}" -dc "${SOURCE}" OUTPUT_FILE "${OUTPUT}.psf"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Cannot decompress ${SOURCE}")
endif()
file(READ "${OUTPUT}.psf" hex HEX)
file(REMOVE "${OUTPUT}.psf")
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated from ${SOURCE}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n#include <span>\n\n"
  "namespace orbiform::fontdata {\n"
  "static const std::uint8_t bytes[${size}] = {\n${bytes}\n};\n"
  "extern const std::span<const std::uint8_t> ${SYMBOL}{bytes, ${size}};\n"
  "}  // namespace orbiform::fontdata\n")
