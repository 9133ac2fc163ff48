// Uses every public call of the installed library, and says what it found, one fact a line.
#include <orbiform/orbiform.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace {

struct Counting final : orbiform::MeshSink {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;
  void vertex(const orbiform::StreamVertex&) override { ++vertices; }
  void polygon(std::span<const std::uint64_t>) override { ++polygons; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer FILE.glb\n");
    return 64;
  }
  orbiform::Settings s;
  s.longitude = 64;
  s.latitude = 32;
  s.type = 2;
  const orbiform::Counts counts = orbiform::counts(s);
  Counting sink;
  orbiform::stream(s, sink);
  std::printf("counts %llu %llu\n", static_cast<unsigned long long>(counts.vertices),
              static_cast<unsigned long long>(counts.polygons));
  std::printf("streamed %llu %llu\n", static_cast<unsigned long long>(sink.vertices),
              static_cast<unsigned long long>(sink.polygons));
  s.uv = true;
  orbiform::write(s, argv[1]);
  const std::string report = orbiform::check(argv[1]);
  std::printf("checked %s\n",
              report.find("\"status\": \"sound\"") != std::string::npos ? "sound" : report.c_str());
  s.latitude = 15.5;
  try {
    orbiform::write(s, argv[1]);
  } catch (const orbiform::SettingsError& error) {
    std::printf("refused: %s\n", error.what());
  }
  return 0;
}
