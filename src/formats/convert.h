#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/up_axis.h"
#include "formats/world_reader.h"
#include "system/byte_sink.h"
#include "system/byte_source.h"

namespace orbiform::formats {

// A world file that the chosen format cannot hold.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ConvertError when the vertices cannot all be named by 32-bit indices.
void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format);

enum class Format { obj, ply, stl, glb, world };

// Called every so often: the pass over the input (from 1) of how many the conversion makes,
// the lines read in it and the lines in all (0 while not yet known).
using PassProgress = std::function<void(std::uint64_t pass, std::uint64_t passes,
                                        std::uint64_t line, std::uint64_t lines)>;

struct ConvertOptions {
  bool normals = false;   // per-vertex normals for OBJ, PLY and glTF
  bool binary = false;    // binary PLY (little-endian, coordinates as doubles)
  UpAxis up = UpAxis::z;  // for OBJ, PLY and STL; glTF is always Y up
  PassProgress progress;
  // Told of what the output leaves out, in a sentence.
  std::function<void(const std::string&)> warn;
};

// The progress of one pass, for the readers that report lines only.
inline ProgressReport passReport(const ConvertOptions& options, std::uint64_t pass,
                                 std::uint64_t passes) {
  if (!options.progress) {
    return {};
  }
  return [&options, pass, passes](std::uint64_t line, std::uint64_t lines) {
    options.progress(pass, passes, line, lines);
  };
}

// The format of a file by its name's extension, in any case; none for another.
std::optional<Format> formatOfName(std::string_view name);

// True when the conversion reads its input only once, so that standard input will do.
bool readsInputOnce(Format format, const ConvertOptions& options);

// Each writes the whole output to `out` (without committing it) and throws
// WorldFileSyntaxError, FileError or ConvertError on the way.
void writeObj(RereadableSource& input, ByteSink& out, const ConvertOptions& options);
void writePly(RereadableSource& input, ByteSink& out, const ConvertOptions& options);
void writeStl(RereadableSource& input, ByteSink& out, const ConvertOptions& options);
void writeGlb(RereadableSource& input, ByteSink& out, const ConvertOptions& options);

}  // namespace orbiform::formats
