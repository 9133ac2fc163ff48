// Any bytes judged as a world file, once within the whole budget and once within a budget so
// small that the positions, the edges and the far polygons all go through the temporary file:
// both end with the same verdict or both refuse the text, never a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_bytes.h"
#include "wld/check/check.h"
#include "wld/check/check_report.h"
#include "worldfile/world_file_reader.h"

using namespace orbiform;
using namespace orbiform::wld;

namespace {

// The report without what depends on the budget.
std::optional<std::string> verdict(const std::string& bytes, std::size_t budget) {
  fuzz::BytesSource source(bytes);
  CheckOptions options;
  options.memoryBudget = budget;
  try {
    const CheckReport report = checkWorldFile(source, options);
    formatCheckTable("f", report);
    const std::string json = formatCheckJson("f", report);
    return json.substr(0, json.find("\"passes\""));
  } catch (const WorldFileSyntaxError& error) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> whole = verdict(bytes, defaultMemoryBudget);
  const std::optional<std::string> parts = verdict(bytes, 1024);
  fuzz::require(whole == parts);
  return 0;
}
