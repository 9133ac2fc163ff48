#include "formats/convert.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/carried_extras.h"
#include "formats/format_writers.h"
#include "formats/hashing_source.h"
#include "formats/held_vertices.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_rules.h"
#include "formats/mesh_summary.h"
#include "formats/position_join.h"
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

// What a read of a mesh into a world file makes of it beyond the mesh as it stands, settled
// once the mesh is counted.
struct MeshReadRules {
  // Vertices at bit-identical positions as one, the later copies left out.
  bool joinRepeatedPoints = false;
  // Every coordinate must fit a 32-bit float, for the output that holds it ("what STL holds").
  std::optional<std::string_view> floatsHeldBy;
};
using RulesOf = std::function<MeshReadRules(const MeshInput&)>;

// The join's memory: what the conversion's bound gives every vertex (24 + 8 + 12 bytes), which
// a joined output holds none of but the positions; within 1 MiB and 64 MiB, the rest on disk.
std::size_t joinBudget(std::uint64_t vertices) {
  constexpr std::uint64_t least = std::uint64_t{1} << 20;
  constexpr std::uint64_t most = std::uint64_t{64} << 20;
  return static_cast<std::size_t>(std::clamp(vertices, least / 44, most / 44) * 44);
}

// A mesh from a Y-up tool turned upright: (x, y, z) back to (x, -z, y), never -0.
Vertex upright(const Vertex& value, UpAxis up) {
  return up == UpAxis::y ? Vertex{value.x, 0.0 - value.z, value.y} : value;
}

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
  std::array<float, 2> textureFromTop(std::uint64_t vertex) const override {
    return m_carried != nullptr && m_carried->kept().texture ? m_carried->textureFromTop(vertex)
                                                             : VertexLookup::textureFromTop(vertex);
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

// The input's points joined by position: `join` names each vertex by its place among those
// first at their positions, and the later copies are left out of the file.
class JoinedVertices {
 public:
  explicit JoinedVertices(PositionJoin* join) : m_join(join) {}

  // Whether `vertex` (read in order) goes into the file, under the place it is given.
  bool keep(MeshVertex& vertex) {
    if (m_join == nullptr) {
      return true;
    }
    if (m_join->name(vertex.index) != m_kept) {
      return false;
    }
    vertex.index = m_kept++;
    return true;
  }
  std::span<const std::uint64_t> corners(std::span<const std::uint64_t> corners) {
    if (m_join == nullptr) {
      return corners;
    }
    m_corners.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
      m_corners[i] = m_join->name(corners[i]);
    }
    return m_corners;
  }
  std::uint64_t kept() const { return m_kept; }

 private:
  PositionJoin* m_join;
  std::uint64_t m_kept = 0;
  std::vector<std::uint64_t> m_corners;
};

// The vertices' positions, read once more before the file is written, joined: the joined
// vertex count goes first into a world file.
void joinPositions(MeshInput& mesh, HashingSource& source, UpAxis up, PositionJoin& join,
                   std::uint64_t vertices) {
  readAgain(source, [&] {
    mesh.readVertices([&](const Vertex& value) {
      if (join.added() == vertices) {
        throw InputChanged();
      }
      join.add(upright(value, up));
    });
  });
  if (join.added() != vertices) {
    throw InputChanged();
  }
  join.join();
}

// A file of another format into a world file: its counts first, then its vertices and its
// polygons, each read held against the counts and the hash of the first. The vertices' texture
// points and normals go to `carried`, where it keeps any. Returns the number (from 1) of the
// first polygon of fewer than three corners, 0 where there is none.
std::uint64_t writeWorldFrom(MeshInput& mesh, HashingSource& source, MeshWriter& writer,
                             const ConvertOptions& options, const RulesOf& rulesOf,
                             CarriedExtras* carried) {
  const UpAxis up = options.up;
  MeshCounts counts = mesh.count();
  const MeshReadRules rules = rulesOf ? rulesOf(mesh) : MeshReadRules{};
  if (rules.floatsHeldBy) {
    mesh.holdCoordinatesToFloats(*rules.floatsHeldBy);
  }
  const bool carrying = carried != nullptr && carried->keepsAny();
  if (carrying) {
    readAgain(source, [&] { counts = mesh.carry(carried->kept(), counts); });
    carried->expect(counts.vertices, source.knownSize());
  }
  std::optional<PositionJoin> join;
  if (rules.joinRepeatedPoints) {
    join.emplace(counts.vertices, source.knownSize(), PositionJoin::Naming::keptPlace,
                 joinBudget(counts.vertices), std::vector<std::string>{temporaryFolder()});
    joinPositions(mesh, source, up, *join, counts.vertices);
  }
  JoinedVertices joined(join ? &*join : nullptr);
  MeshSummary summary = emptySummary(counts.vertices - (join ? join->joined() : 0));
  // The world file's polygons: a quadrilateral split counts twice.
  const std::uint64_t polygonsWritten =
      counts.polygons + (options.triangles ? counts.quadrilaterals : 0);
  summary.polygons = polygonsWritten;
  summary.whole = true;
  const HeldVertices none(false);
  const HeldLookup lookup(none);
  writer.begin(summary, lookup);
  MeshVertex vertex;
  std::uint64_t read = 0;
  std::uint64_t polygons = 0;
  std::uint64_t faces = 0;
  std::uint64_t firstShort = 0;
  readAgain(source, [&] {
    const auto take = [&](const Vertex& value) {
      if (read == counts.vertices) {
        throw InputChanged();
      }
      vertex.index = read++;
      vertex.value = upright(value, up);
      if (joined.keep(vertex)) {
        writer.vertex(vertex);
      }
    };
    if (carrying) {
      // Carried as the file stands: only a conversion that keeps the input's axes carries.
      mesh.readVerticesWithExtras(take, *carried);
      if (!carried->holdsAll(counts.vertices)) {
        throw InputChanged();
      }
    } else {
      mesh.readVertices(take);
    }
    mesh.readPolygons([&](std::span<const std::uint64_t> corners) {
      polygons +=
          options.triangles && corners.size() == 4 ? 2 : MeshInput::worldPolygons(corners.size());
      ++faces;
      if (corners.size() < 3 && firstShort == 0) {
        firstShort = faces;
      }
      for (const std::uint64_t corner : corners) {
        if (corner >= counts.vertices || polygons > polygonsWritten) {
          throw InputChanged();
        }
      }
      forEachFace(joined.corners(corners), options.triangles,
                  [&](std::span<const std::uint64_t> face) { writer.polygon(face); });
    });
  });
  if (read != counts.vertices || polygons != polygonsWritten ||
      (join && joined.kept() != summary.vertices)) {
    throw InputChanged();
  }
  source.finish();
  writer.finish(summary);
  return firstShort;
}

// Reads a file of `from` into `writer`, by the rules `rulesOf` settles once it is counted; the
// number of its first polygon of fewer than three corners, 0 where there is none.
std::uint64_t readMeshIntoWorld(RereadableSource& input, Format from, MeshWriter& writer,
                                const ConvertOptions& options, const RulesOf& rulesOf,
                                CarriedExtras* carried) {
  HashingSource source(input);
  // Known once the mesh is counted: one more read where its points are joined.
  std::uint64_t reads = meshReads;
  // Each read of the mesh told by its bytes: its readers count no lines, and some have none.
  ProgressSource told(source, [&](std::uint64_t read, std::uint64_t bytes) {
    if (options.progress) {
      const std::uint64_t passes = std::max<std::uint64_t>(reads, read);
      options.progress({read, passes, bytes, input.knownSize().value_or(0), false});
    }
  });
  const std::unique_ptr<MeshInput> mesh = rowOf(from).openReader(told);
  return writeWorldFrom(
      *mesh, source, writer, options,
      [&](const MeshInput& counted) {
        const MeshReadRules rules = rulesOf ? rulesOf(counted) : MeshReadRules{};
        const bool carrying = carried != nullptr && carried->keepsAny();
        reads = meshReads + (rules.joinRepeatedPoints ? 1u : 0u) +
                (carrying ? std::uint64_t{rowOf(from).carryReads} : 0u);
        return rules;
      },
      carried);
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

int passesOf(Format from, Format to, const ConvertOptions& options, bool rewritableOutput) {
  if (from != Format::world) {
    // At most: one more where the copies of a point are joined, or those that carrying takes
    // (never both).
    return meshReads + std::max(1, static_cast<int>(rowOf(from).carryReads));
  }
  if (isWorldFile(to) && !options.triangles) {
    return 1;
  }
  return readingFor(rowOf(to).needsOf(options), rewritableOutput).reads;
}

void writeWorldMesh(RereadableSource& input, MeshWriter& writer, bool rewritableOutput,
                    const ConvertOptions& options, const CarriedExtras* carried,
                    std::optional<std::uint64_t> firstShortPolygon) {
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
    if (const std::string warning =
            shortPolygonWarning(summary, *needs.leavesOutShortPolygons, firstShortPolygon);
        !warning.empty()) {
      options.warn(warning);
    }
  }
  writer.finish(summary);
}

namespace {

// Hands on the bytes of a source read once, and each byte read to `copy` too.
class CopyingSource final : public RereadableSource {
 public:
  CopyingSource(RereadableSource& source, ByteSink& copy) : m_source(source), m_copy(copy) {}
  std::size_t read(std::span<char> bytes) override {
    const std::size_t got = m_source.read(bytes);
    m_copy.write(bytes.first(got));
    return got;
  }
  void rewind() override { m_source.rewind(); }
  bool canRewind() const override { return false; }
  std::optional<std::uint64_t> knownSize() const override { return m_source.knownSize(); }
  void wakeReadsOn(int fd) override { m_source.wakeReadsOn(fd); }

 private:
  RereadableSource& m_source;
  ByteSink& m_copy;
};

// A world file into a world file: as it stands, its bytes copied as the reader, which reads
// to the end of the file, judges them; with --triangles, every polygon of four corners or more
// as its fan.
void writeWorldFromWorld(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  if (options.triangles) {
    const std::unique_ptr<MeshWriter> writer = makeWorldWriter(out);
    TriangleSplit split(*writer);
    writeWorldMesh(input, split, out.canRewrite(), options);
    return;
  }
  if (const std::optional<std::uint64_t> size = input.knownSize()) {
    out.expectAtLeast(*size);
  }
  CopyingSource copying(input, out);
  const HeldVertices none(false);
  WorldRead(WriterNeeds{}, Reading::VertexLines::whole, nullptr, nullptr)
      .run(copying, nullptr, HeldLookup(none), progressOf(options, 1, 1));
}

// A world file into `to`, with the texture points and normals of the mesh it was made from
// where `carried` keeps them; commits nothing.
void writeFromWorld(RereadableSource& input, Format to, ByteSink& out,
                    const ConvertOptions& options, const CarriedExtras* carried,
                    std::optional<std::uint64_t> firstShortPolygon = std::nullopt) {
  const std::unique_ptr<MeshWriter> writer = rowOf(to).makeWriter(out, options);
  std::optional<TexturesByVertex> byVertex;
  MeshWriter* target = writer.get();
  if (carried != nullptr && carried->kept().texture && writer->needs().texturesApart) {
    target = &byVertex.emplace(*writer);
  }
  if (options.triangles) {
    TriangleSplit split(*target);
    writeWorldMesh(input, split, out.canRewrite(), options, carried, firstShortPolygon);
  } else {
    writeWorldMesh(input, *target, out.canRewrite(), options, carried, firstShortPolygon);
  }
}

// What a conversion into `to` leaves out of what the input holds, in a sentence; empty when it
// leaves nothing out. `byVertex` is what the reader gives a vertex at a time.
std::string leftOutWarning(bool attributes, const VertexExtras& held, const VertexExtras& byVertex,
                           const VertexExtras& kept, Format to) {
  const FormatRow& row = rowOf(to);
  const auto naming = [](bool texture, bool normals) -> std::string {
    return texture && normals ? "texture coordinates and normals"
           : texture          ? "texture coordinates"
                              : "normals";
  };
  // A reader that cannot tell which it holds has both named.
  const bool unnamed = !held.texture && !held.normals;
  const bool texture = attributes && (unnamed || held.texture) && !kept.texture;
  const bool normals = attributes && (unnamed || held.normals) && !kept.normals;
  const std::string never = " (materials and images are never carried)";
  const bool outputHoldsNone =
      (!texture || row.uv.takes != Takes::yes) && (!normals || row.normals.takes != Takes::yes);
  if (!texture && !normals) {
    return {};
  }
  if (outputHoldsNone) {
    const std::string holder = isWorldFile(to) ? "a world file" : std::string(row.shown);
    return "its " + naming(texture, normals) + " are not carried: " + holder + " holds " +
           (texture && normals ? "neither" : "none") + never;
  }
  // The output takes them, but the file does not give them a vertex at a time.
  const bool looseTexture = texture && !byVertex.texture;
  const bool looseNormals = normals && !byVertex.normals;
  return "its " + naming(looseTexture, looseNormals) +
         " are not carried: the file does not give each vertex its own" + never;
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
  ConvertOptions writing = options;
  const std::uint64_t firstShort = readMeshIntoWorld(
      input, from, *writer, reading,
      [&](const MeshInput& mesh) {
        attributes = mesh.carriesVertexAttributes();
        held = mesh.attributesHeld();
        byVertex = mesh.extrasByVertex();
        carried.keep({byVertex.texture && row.uv.takes == Takes::yes,
                      byVertex.normals && row.normals.takes == Takes::yes},
                     mesh.texturesFromTop());
        writing.uv = carried.kept().texture;
        writing.normals = options.normals || carried.kept().normals;
        writing.normalsCarried = carried.kept().normals;
        // Copies of a point that the output no longer tells apart are one vertex; a value the
        // output cannot hold is refused at its place in the input.
        return MeshReadRules{mesh.repeatsPointsForAttributes() && !carried.keepsAny(),
                             row.needsOf(writing).floatsHeldBy};
      },
      &carried);
  if (const std::string warning = leftOutWarning(attributes, held, byVertex, carried.kept(), to);
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  SpillSource source(world);
  // A polygon left out is named by its number in the input: no line of the world file between
  // is the input's.
  writeFromWorld(source, to, out, writing, &carried, firstShort);
  out.commit();
}

void convert(RereadableSource& input, Format from, Format to, ByteSink& out,
             const ConvertOptions& options) {
  if (from == Format::world && isWorldFile(to)) {
    writeWorldFromWorld(input, out, options);
  } else if (from == Format::world) {
    writeFromWorld(input, to, out, options, nullptr);
  } else if (isWorldFile(to)) {
    const std::unique_ptr<MeshWriter> writer = makeWorldWriter(out);
    std::string warning;
    // A world file tells no texture point or normal apart: a point is one vertex.
    readMeshIntoWorld(
        input, from, *writer, options,
        [&](const MeshInput& mesh) {
          warning = leftOutWarning(mesh.carriesVertexAttributes(), mesh.attributesHeld(),
                                   mesh.extrasByVertex(), {}, to);
          return MeshReadRules{mesh.repeatsPointsForAttributes(), {}};
        },
        nullptr);
    if (!warning.empty() && options.warn) {
      options.warn(warning);
    }
  } else {
    convertThroughWorldFile(input, from, to, out, options);
    return;
  }
  out.commit();
}

void readIntoWorld(RereadableSource& input, Format from, MeshWriter& writer,
                   const ConvertOptions& options,
                   const std::function<void(const MeshInput&)>& counted, CarriedExtras* carried) {
  readMeshIntoWorld(
      input, from, writer, options,
      [&](const MeshInput& mesh) {
        if (counted) {
          counted(mesh);
        }
        return MeshReadRules{};
      },
      carried);
}

}  // namespace orbiform::formats
