// A world file or mesh whose later reads get other bytes than its first (a file rewritten in
// place while it is converted): every conversion either ends with its error (status 2) or
// gives exactly what the first version alone gives, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "formats/convert.h"
#include "formats/convert_error.h"
#include "formats/format_table.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "fuzz_bytes.h"
#include "worldfile/world_file_reader.h"

using namespace orbiform;
using namespace orbiform::formats;

namespace {

// What the conversion gives, or nothing where it ends with its error.
template <typename Convert>
std::optional<std::string> outcome(Convert&& convert) {
  try {
    return convert();
  } catch (const WorldFileSyntaxError&) {
  } catch (const MeshSyntaxError&) {
  } catch (const ConvertError&) {
  } catch (const InputChanged&) {
  }
  return std::nullopt;
}

void convertBoth(const std::string& first, const std::string& later, Format from, Format to,
                 const ConvertOptions& options, bool rewritable) {
  const auto once = [&](RereadableSource& source) {
    std::string written;
    fuzz::StringSink sink(written, rewritable);
    convert(source, from, to, sink, options);
    return written;
  };
  const auto passes = static_cast<std::uint64_t>(passesOf(from, to, options, rewritable));
  const std::optional<std::string> changed = outcome([&] {
    fuzz::ChangingSource source(first, later, passes);
    return once(source);
  });
  if (!changed) {
    return;
  }
  // Done whole: exactly the first version's output.
  const std::optional<std::string> alone = outcome([&] {
    fuzz::BytesSource source(first, passes);
    return once(source);
  });
  fuzz::require(alone == changed);
}

}  // namespace

// The input: a 2-byte length of the first version, the first version, the later version.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t split = std::min<std::size_t>(size - 2, data[0] | std::size_t{data[1]} << 8);
  const std::string first(reinterpret_cast<const char*>(data) + 2, split);
  const std::string later(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
  ConvertOptions plain;
  ConvertOptions normals;
  normals.normals = true;
  ConvertOptions binary;
  binary.binary = true;
  for (const bool rewritable : {false, true}) {
    convertBoth(first, later, Format::world, Format::ply, plain, rewritable);
    convertBoth(first, later, Format::world, Format::ply, binary, rewritable);
    convertBoth(first, later, Format::world, Format::stl, plain, rewritable);
    convertBoth(first, later, Format::world, Format::glb, plain, rewritable);
    convertBoth(first, later, Format::world, Format::glb, normals, rewritable);
    convertBoth(first, later, Format::world, Format::obj, normals, rewritable);
  }
  for (const Format from : {Format::obj, Format::ply, Format::stl}) {
    convertBoth(first, later, from, Format::world, plain, true);
  }
  return 0;
}
