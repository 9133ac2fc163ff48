"""What the module's tests share: the built programs, and a reader of the PLY files they write."""

import os
import struct
import subprocess

import numpy
import pytest

PROGRAM = os.environ.get("ORBIFORM_BINARY", "orbiform")
WLD = os.environ.get("WLD_BINARY", "wld")


def number_text(value):
    """An answer as a user would type it."""
    return repr(float(value)).removesuffix(".0").replace("e+", "e")


def program_arguments(path, radius, longitude, latitude, type, **options):
    words = [
        f"--precision={number_text(radius)}",
        f"--longitude={number_text(longitude)}",
        f"--type={number_text(type)}",
        f"--output={path}",
    ]
    if latitude is not None:
        words.append(f"--latitude={number_text(latitude)}")
    for name, value in options.items():
        if value is True:
            words.append(f"--{name}")
        elif isinstance(value, (tuple, list)):
            words.append(f"--{name}=" + ",".join(number_text(v) for v in value))
        elif name == "format" and value is not None:
            words.append(f"--to={value}")
        elif value not in (False, None):
            words.append(f"--{name}={value}")
    return words


def run_program(folder, path, *settings, answers="", **options):
    """The program run in `folder` with these settings; its status and standard error."""
    run = subprocess.run(
        [PROGRAM, *program_arguments(path, *settings, **options)],
        cwd=folder,
        input=answers.encode(),
        capture_output=True,
        env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")},
        check=False,
    )
    return run.returncode, run.stderr.decode()


@pytest.fixture
def program_file(tmp_path):
    """The bytes of the file the program writes for these settings."""

    def make(name, *settings, **options):
        folder = tmp_path / "program"
        folder.mkdir(exist_ok=True)
        status, errors = run_program(folder, name, *settings, **options)
        assert status == 0, errors
        return (folder / name).read_bytes()

    return make


_TYPES = {
    "char": "b", "uchar": "B", "short": "h", "ushort": "H", "int": "i", "uint": "I",
    "float": "f", "double": "d",
}


def read_ply(data):
    """The vertex properties (name to a column) and the faces (lists) of a PLY file."""
    head, _, body = data.partition(b"end_header\n")
    lines = head.decode().splitlines()
    binary = "format binary_little_endian 1.0" in lines
    vertex_count = face_count = 0
    properties = []
    list_types = None
    for line in lines:
        words = line.split()
        if words[:2] == ["element", "vertex"]:
            vertex_count = int(words[2])
        elif words[:2] == ["element", "face"]:
            face_count = int(words[2])
        elif words[:2] == ["property", "list"]:
            list_types = (words[2], words[3])
        elif words[:1] == ["property"]:
            properties.append((words[2], words[1]))
    if binary:
        row = struct.Struct("<" + "".join(_TYPES[kind] for _, kind in properties))
        values = [row.unpack_from(body, i * row.size) for i in range(vertex_count)]
        at = vertex_count * row.size
        faces = []
        count_type = struct.Struct("<" + _TYPES[list_types[0]])
        for _ in range(face_count):
            (size,) = count_type.unpack_from(body, at)
            at += count_type.size
            corner = struct.Struct("<%d%s" % (size, _TYPES[list_types[1]]))
            faces.append(list(corner.unpack_from(body, at)))
            at += corner.size
    else:
        rows = body.decode().splitlines()
        values = [tuple(float(w) for w in r.split()) for r in rows[:vertex_count]]
        faces = [[int(w) for w in r.split()[1:]] for r in rows[vertex_count:]]
    columns = {name: numpy.array([v[i] for v in values]) for i, (name, _) in enumerate(properties)}
    return columns, faces
