#pragma once

#include <memory>
#include <string>

#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "support/recording_mesh.h"
#include "support/recording_sinks.h"
#include "worldfile/world_file_writer.h"

namespace orbiform::testing {

// The world file a run with these settings writes, made in memory by the program's own mesh
// and writer.
inline std::string worldFileBytes(const SphereSettings& settings) {
  SinkRecord record;
  WorldFileWriter writer(std::make_unique<RecordingSink>(record));
  writer.writeCountLine(vertexCount(settings));
  SilentPreview preview;
  runVertexPass(settings, writer, preview);
  generatePolygons(settings, writer);
  writer.close();
  return record.bytes;
}

inline SphereSettings sphereSettings(float precision, int longitude, int latitude, float type) {
  return orbiform::sphereSettings(precision, static_cast<float>(longitude),
                                  static_cast<float>(latitude), type);
}

}  // namespace orbiform::testing
