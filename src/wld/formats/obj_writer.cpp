// OBJ: "v x y z" with the world file's own digits, "vn" after each vertex with --normals,
// "f" with the corners counted from 1, counter-clockwise seen from outside.
#include <charconv>
#include <vector>

#include "wld/formats/convert.h"
#include "wld/formats/output_buffer.h"
#include "wld/formats/text_numbers.h"
#include "wld/record_loop.h"

namespace orbiform::wld {

// Writes while it reads, in one pass; with normals a pass over the whole input comes first, since
// each "vn" line follows its vertex and the polygons that shape it come later in the file.
void writeObj(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  WorldMeshSummary summary;
  if (options.normals) {
    summary = summarizeWorldFile(input, Keep::counts, Normals::wanted, options.progress);
    input.rewind();
  }
  OutputBuffer buffer(out);
  WorldFileReader reader(input);
  std::vector<std::uint64_t> corners;
  std::uint64_t vertices = 0;
  // Stays 0 until the polygon count is read, so progress reports up to then carry no total.
  std::uint64_t lines = 0;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
        vertices = record.count;
        break;
      case WorldFileRecord::Kind::vertex: {
        buffer.appendTexts("v", record);
        char* at = nullptr;
        if (options.normals) {
          at = buffer.reserve(4 + 3 * (maxFloatText + 1));
          at = appendText(at, "vn");
          at = appendFloats(at, &summary.normals[static_cast<std::size_t>(record.index) * 3], 3);
          *at++ = '\n';
          buffer.commit(at);
        }
        break;
      }
      case WorldFileRecord::Kind::polygonCount:
        // One line for each vertex and polygon and two for the counts: 8 vertices and 6 polygons
        // make 16.
        lines = vertices + record.count + 2;
        break;
      case WorldFileRecord::Kind::polygon: {
        requireCornersInRange(record, vertices);
        // A polygon of one or two corners makes no face, but its corners have been through the
        // range check by now.
        if (record.corners.size() < 3) {
          break;
        }
        reverseCorners(record.corners, corners);
        // Room for the longest line: each corner takes a blank, two slashes and two numbers of up
        // to 21 characters, 45 in all, so a triangle reserves 138.
        char* at = buffer.reserve(2 + corners.size() * (2 * 21 + 3) + 1);
        *at++ = 'f';
        for (const std::uint64_t corner : corners) {
          *at++ = ' ';
          at = std::to_chars(at, at + 21, corner + 1).ptr;
          if (options.normals) {
            *at++ = '/';
            *at++ = '/';
            // The normal has the vertex's own number because one "vn" is written for each vertex,
            // in the same order: corner 0 becomes "1//1".
            at = std::to_chars(at, at + 21, corner + 1).ptr;
          }
        }
        *at++ = '\n';
        buffer.commit(at);
        break;
      }
      case WorldFileRecord::Kind::end:
        buffer.flush();
        return;
    }
  });
}

}  // namespace orbiform::wld
