/*
 * Builds the JSON text that describes a mesh's binary data, either as a binary glTF's chunk or as
 * the head of a .gltf file, and brings it to a length fixed beforehand. The helpers share one
 * numbering: positions, then normals, texture points, indices and the image, where an absent part
 * takes no number, so a change of order must be made in each of them. glbJsonRoom measures the
 * text at its longest; fitToRoom and gltfHead then fill the actual text up to a given room with
 * blanks, or throw.
 */
#include "formats/gltf_json.h"

#include <utility>

#include "formats/convert_error.h"

namespace orbiform::formats {
namespace {

// Serves glbJsonRoom as the index count with the most digits, ten of them; no mesh is checked
// against it here.
constexpr std::uint64_t mostIndices = 0xffffffffu;

// Accessor numbers equal buffer view numbers, since each accessor has a view of its own in the
// same order. Only the positions carry min and max, which glTF demands of them.
std::string accessors(const GlbLayout& layout) {
  const std::array<std::string, 3>& low = layout.low;
  const std::array<std::string, 3>& high = layout.high;
  std::string json = R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" +
                     std::to_string(layout.vertices) + R"(,"type":"VEC3","min":[)" + low[0] + "," +
                     low[1] + "," + low[2] + R"(],"max":[)" + high[0] + "," + high[1] + "," +
                     high[2] + "]}";
  // The view the next part takes. With normals and texture points the indices end up at 3, with
  // neither at 1.
  std::uint64_t view = 1;
  if (layout.normals) {
    json += R"(,{"bufferView":1,"componentType":5126,"count":)" + std::to_string(layout.vertices) +
            R"(,"type":"VEC3"})";
    view = 2;
  }
  if (layout.texture) {
    json += R"(,{"bufferView":)" + std::to_string(view) + R"(,"componentType":5126,"count":)" +
            std::to_string(layout.vertices) + R"(,"type":"VEC2"})";
    ++view;
  }
  if (layout.indices > 0) {
    json += R"(,{"bufferView":)" + std::to_string(view) + R"(,"componentType":5125,"count":)" +
            std::to_string(layout.indices) + R"(,"type":"SCALAR"})";
  }
  return json + "],";
}

// A plain material, not metallic and rough, so that viewers shade the sphere; with an image,
// its base colour samples it: repeated around the seam, held at the edge at the poles.
std::string material(const GlbLayout& layout) {
  std::string json = R"("materials":[{"name":"globe","pbrMetallicRoughness":{)";
  if (layout.imageBytes > 0) {
    json += R"("baseColorTexture":{"index":0},)";
  }
  json += R"("metallicFactor":0,"roughnessFactor":1}}],)";
  if (layout.imageBytes > 0) {
    // The 2 counts positions and texture points, as glbJson asks for a material only when there
    // are texture points. With normals and indices too, the image is view 4.
    const std::uint64_t view = 2u + (layout.normals ? 1u : 0u) + (layout.indices > 0 ? 1u : 0u);
    json += R"("textures":[{"sampler":0,"source":0}],)"
            R"("samplers":[{"magFilter":9729,"minFilter":9987,"wrapS":10497,"wrapT":33071}],)"
            R"("images":[{"bufferView":)" +
            std::to_string(view) + R"(,"mimeType":")" + layout.imageMime + R"("}],)";
  }
  return json;
}

// Lays the parts end to end without gaps. Four vertices with normals and texture points and six
// indices put normals at 48, texture points at 96, indices at 128 and the image at 152. The image
// comes last because its length need not be a multiple of 4, which would misalign whatever
// followed.
std::string bufferViews(const GlbLayout& layout) {
  const std::uint64_t positionBytes = layout.vertices * 12;
  // An absent part has 0 bytes, so the offsets after it add up without a case for it.
  const std::uint64_t normalBytes = layout.normals ? layout.vertices * 12 : 0;
  const std::uint64_t textureBytes = layout.texture ? layout.vertices * 8 : 0;
  const std::uint64_t indexBytes = layout.indices * 4;
  std::string json = R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
                     std::to_string(positionBytes) + R"(,"target":34962})";
  if (layout.normals) {
    json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(positionBytes) + R"(,"byteLength":)" +
            std::to_string(normalBytes) + R"(,"target":34962})";
  }
  if (layout.texture) {
    json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(positionBytes + normalBytes) +
            R"(,"byteLength":)" + std::to_string(textureBytes) + R"(,"target":34962})";
  }
  const std::uint64_t indexAt = positionBytes + normalBytes + textureBytes;
  if (layout.indices > 0) {
    json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(indexAt) + R"(,"byteLength":)" +
            std::to_string(indexBytes) + R"(,"target":34963})";
  }
  const std::uint64_t imageAt = indexAt + indexBytes;
  if (layout.imageBytes > 0) {
    json += R"(,{"buffer":0,"byteOffset":)" + std::to_string(imageAt) + R"(,"byteLength":)" +
            std::to_string(layout.imageBytes) + "}";
  }
  // The buffers must stay the last entry: gltfHead cuts the closing characters off to add the URI.
  return json + R"(],"buffers":[{"byteLength":)" + std::to_string(imageAt + layout.imageBytes) +
         "}]";
}

}  // namespace

std::string glbJson(const GlbLayout& layout) {
  std::string json = R"({"asset":{"version":"2.0","generator":"orbiform"})";
  if (layout.vertices == 0) {
    // Nothing to show: no scene, which an empty node list would be refused as.
    return json + "}";
  }
  json += R"(,"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],"meshes":[{"primitives":[{)";
  json += R"("attributes":{"POSITION":0)";
  // Positions are accessor 0 and normals, if present, 1. The indices follow whatever is there:
  // accessor 3 after both normals and texture points.
  const int textureAccessor = layout.normals ? 2 : 1;
  if (layout.normals) {
    json += R"(,"NORMAL":1)";
  }
  if (layout.texture) {
    json += R"(,"TEXCOORD_0":)" + std::to_string(textureAccessor);
  }
  json += "}";
  if (layout.indices > 0) {
    json += R"(,"indices":)" + std::to_string(textureAccessor + (layout.texture ? 1 : 0)) +
            R"(,"mode":4)";
  } else {
    // The poles alone: points, as there is no face.
    json += R"(,"mode":0)";
  }
  if (layout.texture) {
    json += R"(,"material":0)";
  }
  json += "}]}],";
  if (layout.texture) {
    json += material(layout);
  }
  // Each part before the last ends with its own comma, so material can be left out without
  // breaking the JSON.
  return json + accessors(layout) + bufferViews(layout) + "}";
}

std::size_t glbJsonRoom(std::uint64_t vertices, bool normals, std::size_t boundText, bool texture,
                        std::uint64_t imageBytes, const std::string& imageMime) {
  // The image's size counts only with texture, as it is the material that names the image.
  GlbLayout longest{vertices, vertices == 0 ? 0 : mostIndices, normals,  {}, {},
                    texture,  texture ? imageBytes : 0,        imageMime};
  // Only the length of this text matters. boundText must be at least 1, for the minus sign is one
  // of its characters.
  const std::string bound = "-" + std::string(boundText - 1, '9');
  longest.low.fill(bound);
  longest.high.fill(bound);
  const std::size_t room = glbJson(longest).size();
  // Rounds up to a multiple of 4: 1001 gives 1004. The outer remainder leaves 1000 as it is
  // instead of adding 4.
  return room + (4 - room % 4) % 4;
}

std::string gltfHead(const GlbLayout& layout, std::size_t room) {
  std::string json = glbJson(layout);
  if (layout.vertices == 0) {
    return fitToRoom(std::move(json), room);
  }
  // The JSON ends with its one buffer: ..."buffers":[{"byteLength":N}]}
  const std::size_t buffers = json.rfind(R"("buffers":)");
  // Drops the final brace, bracket and brace to reopen the buffer object for its URI; gltfTail
  // closes them again after the digits. The position in buffers stays valid, as the changes up to
  // the insertion lie behind it.
  json.resize(json.size() - 3);
  json += R"(,"uri":")";
  json += gltfUriStart;
  // Tested before the subtraction below, which is unsigned and would wrap around; fitToRoom throws
  // here.
  if (json.size() > room) {
    return fitToRoom(std::move(json), room);  // refused
  }
  // Blanks are harmless between JSON entries, but at the end they would fall inside the open URI
  // string.
  json.insert(buffers, room - json.size(), ' ');
  return json;
}

std::string fitToRoom(std::string json, std::size_t room) {
  if (json.size() > room) {
    throw ConvertError("the glTF JSON takes " + std::to_string(json.size()) +
                       " bytes, more than the " + std::to_string(room) + " kept for it");
  }
  // Can only lengthen the text, since a longer one has thrown above; blanks after the last brace
  // keep it valid JSON.
  json.resize(room, ' ');
  return json;
}

}  // namespace orbiform::formats
