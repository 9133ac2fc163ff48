# Blender (Debian's 3.4, headless) imports each file named on standard input into an empty
# scene with its importer for the format; points are taken back into the file's own axes (the
# glTF importer turns Y up into Blender's Z up; the others are told to keep the file's axes).
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bpy  # noqa: E402
import mesh_facts  # noqa: E402
import numpy  # noqa: E402

numpy.bool = bool  # named by Blender 3.4's glTF importer, gone from Debian 12's NumPy


def load(request):
    f, form = request["file"], request["format"]
    if form == "obj":
        return bpy.ops.wm.obj_import(filepath=f, forward_axis="Y", up_axis="Z")
    if form == "ply":
        return bpy.ops.import_mesh.ply(filepath=f)
    if form == "stl":
        return bpy.ops.import_mesh.stl(filepath=f, axis_forward="Y", axis_up="Z")
    return bpy.ops.import_scene.gltf(filepath=f)


def judge(request):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    result = load(request)
    if "FINISHED" not in result:
        return {"error": "import ended %s" % sorted(result)}
    points, uvs, uv_points, normals, faces = [], [], [], [], 0
    gltf = request["format"] in ("glb", "gltf")
    for o in bpy.data.objects:
        if o.type != "MESH":
            continue
        m = o.data
        base = len(points)
        for v in m.vertices:
            x, y, z = o.matrix_world @ v.co
            points.append((x, z, -y) if gltf else (x, y, z))
        faces += len(m.polygons)
        if m.uv_layers:
            layer = m.uv_layers[0].data
            for loop in m.loops:
                uvs.append(tuple(layer[loop.index].uv))
                uv_points.append(points[base + loop.vertex_index])
        if m.has_custom_normals:
            m.calc_normals_split()
            per_vertex = {}
            for loop in m.loops:
                n = o.matrix_world.to_3x3() @ loop.normal
                per_vertex[loop.vertex_index] = (n.x, n.z, -n.y) if gltf else tuple(n)
            normals += [per_vertex.get(i, (0, 0, 0)) for i in range(len(m.vertices))]
    # Blender's glTF importer gives the map's top as v = 1, as OBJ does.
    return mesh_facts.facts(points, faces, uvs, uv_points, normals or None, request["centre"],
                            request["up"])


mesh_facts.serve(judge)
