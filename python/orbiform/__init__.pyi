import os
from typing import Any, Callable, Dict, Literal, Optional, Sequence, Union

import numpy
import numpy.typing

_Path = Union[str, bytes, "os.PathLike[str]", int]
_Format = Literal["wld", "obj", "ply", "stl", "glb", "gltf"]
_Zone = Union[None, Literal["north", "south"], Sequence[float]]

class SettingsError(ValueError): ...
class MalformedFile(ValueError): ...
class IoError(OSError): ...

class Mesh:
    vertices: numpy.typing.NDArray[numpy.float64]
    faces: numpy.typing.NDArray[Union[numpy.int32, numpy.int64]]
    quads: Optional[numpy.typing.NDArray[Union[numpy.int32, numpy.int64]]]
    caps: Optional[numpy.typing.NDArray[Union[numpy.int32, numpy.int64]]]
    normals: Optional[numpy.typing.NDArray[numpy.float64]]
    uv: Optional[numpy.typing.NDArray[numpy.float64]]
    def __init__(self, arrays: Dict[str, Any]) -> None: ...

def sphere(
    radius: float = ...,
    longitude: float = ...,
    latitude: Optional[float] = ...,
    type: float = ...,
    *,
    triangles: bool = ...,
    uv: bool = ...,
    normals: bool = ...,
    up: Literal["z", "y"] = ...,
    zone: _Zone = ...,
    sector: Optional[Sequence[float]] = ...,
    scale: Optional[Sequence[float]] = ...,
    centre: Optional[Sequence[float]] = ...,
    closed: bool = ...,
) -> Mesh: ...
def write(
    path: _Path,
    radius: float = ...,
    longitude: float = ...,
    latitude: Optional[float] = ...,
    type: float = ...,
    *,
    format: Optional[_Format] = ...,
    triangles: bool = ...,
    uv: bool = ...,
    normals: bool = ...,
    binary: bool = ...,
    up: Literal["z", "y"] = ...,
    image: Union[None, str, "os.PathLike[str]"] = ...,
    zone: _Zone = ...,
    sector: Optional[Sequence[float]] = ...,
    scale: Optional[Sequence[float]] = ...,
    centre: Optional[Sequence[float]] = ...,
    closed: bool = ...,
) -> None: ...
def counts(
    path: Optional[_Path] = ...,
    radius: float = ...,
    longitude: float = ...,
    latitude: Optional[float] = ...,
    type: float = ...,
    *,
    format: Optional[_Format] = ...,
    triangles: bool = ...,
    uv: bool = ...,
    normals: bool = ...,
    binary: bool = ...,
    up: Literal["z", "y"] = ...,
    image: Union[None, str, "os.PathLike[str]"] = ...,
    zone: _Zone = ...,
    sector: Optional[Sequence[float]] = ...,
    scale: Optional[Sequence[float]] = ...,
    centre: Optional[Sequence[float]] = ...,
    closed: bool = ...,
) -> Dict[str, Optional[int]]: ...
def check(
    path: _Path,
    progress: Optional[Callable[[int, int, int, int], None]] = ...,
    open: bool = ...,
) -> Dict[str, Any]: ...
