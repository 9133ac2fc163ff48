// Binary glTF 2.0: one mesh of float32 positions (with their bounds) and uint32 triangle
// indices, Y up: (x, y, z) becomes (x, z, -y), a rotation, so the faces keep their turn.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/output_buffer.h"
#include "formats/record_loop.h"
#include "formats/shortest_text.h"

namespace orbiform::formats {
namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t jsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunk = 0x004E4942;   // "BIN\0"

// A float's exact value as text: the validator compares the bounds with the data as doubles.
std::string exactText(float value) {
  return shortestText(static_cast<double>(value));
}

// The JSON chunk's text (without its padding) for a mesh of `vertices` positions, with
// normals or not, and `indexCount` triangle corners; the bounds as their exact texts.
std::string glbJson(std::uint64_t vertices, std::uint64_t indexCount, bool normals,
                    const std::array<std::string, 3>& low, const std::array<std::string, 3>& high) {
  const std::uint64_t positionBytes = vertices * 12;
  const std::uint64_t normalBytes = normals ? vertices * 12 : 0;
  const std::uint64_t indexBytes = indexCount * 4;
  const std::uint64_t binBytes = positionBytes + normalBytes + indexBytes;
  std::string json = R"({"asset":{"version":"2.0","generator":"wld"},"scene":0,)";
  if (vertices == 0) {
    json += R"("scenes":[{"nodes":[]}]})";
  } else {
    const bool triangles = indexCount > 0;
    json += R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],"meshes":[{"primitives":[{)";
    json += R"("attributes":{"POSITION":0)";
    if (normals) {
      json += R"(,"NORMAL":1)";
    }
    json += "}";
    if (triangles) {
      json += R"(,"indices":)" + std::to_string(normals ? 2 : 1) + R"(,"mode":4)";
    } else {
      // The poles alone: points, as there is no face.
      json += R"(,"mode":0)";
    }
    json += "}]}],";
    json += R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" +
            std::to_string(vertices) + R"(,"type":"VEC3","min":[)" + low[0] + "," + low[1] + "," +
            low[2] + R"(],"max":[)" + high[0] + "," + high[1] + "," + high[2] + "]}";
    std::uint64_t view = 1;
    if (normals) {
      json += R"(,{"bufferView":1,"componentType":5126,"count":)" + std::to_string(vertices) +
              R"(,"type":"VEC3"})";
      view = 2;
    }
    if (triangles) {
      json += R"(,{"bufferView":)" + std::to_string(view) + R"(,"componentType":5125,"count":)" +
              std::to_string(indexCount) + R"(,"type":"SCALAR"})";
    }
    json += R"(],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
            std::to_string(positionBytes) + R"(,"target":34962})";
    if (normals) {
      json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(positionBytes) +
              R"(,"byteLength":)" + std::to_string(normalBytes) + R"(,"target":34962})";
    }
    if (triangles) {
      json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(positionBytes + normalBytes) +
              R"(,"byteLength":)" + std::to_string(indexBytes) + R"(,"target":34963})";
    }
    json += R"(],"buffers":[{"byteLength":)" + std::to_string(binBytes) + "}]}";
  }
  return json;
}

std::array<std::string, 3> exactTexts(const float* values) {
  return {exactText(values[0]), exactText(values[1]), exactText(values[2])};
}

constexpr std::uint64_t mostIndices = 0xffffffffu;

// The least and greatest of each coordinate over the points taken.
struct Bounds {
  float low[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity()};
  float high[3] = {-low[0], -low[1], -low[2]};

  void take(const float* point) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], point[axis]);
      high[axis] = std::max(high[axis], point[axis]);
    }
  }
};

[[noreturn]] void tooManyTriangles(std::uint64_t triangles) {
  throw ConvertError(std::to_string(triangles) +
                     " triangles are more than a glTF accessor can count");
}

void requireFourGigabytes(std::uint64_t total) {
  if (total > 0xffffffffu) {
    throw ConvertError("the mesh needs " + std::to_string(total) +
                       " bytes, more than a binary glTF file can hold (4 GiB)");
  }
}

template <typename T>
void putRaw(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A polygon's indices as a fan of triangles from its first corner.
void appendFan(OutputBuffer& buffer, const std::vector<std::uint64_t>& corners) {
  for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
    const std::uint32_t triangle[3] = {static_cast<std::uint32_t>(corners[0]),
                                       static_cast<std::uint32_t>(corners[i]),
                                       static_cast<std::uint32_t>(corners[i + 1])};
    buffer.appendRaw(triangle);
  }
}

// Into a file being made, without normals: one read of the input. The positions go out as
// they are read and the indices after them; the JSON, which needs the bounds and the counts,
// takes a placeholder of spaces long enough for any counts, written over at the end.
void writeGlbOnce(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  OutputBuffer buffer(out);
  WorldFileReader reader(input);
  std::uint64_t vertices = 0;
  std::uint64_t lines = 0;
  std::uint64_t triangles = 0;
  std::size_t jsonRoom = 0;
  WorldMeshSummary shortOnes;
  Bounds bounds;
  std::vector<std::uint64_t> corners;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(1, 1, line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount: {
        vertices = record.count;
        requireThirtyTwoBitIndices(vertices, "glTF");
        if (vertices == 0) {
          return;  // no data: the whole file is written at the end
        }
        // The longest JSON these vertices can have: the most indices, the longest bounds.
        const std::string longest = "-1.234567891e-38";
        jsonRoom = glbJson(vertices, mostIndices, false, {longest, longest, longest},
                           {longest, longest, longest})
                       .size();
        jsonRoom += (4 - jsonRoom % 4) % 4;
        requireFourGigabytes(12 + 8 + jsonRoom + 8 + vertices * 12);
        buffer.append(std::string(12 + 8 + jsonRoom + 8, ' '));
        break;
      }
      case WorldFileRecord::Kind::vertex: {
        requireFloatRange(record, "what glTF holds");
        float point[3] = {static_cast<float>(record.vertex.x), static_cast<float>(record.vertex.y),
                          static_cast<float>(record.vertex.z)};
        orient(point, UpAxis::y);
        bounds.take(point);
        buffer.appendRaw(point);
        break;
      }
      case WorldFileRecord::Kind::polygonCount:
        lines = vertices + record.count + 2;
        break;
      case WorldFileRecord::Kind::polygon: {
        requireCornersInRange(record, vertices);
        if (record.corners.size() < 3) {
          if (shortOnes.shortPolygons++ == 0) {
            shortOnes.firstShortLine = record.line;
          }
          return;
        }
        reverseCorners(record.corners, corners);
        appendFan(buffer, corners);
        triangles += corners.size() - 2;
        if (triangles * 3 > mostIndices) {
          tooManyTriangles(triangles);
        }
        break;
      }
      case WorldFileRecord::Kind::end:
        break;
    }
  });
  if (const std::string warning = shortPolygonWarning(shortOnes, "glTF");
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  if (vertices == 0) {
    std::string json = glbJson(0, 0, false, {}, {});
    json.append((4 - json.size() % 4) % 4, ' ');
    buffer.appendRaw(glbMagic);
    buffer.appendRaw(std::uint32_t{2});
    buffer.appendRaw(static_cast<std::uint32_t>(12 + 8 + json.size()));
    buffer.appendRaw(static_cast<std::uint32_t>(json.size()));
    buffer.appendRaw(jsonChunk);
    buffer.append(json);
    buffer.flush();
    return;
  }
  const std::uint64_t binBytes = vertices * 12 + triangles * 12;
  const std::uint64_t total = 12 + 8 + jsonRoom + 8 + binBytes;
  requireFourGigabytes(total);
  std::string json =
      glbJson(vertices, triangles * 3, false, exactTexts(bounds.low), exactTexts(bounds.high));
  json.resize(jsonRoom, ' ');
  std::string start(12 + 8, '\0');
  putRaw(&start[0], glbMagic);
  putRaw(&start[4], std::uint32_t{2});
  putRaw(&start[8], static_cast<std::uint32_t>(total));
  putRaw(&start[12], static_cast<std::uint32_t>(jsonRoom));
  putRaw(&start[16], jsonChunk);
  std::string binStart(8, '\0');
  putRaw(&binStart[0], static_cast<std::uint32_t>(binBytes));
  putRaw(&binStart[4], binChunk);
  buffer.rewrite(0, start + json + binStart);
  buffer.flush();
}

}  // namespace

void writeGlb(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  if (out.canRewrite() && !options.normals) {
    writeGlbOnce(input, out, options);
    return;
  }
  // Rotated in place: 24 bytes a vertex at most, with the normals.
  WorldMeshSummary summary =
      summarizeWorldFile(input, Keep::positions, options.normals ? Normals::wanted : Normals::none,
                         passReport(options, 1, 2), "what glTF holds");
  if (const std::string warning = shortPolygonWarning(summary, "glTF");
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  requireThirtyTwoBitIndices(summary.vertices, "glTF");
  const std::uint64_t indexCount = summary.triangles * 3;
  if (indexCount > mostIndices) {
    tooManyTriangles(summary.triangles);
  }
  const std::uint64_t vertices = summary.vertices;
  const std::uint64_t binBytes = vertices * 12 * (options.normals ? 2 : 1) + indexCount * 4;

  std::vector<float>& rotated = summary.positions;
  Bounds bounds;
  for (std::size_t i = 0; i < rotated.size(); i += 3) {
    orient(&rotated[i], UpAxis::y);
    bounds.take(&rotated[i]);
  }
  std::string json = glbJson(vertices, indexCount, options.normals, exactTexts(bounds.low),
                             exactTexts(bounds.high));
  json.append((4 - json.size() % 4) % 4, ' ');

  const bool hasBin = vertices > 0;
  const std::uint64_t total = 12 + 8 + json.size() + (hasBin ? 8 + binBytes : 0);
  requireFourGigabytes(total);

  OutputBuffer buffer(out);
  buffer.appendRaw(glbMagic);
  buffer.appendRaw(std::uint32_t{2});
  buffer.appendRaw(static_cast<std::uint32_t>(total));
  buffer.appendRaw(static_cast<std::uint32_t>(json.size()));
  buffer.appendRaw(jsonChunk);
  buffer.append(json);
  if (!hasBin) {
    buffer.flush();
    return;
  }
  buffer.appendRaw(static_cast<std::uint32_t>(binBytes));
  buffer.appendRaw(binChunk);
  buffer.append({reinterpret_cast<const char*>(rotated.data()), rotated.size() * sizeof(float)});
  if (options.normals) {
    std::vector<float>& normals = summary.normals;
    for (std::size_t i = 0; i < normals.size(); i += 3) {
      orient(&normals[i], UpAxis::y);
    }
    buffer.append({reinterpret_cast<const char*>(normals.data()), normals.size() * sizeof(float)});
  }
  if (indexCount > 0) {
    input.rewind();
    WorldFileReader reader(input);
    reader.readVerticesOnly(0, 0);
    std::vector<std::uint64_t> corners;
    const auto tick = [&](std::uint64_t line) {
      if (options.progress) {
        options.progress(2, 2, line,
                         summary.vertices + summary.polygons + summary.shortPolygons + 2);
      }
    };
    forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
      if (record.kind != WorldFileRecord::Kind::polygon || record.corners.size() < 3) {
        return;
      }
      reverseCorners(record.corners, corners);
      appendFan(buffer, corners);
    });
  }
  buffer.flush();
}

}  // namespace orbiform::formats
