// PLY: ASCII with the world file's own digits, or binary little-endian with doubles; faces as
// they stand, counter-clockwise seen from outside, whatever their number of corners. The
// header's counts come from a first read.
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "wld/formats/convert.h"
#include "wld/formats/output_buffer.h"
#include "wld/formats/text_numbers.h"
#include "wld/record_loop.h"

namespace orbiform::wld {

// Makes two passes over the input: the summary gathers the counts, the largest corner count and,
// when asked, the normals; the second pass turns records into output as they arrive. The header
// fixes the element counts and number widths up front, so each choice made there (binary,
// wideCount, normals) has to be matched by the record handler below. Vertices and polygons are
// written in the order in which they are read, so nothing but the normals is held per vertex. The
// input must be rereadable for this.
void writePly(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  const WorldMeshSummary summary =
      summarizeWorldFile(input, Keep::counts, options.normals ? Normals::wanted : Normals::none,
                         options.progress, "in which --normals works");
  // The summary has read the source to its end; the second reader has to begin at the first line
  // again.
  input.rewind();

  const bool binary = options.binary;
  // Binary corners are cast to 32 bits below, so the vertex count is checked before the header or
  // any data goes out.
  if (binary) {
    requireThirtyTwoBitIndices(summary.vertices, "binary PLY");
  }
  // A uchar count holds at most 255. One polygon of 300 corners makes every face's count a uint,
  // because the header declares one type for the whole element.
  const bool wideCount = summary.mostCorners > 255;
  OutputBuffer buffer(out);
  std::string header = "ply\nformat ";
  header += binary ? "binary_little_endian 1.0\n" : "ascii 1.0\n";
  header += "element vertex " + std::to_string(summary.vertices) + "\n";
  header += "property double x\nproperty double y\nproperty double z\n";
  if (options.normals) {
    // Binary normals are declared double since the floats are widened when written; changing
    // either side alone would shift every later byte.
    header += binary ? "property double nx\nproperty double ny\nproperty double nz\n"
                     : "property float nx\nproperty float ny\nproperty float nz\n";
  }
  // Polygons of fewer than three corners are counted too, because the second pass writes every
  // polygon record without leaving any out.
  header += "element face " + std::to_string(summary.polygons + summary.shortPolygons) + "\n";
  header += wideCount ? "property list uint uint vertex_indices\n"
                      : "property list uchar uint vertex_indices\n";
  header += "end_header\n";
  buffer.append(header);

  WorldFileReader reader(input);
  if (!binary) {
    reader.readTextsOnly();
  }
  std::vector<std::uint64_t> corners;
  OrientedTexts texts;
  std::uint64_t lines = summary.vertices + summary.polygons + 2;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
      case WorldFileRecord::Kind::polygonCount:
        break;
      case WorldFileRecord::Kind::vertex: {
        float normal[3] = {0, 0, 0};
        if (options.normals) {
          // Three floats a vertex: vertex 5 has its normal at 15 to 17. The copy lets orient turn
          // it without touching the summary.
          std::memcpy(normal, &summary.normals[static_cast<std::size_t>(record.index) * 3],
                      sizeof normal);
          orient(normal, options.up);
        }
        if (binary) {
          double xyz[3] = {record.vertex.x, record.vertex.y, record.vertex.z};
          orient(xyz, options.up);
          for (const double value : xyz) {
            buffer.appendRaw(value);
          }
          if (options.normals) {
            for (const float value : normal) {
              buffer.appendRaw(static_cast<double>(value));
            }
          }
          break;
        }
        texts.take(record, options.up);
        if (!options.normals) {
          buffer.appendTexts("", texts);
          break;
        }
        // The line's own digits, then the normal.
        char end[3 * (maxFloatText + 1) + 1];
        char* at = appendFloats(end, normal, 3);
        *at++ = '\n';
        buffer.appendTexts("", texts, {end, static_cast<std::size_t>(at - end)});
        break;
      }
      case WorldFileRecord::Kind::polygon: {
        reverseCorners(record.corners, corners);
        if (binary) {
          if (wideCount) {
            buffer.appendRaw(static_cast<std::uint32_t>(corners.size()));
          } else {
            buffer.appendRaw(static_cast<std::uint8_t>(corners.size()));
          }
          for (const std::uint64_t corner : corners) {
            buffer.appendRaw(static_cast<std::uint32_t>(corner));
          }
          break;
        }
        // A blank and the at most 20 digits of a 64-bit number take 21 characters, which leaves
        // one to spare.
        constexpr std::size_t cornerRoom = 22;
        // Keeps the single reservation below the buffer's capacity: four corners reserve 5 * 22 +
        // 1 = 111 bytes, for the count, the corners and the newline.
        if (corners.size() < OutputBuffer::capacity / cornerRoom - 2) {
          char* at = buffer.reserve((corners.size() + 1) * cornerRoom + 1);
          at = std::to_chars(at, at + 21, corners.size()).ptr;
          for (const std::uint64_t corner : corners) {
            *at++ = ' ';
            at = std::to_chars(at, at + 21, corner).ptr;
          }
          *at++ = '\n';
          buffer.commit(at);
          break;
        }
        // A polygon longer than the buffer goes a corner at a time.
        buffer.append(std::to_string(corners.size()));
        for (const std::uint64_t corner : corners) {
          char* at = buffer.reserve(cornerRoom);
          *at++ = ' ';
          buffer.commit(std::to_chars(at, at + 21, corner).ptr);
        }
        buffer.append("\n");
        break;
      }
      case WorldFileRecord::Kind::end:
        // Hands on what the buffer still holds; the return leaves only this handler.
        buffer.flush();
        return;
    }
  });
}

}  // namespace orbiform::wld
