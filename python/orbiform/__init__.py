"""Sphere meshes from Python: the meshes and files of the orbiform program, and wld's check.

``sphere()`` makes a mesh straight into NumPy arrays; ``write()`` writes the file the program
writes for the same settings, byte for byte; ``check()`` judges a mesh file as ``wld check``
does. Settings are named as the program's options are, and a setting the program refuses is
a ``ValueError`` carrying the program's own reason.
"""

import json as _json
from typing import Any, Callable, Dict, Optional, Sequence, Union

from . import _orbiform
from ._orbiform import IoError, MalformedFile, SettingsError

__all__ = ["Mesh", "sphere", "write", "counts", "check", "SettingsError", "IoError", "MalformedFile"]


class Mesh:
    """A sphere's mesh as NumPy arrays.

    ``vertices``: N x 3 float64, in the order the files hold them (with ``uv``, a vertex is
    repeated where its texture points differ, as PLY and glTF hold it).
    ``faces``: M x 3, always triangles, counter-clockwise seen from outside; each band's
    quadrilateral split along the diagonal STL and glTF use. int32 below 2**31 vertices,
    int64 from there.
    ``quads`` (K x 4) and ``caps`` (J x 3): the polygons as they are, unless ``triangles``.
    ``normals`` (N x 3) and ``uv`` (N x 2, v = 1 at the north pole): where asked for.
    """

    __slots__ = ("vertices", "faces", "quads", "caps", "normals", "uv")

    def __init__(self, arrays: Dict[str, Any]) -> None:
        for name in self.__slots__:
            setattr(self, name, arrays[name])

    def __repr__(self) -> str:
        return f"Mesh({len(self.vertices)} vertices, {len(self.faces)} faces)"


def _numbers(radius, longitude, latitude, type):
    """The four answers as given, refusing a bool: the program takes none for a number, and
    Python would take True as 1."""
    for name, value in (("radius", radius), ("longitude", longitude), ("latitude", latitude), ("type", type)):
        if isinstance(value, bool):
            raise TypeError(f"{name} takes a number, not {value}")
    return radius, longitude, latitude, type


def sphere(
    radius: float = 127.0,
    longitude: float = 30.0,
    latitude: Optional[float] = None,
    type: float = 1,
    *,
    triangles: bool = False,
    uv: bool = False,
    normals: bool = False,
    up: str = "z",
    zone: Union[None, str, Sequence[float]] = None,
    sector: Optional[Sequence[float]] = None,
    scale: Optional[Sequence[float]] = None,
    centre: Optional[Sequence[float]] = None,
    closed: bool = False,
) -> Mesh:
    """The mesh of these settings, as the program makes it.

    ``radius`` is the precision value; ``latitude`` defaults to half of ``longitude``, as the
    prompt offers; ``type`` is the output type (1 whole numbers, 2 float, 3 double, 4 long
    double). The shape, as the program's options: ``zone`` (south, north) in degrees of
    latitude, or "north" or "south"; ``sector`` (west, east) in degrees of longitude;
    ``scale`` and ``centre`` (x, y, z); ``closed`` fills every cut with flat faces. The GIL is
    let go while the mesh is made, and Ctrl-C ends it.
    """
    return Mesh(
        _orbiform.sphere(
            *_numbers(radius, longitude, latitude, type),
            triangles=triangles,
            uv=uv,
            normals=normals,
            up=up,
            zone=zone,
            sector=sector,
            scale=scale,
            centre=centre,
            closed=closed,
        )
    )


def write(path, radius=127.0, longitude=30.0, latitude=None, type=1, **options) -> None:
    """Writes the file the program writes for these settings, byte for byte.

    ``path`` is a name (its extension tells the format, as for the program's ``--output``) or
    an open descriptor. Options: ``format`` ("wld", "obj", "ply", "stl", "glb", "gltf", as ``--to``),
    ``triangles``, ``uv``, ``normals``, ``binary``, ``up`` ("z" or "y"), ``image`` (a PNG or
    JPEG map: held in a glTF, named by an OBJ's .mtl beside it and PLY's comment; implies
    ``uv``), and the shape's as for ``sphere()``. A file by name is made
    whole beside it and renamed into place: a write that fails or is interrupted (Ctrl-C)
    leaves an earlier file as it was.
    """
    _orbiform.write(path, *_numbers(radius, longitude, latitude, type), **options)


def counts(path=None, radius=127.0, longitude=30.0, latitude=None, type=1, **options) -> Dict[str, Any]:
    """What the file of these settings holds, by arithmetic alone: ``vertices``, ``polygons``
    (triangles in STL and glTF), ``triangles`` (a quadrilateral counting two) and ``bytes``
    where known before it is made (else None)."""
    return _orbiform.counts(path, *_numbers(radius, longitude, latitude, type), **options)


def check(
    path, progress: Optional[Callable[[int, int, int, int], None]] = None, open: bool = False
) -> Dict[str, Any]:
    """``wld check --json``'s report of the mesh in a file, as a dict.

    ``progress`` is called now and then with (pass, passes, done, total). ``open=True`` judges
    as ``wld check --open``: open edges are no fault and their boundary loops are counted, so
    a dome is sound. A file that cannot
    be read is an ``OSError``; one that is not what its format says, a ``ValueError``.
    """
    return _json.loads(_orbiform.check(path, progress, bool(open)))
