// PLY: ASCII with the world file's own digits, or binary little-endian with doubles; faces as
// they stand, counter-clockwise seen from outside, whatever their number of corners.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/output_buffer.h"
#include "formats/record_loop.h"
#include "formats/text_numbers.h"

namespace orbiform::formats {

namespace {

// The face element's lines, where a placeholder may stand: room for a count of 20 digits,
// the wider list type and a comment line that takes up what the real lines leave.
constexpr std::size_t faceLinesRoom = 13 + 20 + 1 + 40 + 8;

std::string faceLines(std::uint64_t faces, bool wideCount) {
  std::string lines = "element face " + std::to_string(faces) + "\n";
  lines += wideCount ? "property list uint uint vertex_indices\n"
                     : "property list uchar uint vertex_indices\n";
  return lines;
}

std::string vertexLines(std::uint64_t vertices, const ConvertOptions& options) {
  std::string lines = "ply\nformat ";
  lines += options.binary ? "binary_little_endian 1.0\n" : "ascii 1.0\n";
  lines += "element vertex " + std::to_string(vertices) + "\n";
  lines += "property double x\nproperty double y\nproperty double z\n";
  if (options.normals) {
    lines += options.binary ? "property double nx\nproperty double ny\nproperty double nz\n"
                            : "property float nx\nproperty float ny\nproperty float nz\n";
  }
  return lines;
}

}  // namespace

void writePly(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  const bool binary = options.binary;
  // Into a file being made, ASCII without normals is written in one read of the input, the
  // face count and list type written over a placeholder at the end. Binary counts take the
  // list type's size, and normals need every face first: those read the input twice.
  const bool once = out.canRewrite() && !binary && !options.normals;
  const std::uint64_t passes = once ? 1 : 2;
  WorldMeshSummary summary;
  if (!once) {
    summary =
        summarizeWorldFile(input, Keep::counts, options.normals ? Normals::wanted : Normals::none,
                           passReport(options, 1, 2), "in which --normals works");
    input.rewind();
  }
  if (binary) {
    requireThirtyTwoBitIndices(summary.vertices, "binary PLY");
  }
  const bool wideCount = summary.mostCorners > 255;
  OutputBuffer buffer(out);
  std::uint64_t faceLinesAt = 0;
  if (!once) {
    buffer.append(vertexLines(summary.vertices, options) +
                  faceLines(summary.polygons + summary.shortPolygons, wideCount) + "end_header\n");
  }
  std::uint64_t mostCorners = 0;

  WorldFileReader reader(input);
  if (!binary) {
    reader.readTextsOnly();
  }
  std::vector<std::uint64_t> corners;
  OrientedTexts texts;
  std::uint64_t lines = once ? 0 : summary.vertices + summary.polygons + summary.shortPolygons + 2;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(passes, passes, line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
        summary.vertices = record.count;
        if (once) {
          buffer.append(vertexLines(record.count, options));
          faceLinesAt = buffer.size();
          buffer.append(std::string(faceLinesRoom, ' '));
          buffer.append("end_header\n");
        }
        break;
      case WorldFileRecord::Kind::polygonCount:
        summary.polygons = record.count;
        lines = summary.vertices + record.count + 2;
        break;
      case WorldFileRecord::Kind::vertex: {
        float normal[3] = {0, 0, 0};
        if (options.normals) {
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
        if (once) {
          requireCornersInRange(record, summary.vertices);
          mostCorners = std::max<std::uint64_t>(mostCorners, record.corners.size());
        }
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
        constexpr std::size_t cornerRoom = 22;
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
        break;
    }
  });
  if (once) {
    std::string faces = faceLines(summary.polygons, mostCorners > 255);
    const std::size_t filler = faceLinesRoom - faces.size();
    faces += "comment" + std::string(filler - 8, ' ') + "\n";
    buffer.rewrite(faceLinesAt, faces);
  }
  buffer.flush();
}

}  // namespace orbiform::formats
