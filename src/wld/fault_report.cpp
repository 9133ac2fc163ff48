/*
 * Turns a caught exception into the lines and fields that wld reports. reportOf throws the fault
 * again so that its catch clauses can sort it by type; one that no clause names leaves the
 * function for the caller to handle. wantsFormatHint decides whether a syntax error gets a second
 * line.
 */
#include "wld/fault_report.h"

#include "formats/convert_error.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "system/file_error.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {

namespace {

constexpr std::string_view malformed = "malformed";
constexpr std::string_view unreadable = "unreadable";

// A file whose format no name told, refused for what its first line holds, may well be a
// mesh of another format: how to name it. An empty one is only empty.
bool wantsFormatHint(const InputFormat& input, const WorldFileSyntaxError& error) {
  // The test rests on the wording of the message: if the reader's end-of-file text changes, empty
  // files get the hint too.
  const bool empty =
      std::string_view(error.what()).find("found the end of the file") != std::string_view::npos;
  return input.guessed && error.line() == 1 && !empty;
}

}  // namespace

FaultReport reportOf(const std::string& name, const InputFormat& input,
                     const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const WorldFileSyntaxError& error) {
    FaultReport report{
        {describeSyntaxError(name, error)}, malformed, error.what(), error.line(), error.column()};
    // The hint joins only the lines for standard error; the message for JSON stays the bare error
    // text.
    if (wantsFormatHint(input, error)) {
      report.lines.push_back("wld: " + name +
                             " was read as a world file; name another format with --from (" +
                             formats::formatNames(formats::Listed::read, "") + ")");
    }
    return report;
  } catch (const formats::MeshSyntaxError& error) {
    return {{formats::describeMeshError(name, error)},
            malformed,
            error.what(),
            error.inText() ? error.line() : 0,
            error.column()};
  } catch (const formats::ConvertError& error) {
    return {{"wld: " + name + ": " + error.what()}, malformed, error.what()};
  } catch (const formats::InputChanged& error) {
    return {{"wld: " + name + " " + error.what()}, unreadable, error.what()};
  } catch (const FileError& error) {
    return {{std::string("wld: ") + error.what()}, unreadable, error.what()};
  }
}

}  // namespace orbiform::wld
