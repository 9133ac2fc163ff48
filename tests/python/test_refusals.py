"""Every refusal in the program's own sentence, as ValueError."""

import numpy
import pytest

import orbiform
from conftest import run_program

# (radius, longitude, latitude, type), options, the file's name, and whether sphere() refuses
# them too (a refusal of the file's format alone is not the mesh's).
REFUSED = [
    ((0, 30, 15, 1), {}, "s.wld", True),
    ((-1e300, 30, 15, 1), {}, "s.wld", True),
    ((float("nan"), 30, 15, 1), {}, "s.wld", True),
    ((127, 2, 15, 1), {}, "s.wld", True),
    ((127, 30.5, 15, 1), {}, "s.wld", True),
    ((127, 30, 0, 1), {}, "s.wld", True),
    ((127, 30, 15.5, 1), {}, "s.wld", True),
    ((127, 31, None, 1), {}, "s.wld", True),  # the offered default, half of 31
    ((127, 30, 15, 5), {}, "s.wld", True),
    ((127, 30, 15, 2.5), {}, "s.wld", True),
    ((127, 30, 15, 1), {"normals": True}, "s.wld", False),
    ((127, 30, 15, 1), {"uv": True}, "s.stl", False),
    ((127, 30, 15, 1), {"binary": True}, "s.obj", False),
    ((127, 30, 15, 1), {"up": "y"}, "s.glb", False),
    ((127, 30, 15, 1), {"format": "ply"}, "s.obj", False),
    ((127, 30, 15, 1), {"zone": (45, 10)}, "s.obj", True),
    ((127, 30, 15, 1), {"sector": (20, 20)}, "s.obj", True),
    ((127, 30, 15, 1), {"scale": (1, 0, 1)}, "s.obj", True),
    ((127, 30, 15, 1), {"centre": (1, float("inf"), 1)}, "s.obj", True),
    ((127, 30, 15, 1), {"closed": True, "uv": True}, "s.obj", True),
]


@pytest.mark.parametrize("settings, options, name, sphere_too", REFUSED)
def test_refusals_are_the_programs_sentences(tmp_path, monkeypatch, settings, options, name, sphere_too):
    monkeypatch.chdir(tmp_path)
    status, errors = run_program(tmp_path, name, *settings, answers="\n", **options)
    assert status != 0
    said = errors.splitlines()[0].removeprefix("orbiform: ")
    with pytest.raises(ValueError) as write_refused:
        orbiform.write(name, *settings, **options)
    assert str(write_refused.value) == said
    assert list(tmp_path.iterdir()) == []
    if sphere_too:
        with pytest.raises(ValueError) as sphere_refused:
            orbiform.sphere(*settings, **options)
        assert str(sphere_refused.value) == said


def test_a_half_by_its_name_is_its_zone():
    north = orbiform.sphere(2, 8, 4, 3, zone="north")
    numpy.testing.assert_array_equal(north.vertices, orbiform.sphere(2, 8, 4, 3, zone=(0, 90)).vertices)
    with pytest.raises(ValueError, match="zone takes"):
        orbiform.sphere(zone="east")


@pytest.mark.parametrize(
    "call",
    [orbiform.sphere, lambda **o: orbiform.write("x.ply", **o), lambda **o: orbiform.counts("x.ply", **o)],
)
@pytest.mark.parametrize(
    "settings, words",
    [
        ({"radius": True}, "radius takes a number, not True"),
        ({"longitude": True}, "longitude takes a number, not True"),
        ({"latitude": False}, "latitude takes a number, not False"),
        ({"type": True}, "type takes a number, not True"),
    ],
)
def test_a_bool_is_no_number(tmp_path, monkeypatch, call, settings, words):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(TypeError, match=words):
        call(**settings)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("call", [orbiform.sphere, lambda **o: orbiform.write("x.ply", **o)])
def test_words_the_module_does_not_take(call):
    with pytest.raises(ValueError, match="up takes 'y' or 'z', not 'x'"):
        call(up="x")
    with pytest.raises(TypeError):
        call(colour=3)
