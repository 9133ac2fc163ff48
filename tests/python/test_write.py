"""orbiform.write(), counts() and check(): the program's bytes, counts and report."""

import os

import pytest

import orbiform

# The file's name, (radius, longitude, latitude, type), options.
CASES = [
    ("DAZAZOVO.WLD", (127, 30, 15, 1), {}),
    ("t.wld", (10, 12, 6, 2), {"triangles": True}),
    ("a.obj", (2.5, 7, 4, 3), {"uv": True, "normals": True, "up": "y"}),
    ("b.ply", (9, 5, 3, 4), {"binary": True, "normals": True, "uv": True}),
    ("c.ply", (1e20, 6, 5, 2), {"triangles": True}),
    ("d.stl", (127, 30, 15, 1), {"up": "y"}),
    ("e.glb", (2.5, 7, 4, 3), {"normals": True, "uv": True}),
    ("f.glb", (1, 3, 1, 2), {}),
    ("g.dat", (2.5, 7, 4, 3), {"format": "stl"}),
    ("h.glb", (4, 16, 8, 3), {"zone": (0, 90), "closed": True}),
    ("i.obj", (4, 16, 9, 2), {"zone": (-30, 45), "sector": (-90, 120), "uv": True}),
    ("j.wld", (4, 12, 6, 1), {"scale": (1, 2, 0.5), "centre": (10, -4, 3), "triangles": True}),
    ("k.stl", (4, 12, 6, 3), {"sector": (150, -150), "closed": True}),
    ("l.gltf", (2.5, 7, 4, 3), {"normals": True, "uv": True}),
]


@pytest.mark.parametrize("name, settings, options", CASES)
def test_write_makes_the_programs_bytes(program_file, tmp_path, name, settings, options):
    expected = program_file(name, *settings, **options)
    path = tmp_path / name
    orbiform.write(path, *settings, **options)
    assert path.read_bytes() == expected

    # Into a descriptor, which has no name to tell the format.
    format = options.get("format") or {".obj": "obj", ".ply": "ply", ".stl": "stl", ".glb": "glb", ".gltf": "gltf"}.get(
        path.suffix, "wld"
    )
    by_fd = tmp_path / "by-descriptor"
    with open(by_fd, "wb") as out:
        orbiform.write(out.fileno(), *settings, **{**options, "format": format})
    assert by_fd.read_bytes() == expected

    counted = orbiform.counts(path, *settings, **options)
    if "format" not in options:
        report = orbiform.check(path)
        assert (report["vertices"], report["polygons"]) == (counted["vertices"], counted["polygons"])
    if counted["bytes"] is not None:
        assert counted["bytes"] == len(expected)


def test_check_reports_as_wld_check_json(tmp_path):
    import json
    import subprocess

    from conftest import WLD

    path = tmp_path / "m.ply"
    orbiform.write(path, 3, 8, 4, 3, normals=True)
    seen = []
    report = orbiform.check(path, progress=lambda *at: seen.append(at))
    wld = subprocess.run([WLD, "check", "--json", str(path)], capture_output=True, check=False)
    assert report == json.loads(wld.stdout)
    assert report["status"] == "sound"
    for at in seen:
        assert len(at) == 4


def test_a_progress_callback_that_raises_ends_the_check_with_its_exception(tmp_path):
    path = tmp_path / "m.wld"
    orbiform.write(path, 1, 400, 200, 2)

    def refuse(*at):
        raise LookupError("enough")

    with pytest.raises(LookupError, match="enough"):
        orbiform.check(path, progress=refuse)
    assert orbiform.check(path)["status"] == "sound"


@pytest.mark.parametrize(
    "content, error, words",
    [
        (None, OSError, "No such file or directory"),
        (b" 2 ,\r\n 0 , 0 ,", ValueError, "m.wld:"),
    ],
)
def test_check_refuses_what_it_cannot_judge(tmp_path, content, error, words):
    path = tmp_path / "m.wld"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(error, match=words):
        orbiform.check(path)


def test_a_write_that_fails_leaves_the_earlier_file(tmp_path):
    path = tmp_path / "s.obj"
    path.write_bytes(b"earlier")
    os.chmod(tmp_path, 0o500)
    try:
        if os.access(tmp_path, os.W_OK):
            pytest.skip("run as a user whom folder permissions do not hold back")
        with pytest.raises(OSError):
            orbiform.write(path, 1, 3, 2, 1)
    finally:
        os.chmod(tmp_path, 0o700)
    assert path.read_bytes() == b"earlier"
    assert os.listdir(tmp_path) == ["s.obj"]


@pytest.mark.parametrize("name", ["d.wld", "d.ply", "d.glb"])
def test_a_dome_is_sound_with_open_edges_allowed(tmp_path, name):
    import json
    import subprocess

    from conftest import WLD

    path = tmp_path / name
    orbiform.write(path, 3, 8, 4, 3, zone="north")
    assert orbiform.check(path)["status"] == "faults"
    report = orbiform.check(path, open=True)
    wld = subprocess.run([WLD, "check", "--open", "--json", str(path)], capture_output=True, check=False)
    assert report == json.loads(wld.stdout)
    assert (report["status"], report["boundaryLoops"]) == ("sound", 1)
