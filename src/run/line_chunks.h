#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "mesh/line_ranges.h"
#include "mesh/sphere_settings.h"
#include "system/worker_thread.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

// How large a chunk of lines is: its buffer's bytes and, unless 0, at most this many lines
// (tests ask for more than a buffer takes, so that the run's thread finishes the chunk).
struct LineChunkShape {
  static constexpr std::size_t defaultBytes = std::size_t{1} << 19;

  std::size_t bytes = defaultBytes;
  std::uint64_t lines = 0;
};

// The lines of both passes made ahead on worker threads, one chunk of consecutive lines at a
// time, into a fixed ring of buffers (two more than the workers) that the run's thread hands
// to the writer strictly in order: the file is byte for byte the one a single thread makes.
// A chunk holds as many lines as its buffer surely takes, whatever rings they belong to; a
// chunk whose lines run longer than that is finished by the run's thread.
//
// Memory is fixed: (workers + 2) x the chunk's bytes, whatever the mesh.
class LineChunks {
 public:
  // More workers than this gain nothing: the writes are the limit by then.
  static constexpr unsigned maxWorkers = 4;

  // The workers for a process that may use this many CPUs: none for one (the passes then run
  // on the run's thread alone, as they always have).
  static unsigned workersFor(unsigned usableCpus);

  enum class Pass { vertices, polygons };
  struct Written {
    Pass pass;
    std::uint64_t lines;
  };

  // settings must pass linesCanBeRanged. Starts up to `workers` threads; workers() says how
  // many could start.
  LineChunks(const SphereSettings& settings, unsigned workers, LineChunkShape shape = {});
  // Stops the workers (each ends the chunk it is making) and waits for them.
  ~LineChunks();
  LineChunks(const LineChunks&) = delete;
  LineChunks& operator=(const LineChunks&) = delete;

  unsigned workers() const { return static_cast<unsigned>(m_threads.size()); }
  std::uint64_t vertexLinesPerChunk() const { return m_vertexChunkLines; }
  std::uint64_t polygonLinesPerChunk() const { return m_polygonChunkLines; }

  // Waits for the next chunk in file order, hands its lines to the writer and frees its buffer
  // for a later chunk. Only after the last chunk of the vertex pass may the caller write the
  // polygon count line. With no workers, makes the chunk itself.
  Written writeNext(WorldFileWriter& writer);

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
    std::uint64_t readyChunk = noChunk;
  };
  static constexpr std::uint64_t noChunk = ~std::uint64_t{0};

  Range rangeOf(std::uint64_t chunk) const;
  // Makes as many lines of the chunk as its slot's buffer takes.
  void make(std::uint64_t chunk, Slot& slot, WorldFileLines& lines) const;
  void work();

  SphereSettings m_settings;
  MeridianAngles m_angles;
  std::size_t m_chunkBytes;
  std::uint64_t m_vertexLines;
  std::uint64_t m_polygonLines;
  std::uint64_t m_vertexChunkLines;
  std::uint64_t m_polygonChunkLines;
  std::uint64_t m_vertexChunks;
  std::uint64_t m_chunkCount;
  std::vector<Slot> m_slots;

  std::mutex m_mutex;
  std::condition_variable m_chunkReady;  // the run's thread waits for its next chunk
  std::condition_variable m_slotFreed;   // the workers wait for a buffer
  std::uint64_t m_nextToMake = 0;
  std::uint64_t m_nextToWrite = 0;
  bool m_stopping = false;
  std::exception_ptr m_failure;

  // The run's thread's own lines, for what a chunk's buffer did not take.
  WorldFileLines m_ownLines;
  std::vector<std::unique_ptr<WorkerThread>> m_threads;
};

}  // namespace orbiform
