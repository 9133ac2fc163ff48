#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "mesh/line_ranges.h"
#include "mesh/sphere_settings.h"
#include "system/worker_thread.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

// How large a chunk of lines is: its buffer's bytes and, unless 0, at most this many lines
// (tests ask for more than a buffer takes, so that the writing thread finishes the chunk).
struct LineChunkShape {
  // Each chunk costs the threads a wake-up or three: at 1 MiB 2 CPUs and all of them spend
  // about a tenth less time than at 512 KiB, and 2 MiB gains no more.
  static constexpr std::size_t defaultBytes = std::size_t{1} << 20;

  std::size_t bytes = defaultBytes;
  std::uint64_t lines = 0;
};

enum class ChunkPass { vertices, polygons };

// The lines a chunk holds in each pass.
struct LinesPerChunk {
  std::uint64_t vertices;
  std::uint64_t polygons;
};

// One thread's maker of a file's lines, for LineChunks.
class ChunkLineMaker {
 public:
  virtual ~ChunkLineMaker() = default;
  struct Made {
    std::uint64_t lines;
    char* end;
  };
  // The pass's opening lines where `opening`, then lines first ... end - 1 of the pass at out,
  // for as long as room for the longest line of the pass is left before limit.
  virtual Made make(ChunkPass pass, std::uint64_t first, std::uint64_t end, bool opening, char* out,
                    char* limit) = 0;
};

// A file whose two passes of lines LineChunks makes ahead: vertex lines, then the polygon
// pass's, of which the first leadLines (lines between the vertices and the polygons) count
// as no polygon.
class ChunkedFile {
 public:
  virtual ~ChunkedFile() = default;
  virtual std::unique_ptr<ChunkLineMaker> maker() const = 0;
  virtual std::uint64_t vertexLines() const = 0;
  virtual std::uint64_t polygonPassLines() const = 0;
  virtual std::uint64_t leadLines() const { return 0; }
  // The vertex pass's points whose lines all stand within its first `lines` lines: as many,
  // but where a point is written once for each texture point it carries.
  virtual std::uint64_t pointsWithin(std::uint64_t lines) const { return lines; }
  // The longest line, an opening line included: a chunk's buffer takes three.
  virtual std::size_t longestLine() const = 0;
  virtual LinesPerChunk linesPerChunk(std::size_t chunkBytes, std::uint64_t lines) const = 0;
  virtual bool writesInPlace() const = 0;
  // Into the file, in order, from one thread at a time.
  virtual void write(std::span<const char> bytes) = 0;
  // Lines first ... end - 1 of the pass straight into the file, then all it holds back.
  virtual void writeLines(ChunkPass pass, std::uint64_t first, std::uint64_t end) = 0;
  // A chunk's lines first ... end - 1 of the pass are in the file, the first `made` of them
  // from its buffer (write) and the rest by writeLines; on the thread that wrote them.
  virtual void chunkWritten(ChunkPass /*pass*/, std::uint64_t /*first*/, std::uint64_t /*made*/,
                            std::uint64_t /*end*/) {}
};

// The whole file made ahead on worker threads, one chunk of consecutive lines at a time, into
// a fixed ring of buffers (two more than the workers) that a writing thread of its own hands
// to the file strictly in order, straight from the buffers: the file is byte for byte the one
// a single thread makes. A chunk holds as many lines as its buffer surely takes, whatever
// rings they belong to; the first chunk of each pass starts with the pass's count line. A
// chunk whose lines run longer than that is finished by the thread that writes it.
//
// The run's thread meanwhile walks the passes for the screen, a chunk at a time, each once it
// has been made (showNext), then waits for the file (finish). Errors of the file are raised
// on the run's thread by the next call. A sink that must be written from the run's thread
// (one that writes in place, where an interrupt breaks off a write that waits for a slow
// reader) gets each chunk from showNext itself, and no writing thread is started.
//
// Memory is fixed: (workers + 2) x the chunk's bytes, whatever the mesh.
//
// Aligned to the cache's lines, so that no line of it is shared with the run's thread's own
// variables beside it, which change at every point.
class alignas(64) LineChunks {
 public:
  // More workers than this gain nothing: the writes are the limit by then.
  static constexpr unsigned maxWorkers = 4;

  // The workers for a process that may use this many CPUs: none for one (the passes then run
  // on the run's thread alone, as they always have).
  static unsigned workersFor(unsigned usableCpus);

  using Pass = ChunkPass;
  struct Chunk {
    Pass pass;
    std::uint64_t lines;          // the vertex pass's points whose lines it ends, or its polygons
    std::uint64_t leadLines = 0;  // of the polygon pass's lines before its polygons
  };
  using LinesPerChunk = orbiform::LinesPerChunk;

  // What a world-file vertex line of these settings takes at most, give or take, with room
  // for a fraction in every number (as other formats write whole values too).
  static std::size_t vertexLineBound(const SphereSettings& settings);
  // The lines a buffer of chunkBytes surely takes, or `lines` where not 0, when each line is
  // at most about `bound` long and a line is started only with room for the longest.
  static std::uint64_t chunkLines(std::size_t chunkBytes, std::size_t longest, std::size_t bound,
                                  std::uint64_t lines);

  // The world file's.
  static LinesPerChunk linesPerChunk(const SphereSettings& settings, LineChunkShape shape);

  // Who hands the chunks to the writer: a writing thread of its own, or the run's thread in
  // showNext.
  enum class Writes { onOwnThread, onRunThread };

  // settings must pass linesCanBeRanged, and nothing may have been written to the writer but
  // the expected size. Starts up to `workers` threads and the writing thread, which alone uses
  // the writer until finish() returns; started() says whether they could.
  LineChunks(const SphereSettings& settings, WorldFileWriter& writer, unsigned workers,
             LineChunkShape shape = {}, Writes writes = Writes::onOwnThread);
  // Any file's lines; the file outlives this object and nothing of it may be written yet but
  // what goes before the passes.
  LineChunks(ChunkedFile& file, unsigned workers, LineChunkShape shape = {},
             Writes writes = Writes::onOwnThread);
  // Stops every thread (each ends the chunk it is on) and waits for them.
  ~LineChunks();
  LineChunks(const LineChunks&) = delete;
  LineChunks& operator=(const LineChunks&) = delete;

  bool started() const {
    return (m_writing != nullptr || m_writes == Writes::onRunThread) && !m_workers.empty();
  }

  // Waits until the next chunk in file order has been made (and, on the run's thread, writes
  // it).
  Chunk showNext();
  // Whether showNext has shown every chunk.
  bool shownAll() const { return m_nextToShow == m_chunkCount; }
  // Waits until every chunk is in the file; then the writer is the caller's again.
  void finish();

 private:
  struct Range {
    Pass pass;
    std::uint64_t first;
    std::uint64_t end;
  };
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::uint64_t linesMade = 0;
    std::uint64_t madeUpTo = 0;  // the last chunk made in it, plus one
  };

  LineChunks(std::unique_ptr<ChunkedFile> ownFile, ChunkedFile* file, unsigned workers,
             LineChunkShape shape, Writes writes);
  Range rangeOf(std::uint64_t chunk) const;
  // Makes the chunk's opening lines, if it has any, and as many lines as its buffer takes.
  void make(std::uint64_t chunk, Slot& slot, ChunkLineMaker& lines) const;
  void work();
  void writeInOrder();
  // The chunk's buffer into the writer, and the lines it could not hold after it.
  void write(std::uint64_t chunk, const Slot& slot);
  void stop();
  // Raises the writing thread's error, or Interrupted where it stopped for one; m_mutex held.
  void rethrowFailure() const;

  std::unique_ptr<ChunkedFile> m_ownFile;  // the world file's, where given a writer
  ChunkedFile& m_file;
  std::size_t m_chunkBytes;
  std::uint64_t m_vertexLines;
  std::uint64_t m_polygonLines;
  LinesPerChunk m_perChunk;
  std::uint64_t m_vertexChunks;
  std::uint64_t m_chunkCount;
  Writes m_writes;
  std::vector<Slot> m_slots;

  std::mutex m_mutex;
  std::condition_variable m_made;     // the writing thread and the run's thread wait for a chunk
  std::condition_variable m_freed;    // the workers wait for a buffer
  std::condition_variable m_written;  // the run's thread waits for the end of the file
  std::uint64_t m_nextToMake = 0;
  std::uint64_t m_nextToWrite = 0;
  std::uint64_t m_nextToShow = 0;  // the run's thread's own
  bool m_stopping = false;
  bool m_interrupted = false;  // the writing thread stopped for an interrupt
  std::exception_ptr m_failure;

  std::vector<std::unique_ptr<WorkerThread>> m_workers;
  std::unique_ptr<WorkerThread> m_writing;
};

}  // namespace orbiform
