# Open3D (Debian's python3-open3d) reads each file named on standard input with
# read_triangle_mesh; its own messages are caught and handed back with the verdict.
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesh_facts  # noqa: E402
import numpy  # noqa: E402
import open3d  # noqa: E402


def judge(request):
    with tempfile.TemporaryFile(mode="w+") as said:
        sys.stdout.flush()
        kept = os.dup(1)
        os.dup2(said.fileno(), 1)
        try:
            mesh = open3d.io.read_triangle_mesh(request["file"])
        finally:
            sys.stdout.flush()
            os.dup2(kept, 1)
            os.close(kept)
        said.seek(0)
        messages = [m.strip() for m in said.read().splitlines() if m.strip()]
    points = numpy.asarray(mesh.vertices).tolist()
    triangles = numpy.asarray(mesh.triangles)
    uvs = numpy.asarray(mesh.triangle_uvs).tolist() if mesh.has_triangle_uvs() else None
    uv_points = [points[i] for i in triangles.reshape(-1)] if uvs else None
    normals = numpy.asarray(mesh.vertex_normals).tolist() if mesh.has_vertex_normals() else None
    out = mesh_facts.facts(points, len(triangles), uvs, uv_points, normals,
                           request["centre"], request["up"])
    # Its watertight test looks for faces that cross, which takes minutes on a large mesh.
    if 0 < len(triangles) <= 20000:
        out["watertight"] = bool(mesh.is_watertight())
    out["said"] = messages[-3:]
    return out


mesh_facts.serve(judge)
