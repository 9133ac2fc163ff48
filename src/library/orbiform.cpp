/*
 * Carries out the library's public calls. validate, counts, stream, fill and both forms of write
 * have their settings checked into a library::Request; validate returns the refusal that the
 * others throw as SettingsError. check instead reads an existing file and returns its report as
 * JSON. A call given a stop callback wraps it in one StopPoll and asks it before the work starts,
 * so a stop wanted from the outset throws Stopped before any output is opened. A FileError met
 * during the work leaves as IoError.
 */
#include "orbiform/orbiform.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "formats/convert_error.h"
#include "formats/format_table.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "formats/texture_image.h"
#include "library/point_stream.h"
#include "library/request.h"
#include "library/sphere_writing.h"
#include "library/stop_poll.h"
#include "mesh/line_ranges.h"
#include "run/mesh_arrays.h"
#include "run/sphere_mesh.h"
#include "run/texture_output.h"
#include "system/file_error.h"
#include "system/input_file.h"
#include "system/output_file.h"
#include "system/usable_cpus.h"
#include "wld/check/check.h"
#include "wld/check/check_report.h"
#include "wld/check/mesh_check.h"
#include "worldfile/world_file_reader.h"

namespace orbiform {
namespace {

// More lines than 64-bit numbers can count are beyond any file.
void expectCountable(const SphereSettings& sphere) {
  if (!linesCanBeRanged(sphere)) {
    throw SettingsError(
        "the lines of longitude and latitude make more vertices than any file "
        "can hold");
  }
}

// Runs a call, its internal faults turned into the public ones.
template <typename Call>
auto translated(Call&& call) {
  try {
    // Only FileError is caught: other exceptions, Stopped among them, pass through as they are.
    return call();
  } catch (const orbiform::FileError& error) {
    throw IoError(error.what());
  }
}

}  // namespace

std::optional<std::string> validate(const Settings& settings, const std::string& path) {
  library::Checked checked = library::checkSettings(settings, path);
  if (!checked.request) {
    return checked.refusal;
  }
  return std::nullopt;
}

Counts counts(const Settings& settings, const std::string& path) {
  const library::Request request = library::requestOf(settings, path);
  const SphereSettings& sphere = request.sphere;
  expectCountable(sphere);
  Counts counts;
  const formats::FormatRow& row =
      formats::rowOf(request.meshFormat.value_or(formats::formatOfUnnamed()));
  // A row may have no needsOf, so the pointer is tested before each call; such a format gets no
  // texturing and shared closing normals.
  const Texturing texturing = row.needsOf != nullptr
                                  ? texturingOf(request.options, row.needsOf(request.options))
                                  : Texturing::none;
  const ClosingNormals closing =
      row.needsOf != nullptr
          ? closingNormalsOf(sphere, request.options, row.needsOf(request.options))
          : ClosingNormals::shared;
  // No bounds are asked for, and the step callback is empty because counts has no stop callback to
  // poll.
  const formats::MeshSummary summary = sphereSummary(sphere, false, texturing, {}, closing);
  counts.vertices = summary.vertices;
  counts.triangles = summary.triangles;
  // Where the format stores its faces as triangles, each triangle is a polygon of the file: a
  // summary of 14 polygons and 24 triangles gives 24 here, and 14 otherwise.
  counts.polygons = row.facesAsTriangles ? summary.triangles : summary.polygons;
  if (row.sizeExact) {
    counts.bytes = row.leastSize(summary, request.options);
  }
  return counts;
}

void stream(const Settings& settings, MeshSink& sink, const StopCallback& stop) {
  const library::Request request = library::streamRequestOf(settings);
  expectCountable(request.sphere);
  library::StopPoll poll(stop);
  poll.ask();
  library::PointStream writer(sink, request.options);
  translated([&] {
    try {
      library::driveMeshWriter(request, writer, poll);
    } catch (const formats::ConvertError& error) {
      throw SettingsError(error.what());
    }
  });
}

namespace {

// More threads than this gain nothing: the memory takes no more.
constexpr unsigned maxFillThreads = 16;

// A thread for each stretch of a pass's lines, as many as the CPUs the process may use.
FillPlan fillPlanOf(const SphereSettings& sphere) {
  FillPlan plan;
  const std::uint64_t lines = vertexLineCount(sphere) + polygonLineCount(sphere);
  // Were vertexLines 1000, 5500 lines would be worth 5 threads, while 900 lines divide to 0, which
  // is raised to 1 so that a small sphere still has a thread.
  const std::uint64_t worth = std::max<std::uint64_t>(lines / plan.vertexLines, 1);
  // The least of the three wins: 64 CPUs and a worth of 40 give 16. The cap also keeps the
  // narrowing to unsigned from losing anything.
  plan.threads =
      static_cast<unsigned>(std::min<std::uint64_t>({usableCpuCount(), maxFillThreads, worth}));
  return plan;
}

}  // namespace

void fill(const Settings& settings, const MeshArrays& arrays, const StopCallback& stop) {
  const library::Request request = library::streamRequestOf(settings);
  expectCountable(request.sphere);
  library::StopPoll poll(stop);
  poll.ask();
  ArraysToFill to;
  to.vertices = arrays.vertices;
  to.positions = arrays.positions;
  to.normals = arrays.normals;
  to.uv = arrays.uv;
  to.wideIndices = arrays.wideIndices;
  to.triangles = arrays.triangles;
  to.triangleCorners = arrays.triangleCorners;
  to.quadrilaterals = arrays.quadrilaterals;
  to.quadrilateralCorners = arrays.quadrilateralCorners;
  to.others = arrays.others;
  to.otherCorners = arrays.otherCorners;
  // Both hold poll by reference: the first looks at the clock on every 256th step, the second on
  // each call. StopPoll counts without locks, so two threads must not run them at once.
  const FillTurns turns{[&poll] { poll.step(); }, [&poll] { poll.askWhenDue(); }};
  translated([&] {
    fillMeshArrays(request.sphere, request.options, to, fillPlanOf(request.sphere), turns);
  });
  // A stop asked for while the last stretches were made is not lost.
  poll.ask();
}

namespace {

// The image read into the request's options, as the program reads it before anything is
// made; its refusal in the program's words.
void takeImageOf(library::Request& request, const std::string& outputPath) {
  if (request.imagePath.empty()) {
    return;
  }
  if (const std::optional<std::string> refusal =
          imageOutputRefusal(request.imagePath, request.meshFormat, outputPath)) {
    throw SettingsError(*refusal);
  }
  try {
    // Fills request.options, which writeSphere copies later, so this has to come first. A
    // FileError from here is left to translated in the callers, which makes it an IoError.
    takeImage(request.imagePath, request.meshFormat, outputPath, OutputFile::Existing::replace,
              request.options);
  } catch (const formats::ImageRefusal& error) {
    throw SettingsError(error.what());
  }
}

}  // namespace

void write(const Settings& settings, const std::string& path, const StopCallback& stop) {
  library::Request request = library::requestOf(settings, path);
  library::StopPoll poll(stop);
  poll.ask();
  translated([&] {
    // Refused before anything is made where the file could surely not be made.
    OutputFile::check(path);
    takeImageOf(request, path);
    library::writeSphere(
        request,
        [&] {
          // The image has been taken by now, so one that is refused never gets as far as creating
          // the output.
          return withCompanion(OutputFile::create(path), request.meshFormat, request.options, path);
        },
        OutputFile::shownName(path), poll);
  });
}

void write(const Settings& settings, int fd, const StopCallback& stop) {
  // Descriptor 3 is opened by name as /dev/fd/3; the caller's own fd is not closed here.
  const std::string path = "/dev/fd/" + std::to_string(fd);
  // A name that tells no format, as standard output's: the settings' format decides.
  const std::string nameless(OutputFile::standardOutput);
  library::Request request = library::requestOf(settings, nameless);
  library::StopPoll poll(stop);
  poll.ask();
  translated([&] {
    takeImageOf(request, nameless);
    library::writeSphere(
        request, [&path] { return std::unique_ptr<ByteSink>(OutputFile::create(path)); }, path,
        poll);
  });
}

std::string check(const std::string& path, const CheckProgressCallback& progress,
                  const StopCallback& stop, const CheckOptions& judging) {
  // No Settings pass through here, so the name test that checkSettings makes for the other calls
  // is made directly.
  if (std::optional<std::string> refusal = library::nameRefusal(path)) {
    throw SettingsError(*refusal);
  }
  const formats::Format format = formats::formatOfName(path).value_or(formats::formatOfUnnamed());
  const std::string name = OutputFile::shownName(path);
  library::StopPoll poll(stop);
  poll.ask();
  wld::CheckOptions options;
  options.openAllowed = judging.open;
  options.progress = [&](const wld::CheckProgress& at) {
    if (progress) {
      progress({at.pass, at.passes, at.done, at.total});
    }
    // Asked at every report without waiting for the clock, and after progress, so the caller sees
    // how far the check got before Stopped is thrown.
    poll.ask();
  };
  try {
    const wld::CheckReport report =
        formats::isWorldFile(format)
            ? wld::checkWorldFile(*InputFile::open(path, InputFile::Rereading::notNeeded), options)
            : wld::checkMesh(*InputFile::open(path, InputFile::Rereading::needed), format, options);
    // A check that runs to its end returns its report whatever it found; a syntax error breaks it
    // off and becomes MalformedFile below.
    return wld::formatCheckJson(name, report);
  } catch (const WorldFileSyntaxError& error) {
    throw MalformedFile(describeSyntaxError(name, error));
  } catch (const formats::MeshSyntaxError& error) {
    throw MalformedFile(formats::describeMeshError(name, error));
  } catch (const formats::InputChanged& error) {
    throw IoError(name + " " + error.what());
  } catch (const orbiform::FileError& error) {
    throw IoError(error.what());
  }
}

}  // namespace orbiform
