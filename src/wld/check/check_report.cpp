/*
 * Turns a finished CheckReport into text, either a table for a person or a JSON object for a
 * program, and writes errors as JSON where there is a message instead of a report. Nothing is
 * measured here: both layouts read the same fields and ask sound() for the verdict. The report's
 * faultsByPolygon runs through the helpers and decides whether a fault is placed by line or by
 * polygon, and which turn counts as the format's own.
 */
#include "wld/check/check_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "system/safe_text.h"

namespace orbiform::wld {
namespace {

// JSON has no literal for infinity or a value that is not a number, so these become null.
std::string jsonNumber(double value) {
  return std::isfinite(value) ? formats::shortestText(value) : "null";
}

// A radius as a number literal: the double's shortest text, or beyond the double range the
// wider value's.
std::string radiusText(long double radius) {
  // A radius can pass the double range though each coordinate is within it: a distance of 1.7e308
  // along all three axes comes to about 2.9e308, above the double's limit of about 1.8e308.
  if (radius <= static_cast<long double>(std::numeric_limits<double>::max())) {
    return formats::shortestText(static_cast<double>(radius));
  }
  char text[64];
  // to_chars writes no terminating null, so the string is bounded by the end pointer it returns.
  return {text, std::to_chars(text, text + sizeof text, radius).ptr};
}

std::string jsonPoint(const Vertex& v) {
  return "[" + jsonNumber(v.x) + ", " + jsonNumber(v.y) + ", " + jsonNumber(v.z) + "]";
}

// The key changes with the kind of place, firstPolygon or firstLine. Without faults the place is
// null, since the stored 0 is not a line: {"count": 0, "firstLine": null}.
std::string jsonTally(const FaultTally& tally, bool byPolygon) {
  return "{\"count\": " + std::to_string(tally.count) +
         (byPolygon ? ", \"firstPolygon\": " : ", \"firstLine\": ") +
         (tally.count == 0 ? std::string("null") : std::to_string(tally.firstLine)) + "}";
}

// These words are part of the JSON output. The switch has no default, so compilers can warn when
// an enumerator is added without a word; the last return covers values outside the enumeration.
const char* facingWord(Facing facing) {
  switch (facing) {
    case Facing::outwards:
      return "outwards";
    case Facing::inwards:
      return "inwards";
    case Facing::undetermined:
      return "undetermined";
    case Facing::noPolygons:
      return "none";
  }
  return "none";
}

std::string tallyText(const FaultTally& tally, bool byPolygon) {
  if (tally.count == 0) {
    return "0";
  }
  return std::to_string(tally.count) +
         (byPolygon ? " (the first is polygon " : " (the first on line ") +
         std::to_string(tally.firstLine) + ")";
}

// The facing's turn, and for a format other than the world file's, how it stands to the
// format's own.
std::string turnOf(const CheckReport& r, bool outwards) {
  // A world file facing outwards is clockwise (true != false), while a format told by polygon is
  // counter-clockwise when it faces outwards (true != true is false). Facing inwards swaps both.
  const bool clockwise = outwards != r.faultsByPolygon;
  std::string turn =
      clockwise ? "clockwise seen from outside" : "counter-clockwise seen from outside";
  if (r.faultsByPolygon) {
    // Outwards agrees with the format's own turn and inwards goes against it, so the ending is
    // "X's turn" or "against X's turn" for a format X.
    turn += std::string(outwards ? ", " : ", against ") + r.format + "'s turn";
  }
  return turn;
}

// Values line up after 22 characters: two of indent and a name padded to 20, so "edges" is
// followed by 15 spaces. A name of 20 or more still gets one space.
void row(std::string& out, std::string_view name, const std::string& value) {
  out += "  ";
  out += name;
  out.append(name.size() < 20 ? 20 - name.size() : 1, ' ');
  out += value;
  out += '\n';
}

// Why the facing could not be judged, the first fault that stands in its way.
std::string undeterminedReason(const CheckReport& r) {
  if (r.indexErrors.count > 0) {
    return "corners name no vertex";
  }
  if (r.openEdges.count > 0) {
    return "the mesh is not closed";
  }
  if (r.overusedEdges.count > 0) {
    return "edges used by more than two polygons";
  }
  return r.windingConflicts.count > 0 ? "winding conflicts" : "it encloses no volume";
}

// Where the mesh stands: its bounds, centre and radius.
void placeRows(std::string& out, const CheckReport& r) {
  row(out, "bounds",
      "x " + formats::shortestText(r.boundsMin.x) + " to " + formats::shortestText(r.boundsMax.x) +
          ", y " + formats::shortestText(r.boundsMin.y) + " to " +
          formats::shortestText(r.boundsMax.y) + ", z " + formats::shortestText(r.boundsMin.z) +
          " to " + formats::shortestText(r.boundsMax.z));
  row(out, "centre",
      formats::shortestText(r.centre.x) + ", " + formats::shortestText(r.centre.y) + ", " +
          formats::shortestText(r.centre.z));
  row(out, "radius",
      radiusText(r.radiusMin) + " to " + radiusText(r.radiusMax) + " from the centre");
}

std::string facingText(const CheckReport& r) {
  switch (r.facing) {
    case Facing::outwards:
      return "outwards (" + turnOf(r, true) + ")";
    case Facing::inwards:
      return "inwards (" + turnOf(r, false) + ")";
    case Facing::undetermined:
      return "undetermined (" + undeterminedReason(r) + ")";
    case Facing::noPolygons:
      // Leaves the switch for the return below, which also covers values outside the enumeration.
      break;
  }
  return "no polygons";
}

}  // namespace

std::string formatCheckTable(std::string_view file, const CheckReport& r) {
  std::string out(file);
  out += r.sound() ? ": sound\n" : ": faults found\n";
  row(out, "format", r.format);
  row(out, "vertices", std::to_string(r.vertices));
  std::string polygons = std::to_string(r.polygons);
  // The breakdown is added only when there are polygons, and the others only when there are some:
  // "12 (10 triangles, 2 quadrilaterals)".
  if (r.polygons > 0) {
    polygons += " (" + std::to_string(r.triangles) + " triangles, " +
                std::to_string(r.quadrilaterals) + " quadrilaterals";
    if (r.otherPolygons > 0) {
      polygons += ", " + std::to_string(r.otherPolygons) + " others";
    }
    polygons += ")";
  }
  row(out, "polygons", polygons);
  if (r.vertices > 0) {
    placeRows(out, r);
  }
  // The row appears only when the count was set, so a report without one does not seem to say that
  // 0 vertices were joined.
  if (r.joinedByPosition) {
    row(out, "joined",
        std::to_string(*r.joinedByPosition) +
            " vertices at the position of an earlier one, judged as one");
  }
  row(out, "edges", std::to_string(r.edges));
  row(out, "index errors", tallyText(r.indexErrors, r.faultsByPolygon));
  row(out, "repeated corners", tallyText(r.repeatedCorners, r.faultsByPolygon));
  row(out, "no area", tallyText(r.zeroArea, r.faultsByPolygon));
  row(out, "open edges", tallyText(r.openEdges, r.faultsByPolygon));
  if (r.openAllowed) {
    // An empty count is told apart from 0: the loops were not counted, which does not mean that
    // there are none.
    row(out, "boundary loops",
        r.boundaryLoops ? std::to_string(*r.boundaryLoops)
                        : std::string("not counted: more vertices on them than the memory holds"));
  }
  row(out, "overused edges", tallyText(r.overusedEdges, r.faultsByPolygon));
  row(out, "winding conflicts", tallyText(r.windingConflicts, r.faultsByPolygon));
  row(out, "facing", facingText(r));
  row(out, "passes", std::to_string(r.passes));
  for (const std::string& warning : r.warnings) {
    out += "warning: " + warning + "\n";
  }
  return out;
}

// The object is put together by hand, so the commas depend on the order: each member before the
// warnings ends with one, the warnings do not. Optional members therefore belong before them.
std::string formatCheckJson(std::string_view file, const CheckReport& r) {
  std::string out = "{\n";
  out += "  \"file\": " + jsonString(file) + ",\n";
  out += std::string("  \"status\": \"") + (r.sound() ? "sound" : "faults") + "\",\n";
  out += "  \"format\": " + jsonString(r.format) + ",\n";
  out += "  \"vertices\": " + std::to_string(r.vertices) + ",\n";
  out += "  \"polygons\": " + std::to_string(r.polygons) + ",\n";
  out += "  \"triangles\": " + std::to_string(r.triangles) + ",\n";
  out += "  \"quadrilaterals\": " + std::to_string(r.quadrilaterals) + ",\n";
  out += "  \"otherPolygons\": " + std::to_string(r.otherPolygons) + ",\n";
  if (r.vertices > 0) {
    out += "  \"bounds\": {\"min\": " + jsonPoint(r.boundsMin) +
           ", \"max\": " + jsonPoint(r.boundsMax) + "},\n";
    out += "  \"centre\": " + jsonPoint(r.centre) + ",\n";
    out += "  \"radius\": {\"min\": " + radiusText(r.radiusMin) +
           ", \"max\": " + radiusText(r.radiusMax) + "},\n";
  } else {
    // Without vertices the three keys stay, as null, so a reader finds them in either case.
    // joinedByPosition and boundaryLoops are left out altogether when they do not apply.
    out += "  \"bounds\": null,\n  \"centre\": null,\n  \"radius\": null,\n";
  }
  if (r.joinedByPosition) {
    out += "  \"joinedByPosition\": " + std::to_string(*r.joinedByPosition) + ",\n";
  }
  out += "  \"edges\": " + std::to_string(r.edges) + ",\n";
  if (r.openAllowed) {
    // Present whenever open edges are allowed; null means that the loops were not counted.
    out += "  \"boundaryLoops\": " +
           (r.boundaryLoops ? std::to_string(*r.boundaryLoops) : std::string("null")) + ",\n";
  }
  out += "  \"faults\": {\n";
  out += "    \"indexErrors\": " + jsonTally(r.indexErrors, r.faultsByPolygon) + ",\n";
  out += "    \"repeatedCorners\": " + jsonTally(r.repeatedCorners, r.faultsByPolygon) + ",\n";
  out += "    \"noArea\": " + jsonTally(r.zeroArea, r.faultsByPolygon) + ",\n";
  out += "    \"openEdges\": " + jsonTally(r.openEdges, r.faultsByPolygon) + ",\n";
  out += "    \"overusedEdges\": " + jsonTally(r.overusedEdges, r.faultsByPolygon) + ",\n";
  // The last member of the faults object, hence no comma after it; a tally added below needs one
  // here.
  out += "    \"windingConflicts\": " + jsonTally(r.windingConflicts, r.faultsByPolygon) + "\n";
  out += "  },\n";
  out += std::string("  \"facing\": \"") + facingWord(r.facing) + "\",\n";
  out += "  \"passes\": " + std::to_string(r.passes) + ",\n";
  out += "  \"warnings\": [";
  for (std::size_t i = 0; i < r.warnings.size(); ++i) {
    // The separator goes before every warning but the first, so an empty list gives [] and none
    // trails.
    if (i > 0) {
      out += ", ";
    }
    out += jsonString(r.warnings[i]);
  }
  out += "]\n}\n";
  return out;
}

std::string formatErrorJson(std::string_view file, std::string_view status,
                            std::string_view message, std::uint64_t line, std::uint64_t column) {
  std::string out = "{\n  \"file\": " + jsonString(file) +
                    ",\n  \"status\": " + jsonString(status) + ",\n  \"error\": {";
  if (line > 0) {
    out += "\"line\": " + std::to_string(line) + ", \"column\": " + std::to_string(column) + ", ";
  }
  out += "\"message\": " + jsonString(message) + "}\n}\n";
  return out;
}

}  // namespace orbiform::wld
