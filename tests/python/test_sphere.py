"""orbiform.sphere(): the arrays hold what the program's PLY file of the same settings holds."""

import numpy
import pytest

import orbiform
from conftest import read_ply

# (radius, longitude, latitude, type), options.
CASES = [
    ((127, 30, 15, 1), {}),
    ((2.5, 7, 4, 2), {"triangles": True}),
    ((9, 5, 3, 3), {"normals": True, "uv": True}),
    ((1e6, 12, 9, 4), {"triangles": True, "uv": True, "up": "y"}),
    ((3, 3, 1, 2), {}),  # the poles alone
    ((3, 4, 2, 3), {"normals": True}),  # the caps alone
    ((5, 16, 8, 3), {"zone": (0, 90), "closed": True}),
    ((5, 16, 9, 2), {"zone": (-30, 45), "sector": (-90, 120), "triangles": True, "uv": True}),
    ((5, 12, 6, 1), {"scale": (1, 2, 0.5), "centre": (10, -4, 3), "normals": True}),
    ((5, 12, 6, 3), {"sector": (150, -150), "closed": True}),
]


@pytest.mark.parametrize("settings, options", CASES)
def test_arrays_equal_the_programs_file_read_back(program_file, settings, options):
    data = program_file("s.ply", *settings, binary=True, **options)
    options = {**options}
    columns, polygons = read_ply(data)
    mesh = orbiform.sphere(*settings, **options)

    assert mesh.vertices.dtype == numpy.float64 and mesh.faces.dtype == numpy.int32
    expected = numpy.column_stack([columns["x"], columns["y"], columns["z"]])
    numpy.testing.assert_array_equal(mesh.vertices, expected.reshape(-1, 3))
    if options.get("normals"):
        normals = numpy.column_stack([columns["nx"], columns["ny"], columns["nz"]])
        numpy.testing.assert_array_equal(mesh.normals, normals)
    else:
        assert mesh.normals is None
    if options.get("uv"):
        numpy.testing.assert_array_equal(mesh.uv, numpy.column_stack([columns["s"], columns["t"]]))
    else:
        assert mesh.uv is None

    # Every face a triangle; the bands' quadrilaterals split as STL and glTF split them.
    fan = [[p[0], p[i], p[i + 1]] for p in polygons for i in range(1, len(p) - 1)]
    numpy.testing.assert_array_equal(mesh.faces, numpy.array(fan, dtype=numpy.int32).reshape(-1, 3))
    if options.get("triangles"):
        assert mesh.quads is None and mesh.caps is None
    else:
        quads = [p for p in polygons if len(p) == 4]
        caps = [p for p in polygons if len(p) == 3]
        numpy.testing.assert_array_equal(mesh.quads, numpy.array(quads, dtype=int).reshape(-1, 4))
        numpy.testing.assert_array_equal(mesh.caps, numpy.array(caps, dtype=int).reshape(-1, 3))


def test_the_arrays_are_what_other_mesh_libraries_take():
    mesh = orbiform.sphere(1, 16, 8, 3)
    assert mesh.vertices.flags.c_contiguous and mesh.faces.flags.c_contiguous
    assert mesh.faces.max() == len(mesh.vertices) - 1
    try:
        import trimesh
    except ImportError:
        trimesh = None
    if trimesh is not None:
        assert trimesh.Trimesh(mesh.vertices, mesh.faces, process=False).is_watertight
    try:
        import open3d
    except ImportError:
        open3d = None
    if open3d is not None:
        made = open3d.geometry.TriangleMesh(
            open3d.utility.Vector3dVector(mesh.vertices), open3d.utility.Vector3iVector(mesh.faces)
        )
        assert len(made.triangles) == len(mesh.faces)
