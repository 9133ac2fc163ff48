// The orbiform module: liborbiform's calls for Python, the mesh straight into NumPy arrays.
#include <Python.h>
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "orbiform/orbiform.h"

namespace py = pybind11;

namespace {

// Matches the whole word, case included, so "OBJ" is refused like any unknown name, with a
// ValueError that lists the accepted words.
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

// The check comes first so that the choice below may take whatever is not "y" to be "z".
orbiform::Up upNamed(const std::string& name) {
  if (name != "y" && name != "z") {
    throw py::value_error("up takes 'y' or 'z', not '" + name + "'");
  }
  return name == "y" ? orbiform::Up::y : orbiform::Up::z;
}

// os.fspath refuses what is not a path, so a stray number raises TypeError instead of becoming a
// file name. This calls into Python, so it has to run before the GIL is released.
std::string pathOf(const py::handle& target) {
  return py::str(py::module_::import("os").attr("fspath")(target));
}

// A zone as (south, north), or "north" or "south" for a half.
std::array<double, 2> zoneOf(const py::handle& value) {
  // The words are told apart before the pair is tried: "north" gives (0, 90) and "south" (-90, 0).
  // Anything else must cast to exactly two numbers, or the cast throws.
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
  // Starts from the library's defaults; an option that is not given leaves its default in place.
  orbiform::Settings settings;
  settings.radius = radius;
  settings.longitude = longitude;
  settings.latitude = latitude;
  settings.type = type;
  for (const auto& [key, value] : options) {
    const std::string name = py::str(key);
    // None means "not given" and keeps the default, so callers can pass options straight through.
    // `up` is the exception: its None goes on to the string cast, which refuses it.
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
      // Reached only when `file` is set; from sphere(), which makes no file, `format` and `binary`
      // fall through to the TypeError below.
      settings.format = formatNamed(value.cast<std::string>());
    } else if (file && name == "binary") {
      settings.binary = value.cast<bool>();
    } else {
      // **kwargs accepts whatever name it is given, so a misspelt option has to be refused here,
      // in the wording Python itself uses.
      throw py::type_error("got an unexpected keyword argument '" + name + "'");
    }
  }
  return settings;
}

// Asks Python, from a call that let the GIL go, whether Ctrl-C (or another signal whose
// handler raised) has come; the exception waits in Python's error indicator for the end.
struct SignalCheck {
  bool raised = false;

  // The callback holds `this`, so the SignalCheck must outlive the call that polls it.
  orbiform::StopCallback callback() {
    return [this] {
      const py::gil_scoped_acquire gil;
      // Python runs signal handlers only in its main thread; polled from another thread this
      // returns 0 and asks for no stop.
      raised = PyErr_CheckSignals() != 0;
      return raised;
    };
  }
};

// Runs a call without the GIL, Python's signals checked as it goes; a stop they asked for
// comes out as the exception their handler raised.
template <typename Call>
void withoutGil(Call&& call) {
  // Declared outside the try block, so that the handler below can still read `raised`.
  SignalCheck signals;
  try {
    // Unwinding destroys this before a catch block is entered, so the GIL is held again when the
    // handler touches Python's error state.
    const py::gil_scoped_release released;
    call(signals.callback());
  } catch (const orbiform::Stopped&) {
    // With `raised` set, Python's error indicator holds the handler's exception, and
    // error_already_set takes it from there. Without it there is no Python error to fetch, so the
    // stop goes on as it came.
    if (signals.raised) {
      throw py::error_already_set();
    }
    throw;
  }
}

template <typename Number>
py::array_t<Number> table(std::uint64_t rows, std::size_t columns) {
  return py::array_t<Number>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

// The mesh's arrays, filled in place by the library on as many threads as it may use. Faces
// are triangles: a band's quadrilateral as the fan from its first corner, the split STL and
// glTF make.
template <typename IndexType>
py::dict makeMesh(const orbiform::Settings& settings, const orbiform::Counts& counts) {
  // Every polygon a triangle or a quadrilateral, which counts as two triangles.
  const std::uint64_t vertices = counts.vertices;
  // Each quadrilateral adds one triangle more than it adds polygons: 10 triangles and 20
  // quadrilaterals are 30 polygons and 50 triangles, and 50 - 30 = 20.
  const std::uint64_t quadrilaterals = counts.triangles - counts.polygons;
  py::dict mesh;
  orbiform::MeshArrays arrays;
  arrays.vertices = vertices;
  // The corner pointers are set from either index type, so this flag has to agree with IndexType
  // for the library to write elements of the right width.
  arrays.wideIndices = sizeof(IndexType) == sizeof(std::int64_t);
  auto vertexArray = table<double>(vertices, 3);
  arrays.positions = vertexArray.mutable_data();
  mesh["vertices"] = vertexArray;
  // Every key is present from the start, None where nothing was asked for, so a caller can look
  // one up without testing for it.
  mesh["normals"] = py::none();
  mesh["uv"] = py::none();
  mesh["quads"] = py::none();
  mesh["caps"] = py::none();
  if (settings.normals) {
    auto normals = table<double>(vertices, 3);
    // Only a raw pointer goes to the library; the dict's reference keeps the array alive once the
    // local handle is gone.
    arrays.normals = normals.mutable_data();
    mesh["normals"] = normals;
  }
  if (settings.uv) {
    auto uv = table<double>(vertices, 2);
    arrays.uv = uv.mutable_data();
    mesh["uv"] = uv;
  }
  if (!settings.triangles) {
    arrays.quadrilaterals = quadrilaterals;
    // The polygons that are not quadrilaterals: 30 - 20 = 10 in the example above.
    arrays.others = counts.polygons - quadrilaterals;
    auto quads = table<IndexType>(arrays.quadrilaterals, 4);
    auto caps = table<IndexType>(arrays.others, 3);
    arrays.quadrilateralCorners = quads.mutable_data();
    arrays.otherCorners = caps.mutable_data();
    mesh["quads"] = quads;
    mesh["caps"] = caps;
  }
  arrays.triangles = counts.triangles;
  auto faces = table<IndexType>(arrays.triangles, 3);
  arrays.triangleCorners = faces.mutable_data();
  mesh["faces"] = faces;

  // All arrays are allocated by now, since NumPy needs the GIL and the fill runs without it. If
  // the fill throws, the dict is dropped and no half-filled array reaches the caller.
  withoutGil([&](const orbiform::StopCallback& stop) { orbiform::fill(settings, arrays, stop); });
  return mesh;
}

py::dict sphere(double radius, double longitude, std::optional<double> latitude, double type,
                const py::kwargs& options) {
  const orbiform::Settings settings = settingsOf(radius, longitude, latitude, type, options, false);
  // Counted as PLY holds the mesh: its repeated vertices and its polygons.
  orbiform::Settings asPly = settings;
  // Set on a copy, so the settings the fill gets keep their own format.
  asPly.format = orbiform::Format::ply;
  const orbiform::Counts counts = orbiform::counts(asPly);
  // Indices run from 0 to vertices - 1, so 2147483647 vertices still fit 32 bits; one more moves
  // every index array to 64 bits.
  if (counts.vertices <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return makeMesh<std::int32_t>(settings, counts);
  }
  return makeMesh<std::int64_t>(settings, counts);
}

void writeFile(const py::object& target, double radius, double longitude,
               std::optional<double> latitude, double type, const py::kwargs& options) {
  const orbiform::Settings settings = settingsOf(radius, longitude, latitude, type, options, true);
  // An integer is a file descriptor already open. It is tested first because os.fspath would
  // refuse it.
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
  // Runs with the GIL held and without a stop callback, unlike the calls that write or check.
  const orbiform::Counts counts =
      orbiform::counts(settings, target.is_none() ? std::string() : pathOf(target));
  py::dict out;
  out["vertices"] = counts.vertices;
  out["polygons"] = counts.polygons;
  out["triangles"] = counts.triangles;
  // None in Python when the library gives no size.
  out["bytes"] = counts.bytes ? py::cast(*counts.bytes) : py::none();
  return out;
}

std::string checkFile(const py::object& target, const std::optional<py::function>& progress,
                      bool open) {
  const std::string path = pathOf(target);
  // Filled inside the call but returned after it, when the GIL is held again for the conversion to
  // a Python string.
  std::string report;
  withoutGil([&](const orbiform::StopCallback& stop) {
    orbiform::CheckProgressCallback shown;
    if (progress) {
      // Holding `progress` by reference is enough: it is this function's parameter and outlives
      // the call.
      shown = [&progress](const orbiform::CheckProgress& at) {
        // The check runs without the GIL, which must be taken back before the Python function is
        // called.
        const py::gil_scoped_acquire gil;
        (*progress)(at.pass, at.passes, at.done, at.total);
      };
    }
    report = orbiform::check(path, shown, stop, orbiform::CheckOptions{open});
  });
  return report;
}

}  // namespace

PYBIND11_MODULE(_orbiform, module) {
  module.doc() = "The sphere meshes and files of orbiform, and wld check, from Python.";
  // The bases let callers catch these as the built-in ValueError or OSError without naming the
  // module's own types.
  py::register_exception<orbiform::SettingsError>(module, "SettingsError", PyExc_ValueError);
  py::register_exception<orbiform::MalformedFile>(module, "MalformedFile", PyExc_ValueError);
  py::register_exception<orbiform::IoError>(module, "IoError", PyExc_OSError);

  // The four answers may come by position or by name; other keywords gather in the kwargs that
  // settingsOf judges.
  module.def("sphere", &sphere, py::arg("radius") = 127.0, py::arg("longitude") = 30.0,
             py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("write", &writeFile, py::arg("path"), py::arg("radius") = 127.0,
             py::arg("longitude") = 30.0, py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("counts", &countFile, py::arg("path") = py::none(), py::arg("radius") = 127.0,
             py::arg("longitude") = 30.0, py::arg("latitude") = py::none(), py::arg("type") = 1.0);
  module.def("check", &checkFile, py::arg("path"), py::arg("progress") = py::none(),
             py::arg("open") = false);
}
