"""Every refusal in the program's own sentence, as ValueError."""

import pytest

import orbiform
from conftest import run_program

# (radius, longitude, latitude, type), options, the file's name.
REFUSED = [
    ((0, 30, 15, 1), {}, "s.wld"),
    ((-1e300, 30, 15, 1), {}, "s.wld"),
    ((float("nan"), 30, 15, 1), {}, "s.wld"),
    ((127, 2, 15, 1), {}, "s.wld"),
    ((127, 30.5, 15, 1), {}, "s.wld"),
    ((127, 30, 0, 1), {}, "s.wld"),
    ((127, 30, 15.5, 1), {}, "s.wld"),
    ((127, 31, None, 1), {}, "s.wld"),  # the offered default, half of 31
    ((127, 30, 15, 5), {}, "s.wld"),
    ((127, 30, 15, 2.5), {}, "s.wld"),
    ((127, 30, 15, 1), {"normals": True}, "s.wld"),
    ((127, 30, 15, 1), {"uv": True}, "s.stl"),
    ((127, 30, 15, 1), {"binary": True}, "s.obj"),
    ((127, 30, 15, 1), {"up": "y"}, "s.glb"),
    ((127, 30, 15, 1), {"format": "ply"}, "s.obj"),
]


@pytest.mark.parametrize("settings, options, name", REFUSED)
def test_refusals_are_the_programs_sentences(tmp_path, monkeypatch, settings, options, name):
    monkeypatch.chdir(tmp_path)
    status, errors = run_program(tmp_path, name, *settings, answers="\n", **options)
    assert status != 0
    said = errors.splitlines()[0].removeprefix("orbiform: ")
    with pytest.raises(ValueError) as write_refused:
        orbiform.write(name, *settings, **options)
    assert str(write_refused.value) == said
    assert list(tmp_path.iterdir()) == []
    if "format" not in options and name == "s.wld" and not options:
        with pytest.raises(ValueError) as sphere_refused:
            orbiform.sphere(*settings)
        assert str(sphere_refused.value) == said


@pytest.mark.parametrize("call", [orbiform.sphere, lambda **o: orbiform.write("x.ply", **o)])
def test_words_the_module_does_not_take(call):
    with pytest.raises(ValueError, match="up takes 'y' or 'z', not 'x'"):
        call(up="x")
    with pytest.raises(TypeError):
        call(colour=3)
