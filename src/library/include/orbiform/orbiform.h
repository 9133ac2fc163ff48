#pragma once

// liborbiform: the sphere meshes and files of the orbiform program, and the check of the wld
// program, from code. Every call is independent: there is no global state, and separate
// calls may run on separate threads at once.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#define ORBIFORM_API __attribute__((visibility("default")))

namespace orbiform {

// The library's version, and the SONAME's number (docs/library.md says when each changes).
inline constexpr int versionMajor = 1;
inline constexpr int versionMinor = 1;

enum class Format { world, obj, ply, stl, glb, gltf };
enum class Up { z, y };

// What the program takes: its four answers and its options, named as the options are.
struct Settings {
  double radius = 127;  // the precision value
  double longitude = 30;
  std::optional<double> latitude;  // none: half the lines of longitude, as the prompt offers
  double type = 1;  // the output type: 1 whole numbers, 2 float, 3 double, 4 long double
  // None: by the file's name, as the program tells it (the world file for a descriptor).
  std::optional<Format> format;
  bool triangles = false;  // each band's polygon as two triangles
  bool uv = false;         // texture points (OBJ, PLY, glTF)
  bool normals = false;    // unit normals (OBJ, PLY, glTF)
  bool binary = false;     // binary PLY
  Up up = Up::z;           // OBJ, PLY and STL; glTF is always Y up
  // The part of the sphere made and where it stands, in the degrees of the texture map
  // (latitude from -90 in the south; longitude 0 on -Y, 90 east on +X, +-180 on +Y); none: the
  // whole sphere, at the origin.
  std::optional<std::array<double, 2>> zone;    // south, north latitude
  std::optional<std::array<double, 2>> sector;  // west, east longitude
  std::optional<std::array<double, 3>> scale;   // factors along x, y, z, after the sphere is made
  std::optional<std::array<double, 3>> centre;  // added after the scale
  bool closed = false;                          // every cut filled by flat faces to the axis
  // A PNG or JPEG map for the texture points (implies uv): held in a glTF, named by an OBJ's
  // .mtl saved beside it and by PLY's TextureFile comment.
  std::optional<std::string> image;
};

// Settings the program refuses: what() is the program's reason, word for word.
class ORBIFORM_API SettingsError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A file that could not be written or read: what() is the program's message.
class ORBIFORM_API IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is not what its format says (check): what() says where and why.
class ORBIFORM_API MalformedFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The caller's stop callback asked to stop; nothing was saved.
class ORBIFORM_API Stopped : public std::runtime_error {
 public:
  Stopped() : std::runtime_error("stopped") {}
};

// Polled at least every 10 ms while a call works; returning true ends the call with Stopped.
// The library installs no signal handler: a caller that wants Ctrl-C to stop a call asks here.
using StopCallback = std::function<bool()>;

// The reason the program would refuse these settings, or none. For a file by name, the name
// is judged with them (its extension against the format and the options).
ORBIFORM_API std::optional<std::string> validate(const Settings& settings,
                                                 const std::string& path = {});

// What the file of these settings holds, by arithmetic alone: its vertices and polygons as its
// format counts them (repeated vertices where a format repeats them, triangles in STL and
// glTF), and its size in bytes where that is known before it is made. Throws SettingsError.
struct Counts {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;
  std::uint64_t triangles = 0;  // the polygons as triangles: a quadrilateral counts as two
  std::optional<std::uint64_t> bytes;
};
ORBIFORM_API Counts counts(const Settings& settings, const std::string& path = {});

// One vertex of the mesh, in the order of the file, in the file's axes (settings.up). The
// normal and texture point are filled where the settings ask for them.
struct StreamVertex {
  std::uint64_t index = 0;
  std::array<double, 3> position{};
  std::array<double, 3> normal{};
  std::array<double, 2> uv{};
};

// Takes the mesh as the passes make it: every vertex, then every polygon, counter-clockwise
// seen from outside, its corners numbered from 0. With uv, a vertex is repeated where its
// texture points differ (each pole once a cell, the seam twice), as PLY and glTF hold them.
class ORBIFORM_API MeshSink {
 public:
  virtual ~MeshSink() = default;
  virtual void vertex(const StreamVertex& vertex) = 0;
  virtual void polygon(std::span<const std::uint64_t> corners) = 0;
};

// Hands the mesh of these settings to `sink` in constant memory. Throws SettingsError, Stopped,
// and whatever the sink throws.
ORBIFORM_API void stream(const Settings& settings, MeshSink& sink, const StopCallback& stop = {});

// Where fill() puts the whole mesh: the caller's arrays, each row at the number of its vertex
// or polygon. An array left null is not filled; each of the others must have exactly the
// mesh's rows (counts() of the settings with Format::ply gives its vertices, polygons and
// triangles).
struct MeshArrays {
  std::uint64_t vertices = 0;   // the rows of each vertex array
  double* positions = nullptr;  // x, y, z
  double* normals = nullptr;    // x, y, z, with settings.normals
  double* uv = nullptr;         // u, v, with settings.uv
  // The polygons' corners: std::int64_t where wideIndices, else std::int32_t (for meshes of up
  // to 2^31 vertices).
  bool wideIndices = false;
  // Rows of 3, every polygon as triangles: a quadrilateral as the fan from its first corner.
  std::uint64_t triangles = 0;
  void* triangleCorners = nullptr;
  // Rows of 4, the bands' quadrilaterals (none with settings.triangles): the triangles less
  // the polygons.
  std::uint64_t quadrilaterals = 0;
  void* quadrilateralCorners = nullptr;
  // Rows of 3, every other polygon: the polygons less the quadrilaterals.
  std::uint64_t others = 0;
  void* otherCorners = nullptr;
};

// The mesh that stream() hands over, value for value and in its order, into the arrays at
// once: made on as many threads as the process may use (the calling thread alone on one
// CPU), each stretch of it written straight to its rows. The stop callback is asked on the
// calling thread alone. Throws SettingsError, Stopped, and std::invalid_argument (before
// anything is written) for arrays that are not the mesh's.
ORBIFORM_API void fill(const Settings& settings, const MeshArrays& arrays,
                       const StopCallback& stop = {});

// Writes the file the program writes for these settings, byte for byte: a file by name is
// made beside it and renamed into place once whole (a device or FIFO is written in place),
// so a call that fails or stops leaves an earlier file as it was. Throws SettingsError,
// IoError, Stopped.
ORBIFORM_API void write(const Settings& settings, const std::string& path,
                        const StopCallback& stop = {});
// Into an open descriptor, in order, from where it stands, as the program writes into
// /dev/fd/N: nothing is replaced or cut (a caller that wants a fresh file truncates it first),
// and the descriptor stays open.
ORBIFORM_API void write(const Settings& settings, int fd, const StopCallback& stop = {});

// How far a check has come: pass `pass` of `passes` (as many as known so far), `done` of
// `total` lines or records (total 0 while not yet known).
struct CheckProgress {
  std::uint64_t pass = 0;
  std::uint64_t passes = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
using CheckProgressCallback = std::function<void(const CheckProgress&)>;

// How a check judges, as wld check's options.
struct CheckOptions {
  bool open = false;  // --open: open edges are no fault, their boundary loops counted
};

// Judges the mesh in a file (a world file, or OBJ, PLY, STL, glb or .gltf by its name) as wld check
// does, and returns its report as wld check --json prints it. Throws IoError for a file that
// cannot be read, MalformedFile for one that is not what its format says, Stopped.
ORBIFORM_API std::string check(const std::string& path, const CheckProgressCallback& progress = {},
                               const StopCallback& stop = {}, const CheckOptions& judging = {});

}  // namespace orbiform
