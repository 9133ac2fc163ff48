// OBJ: "v x y z" with the world file's own digits, "vn" after each vertex with --normals,
// "f" with the corners counted from 1, counter-clockwise seen from outside; every polygon,
// whatever its number of corners.
#include <charconv>
#include <cstring>
#include <vector>

#include "formats/convert.h"
#include "formats/output_buffer.h"
#include "formats/record_loop.h"
#include "formats/text_numbers.h"

namespace orbiform::formats {

void writeObj(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  WorldMeshSummary summary;
  if (options.normals) {
    summary = summarizeWorldFile(input, Keep::counts, Normals::wanted, passReport(options, 1, 2),
                                 "in which --normals works");
    input.rewind();
  }
  const std::uint64_t passes = options.normals ? 2 : 1;
  OutputBuffer buffer(out);
  WorldFileReader reader(input);
  // The lines' own digits are written; the normals come from the first pass.
  reader.readTextsOnly();
  std::vector<std::uint64_t> corners;
  OrientedTexts texts;
  std::uint64_t vertices = 0;
  std::uint64_t lines = 0;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(passes, passes, line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
        vertices = record.count;
        break;
      case WorldFileRecord::Kind::vertex: {
        texts.take(record, options.up);
        buffer.appendTexts("v", texts);
        char* at = nullptr;
        if (options.normals) {
          float normal[3];
          std::memcpy(normal, &summary.normals[static_cast<std::size_t>(record.index) * 3],
                      sizeof normal);
          orient(normal, options.up);
          at = buffer.reserve(4 + 3 * (maxFloatText + 1));
          at = appendText(at, "vn");
          at = appendFloats(at, normal, 3);
          *at++ = '\n';
          buffer.commit(at);
        }
        break;
      }
      case WorldFileRecord::Kind::polygonCount:
        lines = vertices + record.count + 2;
        break;
      case WorldFileRecord::Kind::polygon: {
        requireCornersInRange(record, vertices);
        reverseCorners(record.corners, corners);
        constexpr std::size_t cornerRoom = 2 * 21 + 3;
        const auto appendCorner = [&](char* at, std::uint64_t corner) {
          *at++ = ' ';
          at = std::to_chars(at, at + 21, corner + 1).ptr;
          if (options.normals) {
            *at++ = '/';
            *at++ = '/';
            at = std::to_chars(at, at + 21, corner + 1).ptr;
          }
          return at;
        };
        if (corners.size() < OutputBuffer::capacity / cornerRoom - 1) {
          char* at = buffer.reserve(2 + corners.size() * cornerRoom);
          *at++ = 'f';
          for (const std::uint64_t corner : corners) {
            at = appendCorner(at, corner);
          }
          *at++ = '\n';
          buffer.commit(at);
          break;
        }
        // A face longer than the buffer goes a corner at a time.
        buffer.append("f");
        for (const std::uint64_t corner : corners) {
          buffer.commit(appendCorner(buffer.reserve(cornerRoom), corner));
        }
        buffer.append("\n");
        break;
      }
      case WorldFileRecord::Kind::end:
        buffer.flush();
        return;
    }
  });
}

}  // namespace orbiform::formats
