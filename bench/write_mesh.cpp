// The run's file work alone: the vertex and polygon passes into the world file writer in the
// current directory, with a preview that does nothing, so that the cost of the mesh and the
// file can be told apart from the cost of the screen.
//
// write_mesh LONGITUDE LATITUDE TYPE [PRECISION]; prints the seconds taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/pass_wiring.h"
#include "system/output_file.h"
#include "worldfile/world_file_writer.h"

namespace {

struct SilentPreview {
  void showPoint(const orbiform::Vertex&, orbiform::SignedIndex) {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: write_mesh LONGITUDE LATITUDE TYPE [PRECISION]\n");
    return 2;
  }
  orbiform::SphereSettings settings;
  settings.longitudeLines = std::strtof(argv[1], nullptr);
  settings.latitudeLines = std::strtof(argv[2], nullptr);
  settings.outputType = std::strtof(argv[3], nullptr);
  if (argc > 4) {
    settings.precision = std::strtof(argv[4], nullptr);
  }

  const auto start = std::chrono::steady_clock::now();
  orbiform::WorldFileWriter writer(
      orbiform::OutputFile::create(std::string(orbiform::worldFileName)));
  writer.writeCountLine(orbiform::vertexCount(settings));
  SilentPreview preview;
  orbiform::VertexPassSink points(writer, preview);
  orbiform::generateVertices(settings, points);
  orbiform::generatePolygons(settings, writer);
  writer.close();
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", taken.count());
  return 0;
}
