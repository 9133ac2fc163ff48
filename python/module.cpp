// The orbiform module: liborbiform's calls for Python, the mesh straight into NumPy arrays.
#include <Python.h>
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orbiform/orbiform.h"

namespace py = pybind11;

namespace {

orbiform::Format formatNamed(const std::string& name) {
  const std::pair<const char*, orbiform::Format> names[] = {
      {"wld", orbiform::Format::world}, {"obj", orbiform::Format::obj},
      {"ply", orbiform::Format::ply},   {"stl", orbiform::Format::stl},
      {"glb", orbiform::Format::glb},   {"gltf", orbiform::Format::gltf}};
  for (const auto& [word, format] : names) {
    if (name == word) {
      return format;
    }
  }
  throw py::value_error("format takes wld, obj, ply, stl, glb or gltf, not '" + name + "'");
}

orbiform::Up upNamed(const std::string& name) {
  if (name != "y" && name != "z") {
    throw py::value_error("up takes 'y' or 'z', not '" + name + "'");
  }
  return name == "y" ? orbiform::Up::y : orbiform::Up::z;
}

std::string pathOf(const py::handle& target) {
  return py::str(py::module_::import("os").attr("fspath")(target));
}

// A zone as (south, north), or "north" or "south" for a half.
std::array<double, 2> zoneOf(const py::handle& value) {
  if (py::isinstance<py::str>(value)) {
    const std::string half = value.cast<std::string>();
    if (half != "north" && half != "south") {
      throw py::value_error("zone takes (south, north), 'north' or 'south', not '" + half + "'");
    }
    return half == "north" ? std::array{0.0, 90.0} : std::array{-90.0, 0.0};
  }
  return value.cast<std::array<double, 2>>();
}

// The settings from the four answers and the options named as the program's are; a file's
// options (format, binary) only where `file`.
orbiform::Settings settingsOf(double radius, double longitude, std::optional<double> latitude,
                              double type, const py::kwargs& options, bool file) {
  orbiform::Settings settings;
  settings.radius = radius;
  settings.longitude = longitude;
  settings.latitude = latitude;
  settings.type = type;
  for (const auto& [key, value] : options) {
    const std::string name = py::str(key);
    if (value.is_none() && name != "up") {
      continue;
    }
    if (name == "triangles") {
      settings.triangles = value.cast<bool>();
    } else if (name == "uv") {
      settings.uv = value.cast<bool>();
    } else if (name == "normals") {
      settings.normals = value.cast<bool>();
    } else if (name == "closed") {
      settings.closed = value.cast<bool>();
    } else if (name == "up") {
      settings.up = upNamed(value.cast<std::string>());
    } else if (name == "zone") {
      settings.zone = zoneOf(value);
    } else if (name == "sector") {
      settings.sector = value.cast<std::array<double, 2>>();
    } else if (name == "scale") {
      settings.scale = value.cast<std::array<double, 3>>();
    } else if (name == "centre") {
      settings.centre = value.cast<std::array<double, 3>>();
    } else if (name == "image") {
      settings.image = pathOf(value);
    } else if (file && name == "format") {
      settings.format = formatNamed(value.cast<std::string>());
    } else if (file && name == "binary") {
      settings.binary = value.cast<bool>();
    } else {
      throw py::type_error("got an unexpected keyword argument '" + name + "'");
    }
  }
  return settings;
}

// Asks Python, from a call that let the GIL go, whether Ctrl-C (or another signal whose
// handler raised) has come; the exception waits in Python's error indicator for the end.
struct SignalCheck {
  bool raised = false;

  orbiform::StopCallback callback() {
    return [this] {
      const py::gil_scoped_acquire gil;
      raised = PyErr_CheckSignals() != 0;
      return raised;
    };
  }
};

// Runs a call without the GIL, Python's signals checked as it goes; a stop they asked for
// comes out as the exception their handler raised.
template <typename Call>
void withoutGil(Call&& call) {
  SignalCheck signals;
  try {
    const py::gil_scoped_release released;
    call(signals.callback());
  } catch (const orbiform::Stopped&) {
    if (signals.raised) {
      throw py::error_already_set();
    }
    throw;
  }
}

// Fills the arrays in place as the stream hands the mesh over. Faces are triangles: a band's
// quadrilateral as the fan from its first corner, the split STL and glTF make.
template <typename IndexType>
class ArraySink final : public orbiform::MeshSink {
 public:
  struct Arrays {
    double* vertices = nullptr;
    double* normals = nullptr;
    double* uv = nullptr;
    IndexType* faces = nullptr;
    IndexType* quads = nullptr;
    IndexType* caps = nullptr;
    std::uint64_t vertexCount = 0;
    std::uint64_t faceCount = 0;
    std::uint64_t quadCount = 0;
    std::uint64_t capCount = 0;
  };

  explicit ArraySink(const Arrays& arrays) : m_arrays(arrays) {}

  void vertex(const orbiform::StreamVertex& vertex) override {
    const std::uint64_t at = vertex.index;
    if (at >= m_arrays.vertexCount) {
      throw std::logic_error("the mesh has more vertices than it was counted to have");
    }
    std::copy(vertex.position.begin(), vertex.position.end(), m_arrays.vertices + 3 * at);
    if (m_arrays.normals != nullptr) {
      std::copy(vertex.normal.begin(), vertex.normal.end(), m_arrays.normals + 3 * at);
    }
    if (m_arrays.uv != nullptr) {
      std::copy(vertex.uv.begin(), vertex.uv.end(), m_arrays.uv + 2 * at);
    }
  }

  void polygon(std::span<const std::uint64_t> corners) override {
    if (corners.size() == 4) {
      put(m_arrays.quads, m_quads, m_arrays.quadCount, corners);
    } else if (m_arrays.caps != nullptr) {
      put(m_arrays.caps, m_caps, m_arrays.capCount, corners);
    }
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      const std::uint64_t triangle[3] = {corners[0], corners[i], corners[i + 1]};
      put(m_arrays.faces, m_faces, m_arrays.faceCount, triangle);
    }
  }

  bool whole() const {
    return m_faces == m_arrays.faceCount && m_quads == m_arrays.quadCount &&
           m_caps == m_arrays.capCount;
  }

 private:
  static void put(IndexType* to, std::uint64_t& used, std::uint64_t count,
                  std::span<const std::uint64_t> corners) {
    if (to == nullptr || used >= count) {
      throw std::logic_error("the mesh has more polygons than it was counted to have");
    }
    IndexType* row = to + corners.size() * used++;
    for (const std::uint64_t corner : corners) {
      *row++ = static_cast<IndexType>(corner);
    }
  }

  Arrays m_arrays;
  std::uint64_t m_faces = 0;
  std::uint64_t m_quads = 0;
  std::uint64_t m_caps = 0;
};

// Memory the system has just handed over costs most at its first touch, one page after the
// other: the arrays' pages are touched first on as many threads as there are CPUs to spare,
// so that the stream then writes into memory that is ready.
void touchPages(std::initializer_list<std::pair<void*, std::size_t>> arrays) {
  constexpr std::size_t worthThreads = std::size_t{64} << 20;
  std::size_t total = 0;
  for (const auto& [at, bytes] : arrays) {
    total += at != nullptr ? bytes : 0;
  }
  const unsigned threads = std::min(std::thread::hardware_concurrency(), 16u);
  if (total < worthThreads || threads < 2) {
    return;
  }
  std::vector<std::thread> touching;
  for (unsigned part = 0; part < threads; ++part) {
    touching.emplace_back([&arrays, part, threads] {
      for (const auto& [at, bytes] : arrays) {
        if (at == nullptr) {
          continue;
        }
        const std::size_t from = bytes * part / threads;
        const std::size_t to = bytes * (part + 1) / threads;
        std::memset(static_cast<char*>(at) + from, 0, to - from);
      }
    });
  }
  for (std::thread& thread : touching) {
    thread.join();
  }
}

template <typename Number>
py::array_t<Number> table(std::uint64_t rows, std::size_t columns) {
  return py::array_t<Number>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

template <typename IndexType>
py::dict makeMesh(const orbiform::Settings& settings, const orbiform::Counts& counts) {
  // Every polygon a triangle or a quadrilateral, which counts as two triangles.
  const std::uint64_t vertices = counts.vertices;
  const std::uint64_t polygons = counts.polygons;
  const std::uint64_t quadrilaterals = counts.triangles - counts.polygons;
  const std::uint64_t caps = polygons - quadrilaterals;
  py::dict mesh;
  typename ArraySink<IndexType>::Arrays arrays;
  arrays.vertexCount = vertices;
  auto vertexArray = table<double>(vertices, 3);
  arrays.vertices = vertexArray.mutable_data();
  mesh["vertices"] = vertexArray;
  mesh["normals"] = py::none();
  mesh["uv"] = py::none();
  mesh["quads"] = py::none();
  mesh["caps"] = py::none();
  if (settings.normals) {
    auto normals = table<double>(vertices, 3);
    arrays.normals = normals.mutable_data();
    mesh["normals"] = normals;
  }
  if (settings.uv) {
    auto uv = table<double>(vertices, 2);
    arrays.uv = uv.mutable_data();
    mesh["uv"] = uv;
  }
  if (settings.triangles) {
    arrays.faceCount = polygons;
  } else {
    arrays.quadCount = quadrilaterals;
    arrays.capCount = caps;
    arrays.faceCount = counts.triangles;
    auto quads = table<IndexType>(arrays.quadCount, 4);
    auto capArray = table<IndexType>(caps, 3);
    arrays.quads = quads.mutable_data();
    arrays.caps = capArray.mutable_data();
    mesh["quads"] = quads;
    mesh["caps"] = capArray;
  }
  auto faces = table<IndexType>(arrays.faceCount, 3);
  arrays.faces = faces.mutable_data();
  mesh["faces"] = faces;

  ArraySink<IndexType> sink(arrays);
  withoutGil([&](const orbiform::StopCallback& stop) {
    touchPages({{arrays.vertices, 3 * vertices * sizeof(double)},
                {arrays.normals, arrays.normals != nullptr ? 3 * vertices * sizeof(double) : 0},
                {arrays.uv, arrays.uv != nullptr ? 2 * vertices * sizeof(double) : 0},
                {arrays.faces, 3 * arrays.faceCount * sizeof(IndexType)},
                {arrays.quads, 4 * arrays.quadCount * sizeof(IndexType)},
                {arrays.caps, 3 * arrays.capCount * sizeof(IndexType)}});
    orbiform::stream(settings, sink, stop);
  });
  if (!sink.whole()) {
    throw std::logic_error("the mesh has fewer polygons than it was counted to have");
  }
  return mesh;
}

py::dict sphere(double radius, double longitude, std::optional<double> latitude, double type,
                const py::kwargs& options) {
  const orbiform::Settings settings = settingsOf(radius, longitude, latitude, type, options, false);
  // Counted as PLY holds the mesh: its repeated vertices and its polygons.
  orbiform::Settings asPly = settings;
  asPly.format = orbiform::Format::ply;
  const orbiform::Counts counts = orbiform::counts(asPly);
  if (counts.vertices <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return makeMesh<std::int32_t>(settings, counts);
  }
  return makeMesh<std::int64_t>(settings, counts);
}

void writeFile(const py::object& target, double radius, double longitude,
               std::optional<double> latitude, double type, const py::kwargs& options) {
  const orbiform::Settings settings = settingsOf(radius, longitude, latitude, type, options, true);
  if (py::isinstance<py::int_>(target)) {
    const int fd = target.cast<int>();
    withoutGil([&](const orbiform::StopCallback& stop) { orbiform::write(settings, fd, stop); });
    return;
  }
  const std::string path = pathOf(target);
  withoutGil([&](const orbiform::StopCallback& stop) { orbiform::write(settings, path, stop); });
}

py::dict countFile(const py::object& target, double radius, double longitude,
                   std::optional<double> latitude, double type, const py::kwargs& options) {
  const orbiform::Settings settings = settingsOf(radius, longitude, latitude, type, options, true);
  const orbiform::Counts counts =
      orbiform::counts(settings, target.is_none() ? std::string() : pathOf(target));
  py::dict out;
  out["vertices"] = counts.vertices;
  out["polygons"] = counts.polygons;
  out["triangles"] = counts.triangles;
  out["bytes"] = counts.bytes ? py::cast(*counts.bytes) : py::none();
  return out;
}

std::string checkFile(const py::object& target, const std::optional<py::function>& progress) {
  const std::string path = pathOf(target);
  std::string report;
  withoutGil([&](const orbiform::StopCallback& stop) {
    orbiform::CheckProgressCallback shown;
    if (progress) {
      shown = [&progress](const orbiform::CheckProgress& at) {
        const py::gil_scoped_acquire gil;
        (*progress)(at.pass, at.passes, at.done, at.total);
      };
    }
    report = orbiform::check(path, shown, stop);
  });
  return report;
}

}  // namespace

PYBIND11_MODULE(_orbiform, module) {
  module.doc() = "The sphere meshes and files of orbiform, and wld check, from Python.";
  py::register_exception<orbiform::SettingsError>(module, "SettingsError", PyExc_ValueError);
  py::register_exception<orbiform::MalformedFile>(module, "MalformedFile", PyExc_ValueError);
  py::register_exception<orbiform::IoError>(module, "IoError", PyExc_OSError);

  module.def("sphere", &sphere, py::arg("radius") = 127.0, py::arg("longitude") = 30.0,
             py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("write", &writeFile, py::arg("path"), py::arg("radius") = 127.0,
             py::arg("longitude") = 30.0, py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("counts", &countFile, py::arg("path") = py::none(), py::arg("radius") = 127.0,
             py::arg("longitude") = 30.0, py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("check", &checkFile, py::arg("path"), py::arg("progress") = py::none());
}
