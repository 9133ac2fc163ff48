/*
 * Builds the text of wld --help from fixed raw strings and the format table. writtenFormats lists
 * the formats that have a writer, helpText sets that list into one long paragraph, and wrapped
 * breaks the paragraph into lines before it goes between two blocks laid out by hand. The
 * extensions named under wld check are fixed text and do not follow the table.
 */
#include "wld/help_text.h"

#include <string>

#include "formats/format_table.h"

namespace orbiform::wld {

namespace {

using formats::FormatRow;
using formats::Listed;

// The paragraph in lines of at most 79 columns, broken at blanks.
std::string wrapped(std::string paragraph) {
  std::size_t lineStart = 0;
  std::size_t lastBlank = std::string::npos;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    if (paragraph[i] == ' ') {
      lastBlank = i;
    }
    // With lineStart 0, i = 79 is the 80th character: a blank there leaves a line of exactly 79,
    // otherwise the break falls back to the last blank before it. Right after a break lastBlank
    // lies before lineStart, so a word longer than a line stays whole and the line ends at the
    // blank that follows it.
    if (i - lineStart >= 79 && lastBlank != std::string::npos && lastBlank > lineStart) {
      // One character replaces another, so the length and the indices stay valid.
      paragraph[lastBlank] = '\n';
      lineStart = lastBlank + 1;
    }
  }
  return paragraph + "\n";
}

// The formats a world file converts to, each with what it is: ".obj (Wavefront OBJ), ...".
std::string writtenFormats() {
  std::string written;
  for (const FormatRow& row : formats::formatTable()) {
    // A row without a writer cannot be an output and is left out; helpText adds .wld itself after
    // this list.
    if (row.makeWriter != nullptr) {
      written += (written.empty() ? "" : ", ") + std::string(".") + std::string(row.name) + " (" +
                 std::string(row.described) + ")";
    }
  }
  return written;
}

}  // namespace

std::string helpText() {
  const std::string written = writtenFormats();
  // Must hold no line ends of its own: wrapped does not start its count again at one.
  const std::string paragraph =
      "wld convert writes the mesh of FILE, a world file or a " +
      formats::formatNames(Listed::read, ".") + " file, as OUT, in the format OUT's " +
      "extension names: " + written +
      ", or .wld (the world file). Between two formats other than the world file the "
      "texture points and normals of FILE's vertices (or an OBJ's corners) are carried where "
      "OUT's format holds them, and a warning says what is left behind.";
  // Only the paragraph is wrapped. Format names put into the option descriptions stay on their
  // line, and the literal after them starts with the comma that ends the list, so a longer table
  // widens those lines.
  return R"(Usage: wld check [--json] [--open] [--from=FORMAT] FILE
       wld convert [--normals] [--binary] [--triangles] [--up=y|z]
                   [--from=FORMAT] [--to=FORMAT] FILE OUT
       wld -h|--help | -V|--version
Check a mesh, or convert it between the world file and the formats other tools
open, in any direction.

wld check reads a world file, or the mesh of a FILE named .obj, .ply, .stl,
.glb or .gltf, and reports its counts, bounds, centre and radius, and every
fault of the mesh: corners that name no vertex, repeated corners, polygons
without area, edges not used by exactly two polygons, winding that disagrees
between neighbours, a closed mesh that faces inwards.
      --json             the report as one JSON object
      --open             open edges are no fault (a dome, a sector not
                           closed): the report counts the boundary loops
                           they make
      --from=FORMAT      )" +
         formats::formatNames(Listed::every, "") + R"(,
                           whatever FILE's name; a FILE of none of these
                           extensions, - too, is read as a world file

)" + wrapped(paragraph) +
         R"(      --normals          per-vertex normals in OBJ, PLY and glTF
      --binary           binary little-endian PLY
      --triangles        a polygon of four corners or more as triangles: a
                           quadrilateral (a, b, c, d) as (b, c, d), (a, b, d)
      --up=y|z           y: Y up for OBJ, PLY and STL, (x, y, z) written as
                           (x, z, -y); z, the default, keeps the file's Z up;
                           into a .wld, y reads FILE as Y up and turns it back
      --from=FORMAT      FILE's format, as for check
      --to=FORMAT        )" +
         formats::formatNames(Listed::every, "") + R"(,
                           whatever OUT's name; needed when OUT is -,
                           standard output

FILE may be - for standard input. Options may be abbreviated (--js, --norm).
  -h, --help             display this help and exit
  -V, --version          output version information and exit

Exit status:
  0    check: the mesh is sound; convert: the file was written
  1    check: the mesh has faults
  2    the input cannot be read or is malformed, the output cannot be written,
       or they are the same file
  64   the command line was not understood

Full documentation: man wld; the world file's grammar: man 5 wld
)";
}

}  // namespace orbiform::wld
