"""orbiform's closed shapes as a mesh library outside this project reads them: watertight,
orientable and outward, holding about the solid's volume."""

import math
import os

import pytest

from conftest import run_program

if os.environ.get("CI"):
    import open3d  # scripts/test installs it: where nothing may be skipped, its want fails
else:
    open3d = pytest.importorskip("open3d")

RADIUS = 2.0

# (options, south and north latitude, west and east longitude in degrees, scale)
SHAPES = {
    "dome": ({"zone": "north"}, (0, 90), (-180, 180), (1, 1, 1)),
    "band": ({"zone": (-30, 45)}, (-30, 45), (-180, 180), (1, 1, 1)),
    "wedge": ({"sector": (0, 90)}, (-90, 90), (0, 90), (1, 1, 1)),
    "wide wedge across the seam": ({"sector": (100, -100), "zone": (-60, 20)}, (-60, 20), (100, 260), (1, 1, 1)),
    "moved ellipsoid's cap": (
        {"zone": (-90, 10), "scale": (1, 2, 0.5), "centre": (3, -1, 2)},
        (-90, 10),
        (-180, 180),
        (1, 2, 0.5),
    ),
}


def solid_volume(zone, sector, scale):
    """The volume of the ball's slab between the zone's planes, cut to the sector's wedge."""
    low, high = (RADIUS * math.sin(math.radians(angle)) for angle in zone)
    slab = math.pi * (RADIUS**2 * (high - low) - (high**3 - low**3) / 3)
    return slab * (sector[1] - sector[0]) / 360 * scale[0] * scale[1] * scale[2]


OUTPUTS = {
    "ply": ("shape.ply", {}),
    "binary ply": ("shape.ply", {"binary": True}),
    "ply of triangles": ("shape.ply", {"triangles": True}),
    "glb": ("shape.glb", {}),
    "gltf": ("shape.gltf", {}),
}


@pytest.mark.parametrize("name", SHAPES)
@pytest.mark.parametrize("kind", OUTPUTS)
def test_a_closed_shape_is_a_watertight_outward_solid(tmp_path, name, kind):
    options, zone, sector, scale = SHAPES[name]
    output, extra = OUTPUTS[kind]
    status, errors = run_program(tmp_path, output, RADIUS, 32, 16, 2, closed=True, **options, **extra)
    assert status == 0, errors
    mesh = open3d.io.read_triangle_mesh(str(tmp_path / output))
    assert len(mesh.triangles) > 0
    assert mesh.is_watertight()
    assert mesh.is_orientable()
    whole = solid_volume(zone, sector, scale)
    # Outward faces give a positive volume; the faceted solid lies inside the smooth one.
    assert 0.9 * whole < mesh.get_volume() <= whole * (1 + 1e-9)
