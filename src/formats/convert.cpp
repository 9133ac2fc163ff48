#include "formats/convert.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "formats/carried_extras.h"
#include "formats/format_writers.h"
#include "formats/hashing_source.h"
#include "formats/held_vertices.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_rules.h"
#include "formats/mesh_summary.h"
#include "formats/progress_source.h"
#include "formats/record_loop.h"
#include "mesh/polygon_geometry.h"
#include "system/private_temporary.h"
#include "system/spill_file.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {
namespace {

// A mesh of another format is read for its counts, its vertices and its polygons.
constexpr int meshReads = 3;

using Parts = WriterNeeds::VertexParts;
// The lines read in one read and the lines in all (0 while not yet known).
using PassLines = std::function<void(std::uint64_t line, std::uint64_t lines)>;

// The held positions and normals, the input's own normals and texture points where they are
// carried.
class HeldLookup final : public VertexLookup {
 public:
  explicit HeldLookup(const HeldVertices& held, const CarriedExtras* carried = nullptr)
      : m_held(held), m_carried(carried) {}
  std::array<float, 3> position(std::uint64_t vertex) const override {
    return m_held.position(vertex);
  }
  std::array<float, 3> normal(std::uint64_t vertex) const override {
    return m_carried != nullptr && m_carried->kept().normals ? m_carried->normal(vertex)
                                                             : m_held.normal(vertex);
  }
  std::array<float, 2> texture(std::uint64_t vertex) const override {
    return m_carried != nullptr && m_carried->kept().texture ? m_carried->texture(vertex)
                                                             : std::array<float, 2>{};
  }

 private:
  const HeldVertices& m_held;
  const CarriedExtras* m_carried;
};

// One read of a world file, with every rule of what a mesh holds: the first read tallies the
// summary (and holds the vertices where asked), a later one is held against the first's. The
// records go on to the writer, when there is one.
class WorldRead {
 public:
  WorldRead(const WriterNeeds& needs, Reading::VertexLines lines, HeldVertices* held,
            const MeshSummary* first)
      : m_needs(needs), m_lines(lines), m_held(held), m_first(first) {}

  MeshSummary run(RereadableSource& source, MeshWriter* writer, const VertexLookup& lookup,
                  const PassLines& progress) {
    WorldFileReader reader(source);
    setReading(reader);
    std::uint64_t lines = m_first ? m_first->vertices + m_first->polygons + 2 : 0;
    const auto tick = [&](std::uint64_t line) {
      if (progress) {
        progress(line, lines);
      }
    };
    forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
      switch (record.kind) {
        case WorldFileRecord::Kind::vertexCount:
          takeVertexCount(record.count, source);
          if (writer != nullptr) {
            writer->begin(m_first ? *m_first : m_summary, lookup);
          }
          break;
        case WorldFileRecord::Kind::vertex:
          takeVertex(record, writer);
          break;
        case WorldFileRecord::Kind::polygonCount:
          requireSame(record.count, m_first ? m_first->polygons : record.count);
          lines = m_summary.vertices + record.count + 2;
          break;
        case WorldFileRecord::Kind::polygon:
          takePolygon(record, writer);
          break;
        case WorldFileRecord::Kind::end:
          if (m_held != nullptr && m_first == nullptr) {
            m_held->finish();
          }
          break;
      }
    });
    m_summary.whole = true;
    if (m_first != nullptr && !m_summary.sameMeshAs(*m_first)) {
      throw InputChanged();
    }
    return m_summary;
  }

 private:
  static void requireSame(std::uint64_t count, std::uint64_t first) {
    if (count != first) {
      throw InputChanged();
    }
  }

  // What this read converts of the vertex lines (readingFor's word).
  void setReading(WorldFileReader& reader) {
    if (m_lines == Reading::VertexLines::counted) {
      m_skipVertices = true;
      reader.readNoVertices();
    } else if (m_lines == Reading::VertexLines::texts) {
      m_textsOnly = true;
      reader.readTextsOnly();
    }
  }

  void takeVertexCount(std::uint64_t count, RereadableSource& source) {
    m_summary = emptySummary(count);
    if (m_first != nullptr) {
      requireSame(count, m_first->vertices);
    } else if (m_held != nullptr) {
      m_held->expect(count, source.knownSize());
    }
  }

  void takeVertex(const WorldFileRecord& record, MeshWriter* writer) {
    m_vertex.index = record.index;
    if (m_skipVertices) {
      if (m_held != nullptr) {
        m_vertex.point = m_held->position(record.index);
      }
    } else if (m_textsOnly) {
      m_vertex.texts = record.texts;
    } else {
      if (m_needs.floatsHeldBy && m_first == nullptr) {
        requireFloatRange(record, *m_needs.floatsHeldBy);
      }
      m_vertex.value = record.vertex;
      m_vertex.texts = record.texts;
      m_vertex.point = {static_cast<float>(record.vertex.x), static_cast<float>(record.vertex.y),
                        static_cast<float>(record.vertex.z)};
      m_summary.takePoint(m_vertex.point);
      if (m_held != nullptr && m_first == nullptr) {
        m_held->add(m_vertex.value, m_vertex.point);
      }
    }
    if (writer != nullptr) {
      writer->vertex(m_vertex);
    }
  }

  void takePolygon(const WorldFileRecord& record, MeshWriter* writer) {
    const std::span<const std::uint64_t> corners = record.corners;
    requireCornersInRange(record, m_summary.vertices);
    m_summary.takePolygon(corners.size(), record.line);
    if (m_held != nullptr && m_first == nullptr) {
      m_held->addPolygon(corners);
    }
    if (writer != nullptr) {
      // The other formats' order: the world file's reversed, counter-clockwise from outside.
      m_reversed.resize(corners.size());
      writer->polygon(reversedCorners(corners, m_reversed.data()));
    }
  }

  const WriterNeeds& m_needs;
  Reading::VertexLines m_lines;
  HeldVertices* m_held;
  const MeshSummary* m_first;
  MeshSummary m_summary;
  MeshVertex m_vertex;
  bool m_skipVertices = false;
  bool m_textsOnly = false;
  std::vector<std::uint64_t> m_reversed;
};

PassLines progressOf(const ConvertOptions& options, std::uint64_t pass, std::uint64_t passes) {
  if (!options.progress) {
    return {};
  }
  return [&options, pass, passes](std::uint64_t line, std::uint64_t lines) {
    options.progress({pass, passes, line, lines, true});
  };
}

// A read after the first that meets a fault: the input changed, when its bytes did.
template <typename Read>
void readAgain(HashingSource& source, Read&& read) {
  try {
    read();
  } catch (const WorldFileSyntaxError&) {
    source.finish();
    throw;
  } catch (const MeshSyntaxError&) {
    source.finish();
    throw;
  }
}

// The polygon as it stands, or with `split` and four corners or more (counter-clockwise) as the
// fan of triangles around its first corner.
template <typename Take>
void forEachFace(std::span<const std::uint64_t> corners, bool split, Take&& take) {
  if (!split || corners.size() < 4) {
    take(corners);
    return;
  }
  forEachFanTriangle(corners.size(), [&](std::size_t a, std::size_t b, std::size_t c) {
    const std::uint64_t triangle[3] = {corners[a], corners[b], corners[c]};
    take(std::span<const std::uint64_t>(triangle));
  });
}

// A writer that takes every polygon of four corners or more as its fan of triangles; its
// summary counts them so.
class TriangleSplit final : public MeshWriter {
 public:
  explicit TriangleSplit(MeshWriter& writer) : m_writer(writer) {}
  WriterNeeds needs() const override { return m_writer.needs(); }
  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_writer.begin(split(summary), lookup);
  }
  void vertex(const MeshVertex& vertex) override { m_writer.vertex(vertex); }
  void polygon(std::span<const std::uint64_t> corners) override {
    forEachFace(corners, true,
                [&](std::span<const std::uint64_t> face) { m_writer.polygon(face); });
  }
  void finish(const MeshSummary& summary) override { m_writer.finish(split(summary)); }

 private:
  static MeshSummary split(MeshSummary summary) {
    if (summary.whole) {
      summary.polygons = summary.shortPolygons + summary.triangles;
      summary.mostCorners = std::min<std::uint64_t>(summary.mostCorners, 3);
    }
    return summary;
  }

  MeshWriter& m_writer;
};

// A writer that holds texture points apart from the vertices given one a vertex: a vertex's
// own point is each of its corners' texture corner.
class TexturesByVertex final : public MeshWriter {
 public:
  explicit TexturesByVertex(MeshWriter& writer) : m_writer(writer) {}
  WriterNeeds needs() const override { return m_writer.needs(); }
  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_writer.begin(withPoints(summary), lookup);
  }
  void vertex(const MeshVertex& vertex) override { m_writer.vertex(vertex); }
  void polygon(std::span<const std::uint64_t> corners) override {
    m_writer.texturedPolygon(corners, corners);
  }
  void finish(const MeshSummary& summary) override { m_writer.finish(withPoints(summary)); }

 private:
  static MeshSummary withPoints(MeshSummary summary) {
    summary.texturePoints = summary.vertices;
    return summary;
  }

  MeshWriter& m_writer;
};

// A file of another format into a world file: its counts first, then its vertices and its
// polygons, each read held against the counts and the hash of the first. The vertices' texture
// points and normals go to `carried`, where it keeps any.
void writeWorldFrom(MeshInput& mesh, HashingSource& source, MeshWriter& writer,
                    const ConvertOptions& options,
                    const std::function<void(const MeshInput&)>& counted, CarriedExtras* carried) {
  const UpAxis up = options.up;
  const MeshCounts counts = mesh.count();
  if (counted) {
    counted(mesh);
  }
  const bool carrying = carried != nullptr && carried->keepsAny();
  if (carrying) {
    carried->expect(counts.vertices, source.knownSize());
  }
  MeshSummary summary = emptySummary(counts.vertices);
  // The world file's polygons: a quadrilateral split counts twice.
  const std::uint64_t polygonsWritten =
      counts.polygons + (options.triangles ? counts.quadrilaterals : 0);
  summary.polygons = polygonsWritten;
  summary.whole = true;
  const HeldVertices none(false);
  const HeldLookup lookup(none);
  writer.begin(summary, lookup);
  MeshVertex vertex;
  std::uint64_t polygons = 0;
  readAgain(source, [&] {
    const auto take = [&](const Vertex& value) {
      if (vertex.index == counts.vertices) {
        throw InputChanged();
      }
      // A mesh from a Y-up tool turned upright: (x, y, z) back to (x, -z, y), never -0.
      vertex.value = up == UpAxis::y ? Vertex{value.x, 0.0 - value.z, value.y} : value;
      writer.vertex(vertex);
      ++vertex.index;
    };
    if (carrying) {
      // Carried as the file stands: only a conversion that keeps the input's axes carries.
      mesh.readVerticesWithExtras([&](const Vertex& value, const ExtraValues& extras) {
        take(value);
        carried->add(extras);
      });
    } else {
      mesh.readVertices(take);
    }
    mesh.readPolygons([&](std::span<const std::uint64_t> corners) {
      polygons +=
          options.triangles && corners.size() == 4 ? 2 : MeshInput::worldPolygons(corners.size());
      for (const std::uint64_t corner : corners) {
        if (corner >= counts.vertices || polygons > polygonsWritten) {
          throw InputChanged();
        }
      }
      forEachFace(corners, options.triangles,
                  [&](std::span<const std::uint64_t> face) { writer.polygon(face); });
    });
  });
  if (vertex.index != counts.vertices || polygons != polygonsWritten) {
    throw InputChanged();
  }
  source.finish();
  writer.finish(summary);
}

}  // namespace

Reading readingFor(const WriterNeeds& needs, bool rewritableOutput) {
  using Lines = Reading::VertexLines;
  using Whole = WriterNeeds::WholeSummary;
  const bool held = needs.held != WriterNeeds::Held::nothing;
  // What a first read collects from the vertices' values.
  const bool collects = held || needs.floatsHeldBy || needs.bounds;
  const Lines written = needs.vertexParts == Parts::texts ? Lines::texts : Lines::whole;
  Reading reading;
  reading.reads = needs.wholeSummary == Whole::first ||
                          needs.held == WriterNeeds::Held::positionsAndNormals ||
                          (needs.wholeSummary == Whole::atFinish && !rewritableOutput)
                      ? 2
                      : 1;
  if (reading.reads == 1) {
    reading.first = collects ? Lines::whole : written;
  } else {
    reading.first = collects ? Lines::whole : Lines::counted;
    reading.second = held && needs.vertexParts == Parts::points ? Lines::counted : written;
  }
  return reading;
}

int passesOf(Format from, Format to, const WriterOptions& options, bool rewritableOutput) {
  if (from != Format::world) {
    return meshReads;
  }
  return readingFor(rowOf(to).needsOf(options), rewritableOutput).reads;
}

void writeWorldMesh(RereadableSource& input, MeshWriter& writer, bool rewritableOutput,
                    const ConvertOptions& options, const CarriedExtras* carried) {
  const WriterNeeds needs = writer.needs();
  const Reading reading = readingFor(needs, rewritableOutput);
  std::optional<HeldVertices> held;
  if (needs.held != WriterNeeds::Held::nothing) {
    held.emplace(needs.held == WriterNeeds::Held::positionsAndNormals);
  }
  const HeldVertices none(false);
  const HeldLookup lookup(held ? *held : none, carried);
  MeshSummary summary;
  HeldVertices* const holder = held ? &*held : nullptr;
  if (reading.reads == 1) {
    summary = WorldRead(needs, reading.first, holder, nullptr)
                  .run(input, &writer, lookup, progressOf(options, 1, 1));
  } else {
    HashingSource source(input);
    const MeshSummary first = WorldRead(needs, reading.first, holder, nullptr)
                                  .run(source, nullptr, lookup, progressOf(options, 1, 2));
    source.rewind();
    readAgain(source, [&] {
      WorldRead(needs, reading.second, holder, &first)
          .run(source, &writer, lookup, progressOf(options, 2, 2));
    });
    summary = first;
    summary.hash = source.finish();
  }
  if (needs.leavesOutShortPolygons && options.warn) {
    if (const std::string warning = shortPolygonWarning(summary, *needs.leavesOutShortPolygons);
        !warning.empty()) {
      options.warn(warning);
    }
  }
  writer.finish(summary);
}

namespace {

// A world file into `to`, with the texture points and normals of the mesh it was made from
// where `carried` keeps them; commits nothing.
void writeFromWorld(RereadableSource& input, Format to, ByteSink& out,
                    const ConvertOptions& options, const CarriedExtras* carried) {
  const std::unique_ptr<MeshWriter> writer = rowOf(to).makeWriter(out, options);
  std::optional<TexturesByVertex> byVertex;
  MeshWriter* target = writer.get();
  if (carried != nullptr && carried->kept().texture && writer->needs().texturesApart) {
    target = &byVertex.emplace(*writer);
  }
  if (options.triangles) {
    TriangleSplit split(*target);
    writeWorldMesh(input, split, out.canRewrite(), options, carried);
  } else {
    writeWorldMesh(input, *target, out.canRewrite(), options, carried);
  }
}

// What a conversion into `to` leaves out of what the input holds, in a sentence; empty when it
// leaves nothing out. `byVertex` is what the reader gives a vertex at a time.
std::string leftOutWarning(bool attributes, const VertexExtras& held, const VertexExtras& byVertex,
                           const VertexExtras& kept, Format to) {
  const std::string never = " (materials and images are never carried)";
  const std::string_view shown = rowOf(to).shown;
  const auto naming = [](bool texture, bool normals) -> std::string {
    return texture && normals ? "texture coordinates and normals"
           : texture          ? "texture coordinates"
                              : "normals";
  };
  if (attributes && !byVertex.texture && !byVertex.normals) {
    // A reader that cannot tell which it holds has both named.
    const bool both = !held.texture && !held.normals;
    return "its " + naming(both || held.texture, both || held.normals) + " are not carried into " +
           std::string(shown) + ": they are carried from a PLY file's vertices alone" + never;
  }
  const bool texture = byVertex.texture && !kept.texture;
  const bool normals = byVertex.normals && !kept.normals;
  if (!texture && !normals) {
    return {};
  }
  const std::string named = naming(texture, normals);
  return "its " + named + " are not carried: " + std::string(shown) + " holds " +
         (texture && normals ? "neither" : "none") + never;
}

}  // namespace

void convertThroughWorldFile(RereadableSource& input, Format from, Format to, ByteSink& out,
                             const ConvertOptions& options) {
  SpillFile world = SpillFile::create({temporaryFolder()});
  SpillSink sink(world);
  const std::unique_ptr<MeshWriter> writer = makeWorldWriter(sink);
  // The input as it stands: --up, --normals and --triangles are the output's.
  ConvertOptions reading;
  reading.progress = options.progress;
  const FormatRow& row = rowOf(to);
  bool attributes = false;
  VertexExtras held;
  VertexExtras byVertex;
  CarriedExtras carried;
  readIntoWorld(
      input, from, *writer, reading,
      [&](const MeshInput& mesh) {
        attributes = mesh.carriesVertexAttributes();
        held = mesh.attributesHeld();
        byVertex = mesh.extrasByVertex();
        carried.keep({byVertex.texture && row.uv.takes == Takes::yes,
                      byVertex.normals && row.normals.takes == Takes::yes});
      },
      &carried);
  if (const std::string warning = leftOutWarning(attributes, held, byVertex, carried.kept(), to);
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  ConvertOptions writing = options;
  writing.uv = carried.kept().texture;
  writing.normals = options.normals || carried.kept().normals;
  SpillSource source(world);
  writeFromWorld(source, to, out, writing, &carried);
  out.commit();
}

void convert(RereadableSource& input, Format from, Format to, ByteSink& out,
             const ConvertOptions& options) {
  if (from == Format::world) {
    writeFromWorld(input, to, out, options, nullptr);
  } else if (isWorldFile(to)) {
    const std::unique_ptr<MeshWriter> writer = makeWorldWriter(out);
    readIntoWorld(input, from, *writer, options);
  } else {
    convertThroughWorldFile(input, from, to, out, options);
    return;
  }
  out.commit();
}

void readIntoWorld(RereadableSource& input, Format from, MeshWriter& writer,
                   const ConvertOptions& options,
                   const std::function<void(const MeshInput&)>& counted, CarriedExtras* carried) {
  HashingSource source(input);
  // Each read of the mesh told by its bytes: its readers count no lines, and some have none.
  ProgressSource told(source, [&](std::uint64_t read, std::uint64_t bytes) {
    if (options.progress) {
      const std::uint64_t passes = std::max<std::uint64_t>(meshReads, read);
      options.progress({read, passes, bytes, input.knownSize().value_or(0), false});
    }
  });
  const std::unique_ptr<MeshInput> mesh = rowOf(from).openReader(told);
  writeWorldFrom(*mesh, source, writer, options, counted, carried);
}

}  // namespace orbiform::formats
