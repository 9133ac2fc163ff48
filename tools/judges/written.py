# What a file we wrote holds, read from its bytes by this small reader of its own: vertex
# records, distinct positions, polygons by corners, texture points, normals and bounds. It is
# what the judges' readings are held against; a world file is left to wld check.
import base64
import json
import struct


def _longest_miss(normals):
    """How far the longest or shortest normal is from unit length."""
    return max((abs(sum(c * c for c in n) ** 0.5 - 1) for n in normals), default=0.0)


def _facts(points, polygons, uv, normals, corners_distinct=None, normal_values=()):
    tri = sum(1 for p in polygons if p == 3)
    quad = sum(1 for p in polygons if p == 4)
    out = {
        "records": len(points),
        "positions": len(set(points)),
        "polygons": len(polygons),
        "triangles": tri,
        "quads": quad,
        "others": len(polygons) - tri - quad,
        "corners": sum(polygons),
        "triangulated": sum(p - 2 for p in polygons),
        "uv": uv,
        "normals": normals,
        "normalLength": _longest_miss(normal_values),
    }
    if corners_distinct is not None:
        out["distinctCorners"] = corners_distinct
    if points:
        out["bounds"] = [[min(p[i] for p in points) for i in range(3)],
                         [max(p[i] for p in points) for i in range(3)]]
    return out


def _obj(data):
    points, polygons, uv, normals, corners, values = [], [], 0, 0, set(), []
    for line in data.decode("ascii").splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "v":
            points.append(tuple(float(w) for w in words[1:4]))
        elif words[0] == "vt":
            uv += 1
        elif words[0] == "vn":
            normals += 1
            values.append(tuple(float(w) for w in words[1:4]))
        elif words[0] == "f":
            polygons.append(len(words) - 1)
            corners.update(words[1:])
    return _facts(points, polygons, uv, normals, len(corners), values)


_PLY_TYPES = {"char": "b", "uchar": "B", "short": "h", "ushort": "H", "int": "i", "uint": "I",
              "float": "f", "double": "d", "int8": "b", "uint8": "B", "int16": "h",
              "uint16": "H", "int32": "i", "uint32": "I", "float32": "f", "float64": "d"}


def _ply(data):
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").splitlines()
    elements = []
    for line in header:
        w = line.split()
        if w[0] == "element":
            elements.append((w[1], int(w[2]), []))
        elif w[0] == "property":
            elements[-1][2].append(w[1:])
    binary = any(line.startswith("format binary") for line in header)
    points, polygons, rows_of = [], [], {}
    if binary:
        at = end
        for name, count, props in elements:
            rows = []
            for _ in range(count):
                row = {}
                for p in props:
                    if p[0] == "list":
                        (n,) = struct.unpack_from("<" + _PLY_TYPES[p[1]], data, at)
                        at += struct.calcsize(_PLY_TYPES[p[1]])
                        size = struct.calcsize(_PLY_TYPES[p[2]])
                        row[p[3]] = struct.unpack_from("<%d%s" % (n, _PLY_TYPES[p[2]]), data, at)
                        at += n * size
                    else:
                        (row[p[1]],) = struct.unpack_from("<" + _PLY_TYPES[p[0]], data, at)
                        at += struct.calcsize(_PLY_TYPES[p[0]])
                rows.append(row)
            rows_of[name] = rows
    else:
        lines = iter(data[end:].decode("ascii").splitlines())
        for name, count, props in elements:
            rows = []
            for _ in range(count):
                words = next(lines).split()
                row, i = {}, 0
                for p in props:
                    if p[0] == "list":
                        n = int(words[i])
                        row[p[3]] = words[i + 1:i + 1 + n]
                        i += 1 + n
                    else:
                        row[p[1]] = float(words[i])
                        i += 1
                rows.append(row)
            rows_of[name] = rows
    vertex = rows_of.get("vertex", [])
    points = [(r["x"], r["y"], r["z"]) for r in vertex]
    names = {p[-1] for e in elements if e[0] == "vertex" for p in e[2]}
    uv = len(vertex) if names & {"s", "u", "texture_u"} else 0
    normals = len(vertex) if "nx" in names else 0
    values = [(r["nx"], r["ny"], r["nz"]) for r in vertex] if normals else ()
    for r in rows_of.get("face", []):
        polygons.append(len(r.get("vertex_indices", r.get("vertex_index", ()))))
    return _facts(points, polygons, uv, normals, None, values)


def _stl(data):
    (count,) = struct.unpack_from("<I", data, 80)
    points, against = [], 0
    for i in range(count):
        floats = struct.unpack_from("<12f", data, 84 + 50 * i)
        a, b, c = floats[3:6], floats[6:9], floats[9:12]
        points += [a, b, c]
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        cross = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        if sum(x * x for x in cross) > 0 and sum(floats[k] * cross[k] for k in range(3)) <= 0:
            against += 1
    out = _facts(points, [3] * count, 0, 0, None, [f for f in (
        struct.unpack_from("<3f", data, 84 + 50 * i) for i in range(count)) if any(f)])
    out["records"] = 3 * count
    out["facetNormalsAgainstWinding"] = against
    return out


def _gltf(data, binary):
    if binary:
        (json_size,) = struct.unpack_from("<I", data, 12)
        doc = json.loads(data[20:20 + json_size])
        at = 20 + json_size
        buffer = data[at + 8:]
    else:
        doc = json.loads(data)
        uri = doc["buffers"][0]["uri"]
        buffer = base64.b64decode(uri[uri.index(",") + 1:])

    def read(index):
        a = doc["accessors"][index]
        view = doc["bufferViews"][a["bufferView"]]
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}[a["type"]]
        code = {5126: "f", 5125: "I", 5123: "H", 5121: "B"}[a["componentType"]]
        size = struct.calcsize(code) * width
        stride = view.get("byteStride", size)
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        return [struct.unpack_from("<%d%s" % (width, code), buffer, start + i * stride)
                for i in range(a["count"])]

    points, polygons, uv, normals, values, point_count = [], [], 0, 0, [], 0
    for mesh in doc["meshes"]:
        for prim in mesh["primitives"]:
            attrs = prim["attributes"]
            points += read(attrs["POSITION"])
            uv += doc["accessors"][attrs["TEXCOORD_0"]]["count"] if "TEXCOORD_0" in attrs else 0
            if "NORMAL" in attrs:
                values += read(attrs["NORMAL"])
                normals += len(values)
            if prim.get("mode", 4) == 0:
                point_count += doc["accessors"][attrs["POSITION"]]["count"]
            if prim.get("mode", 4) == 4:
                count = doc["accessors"][prim["indices"]]["count"] if "indices" in prim else \
                    doc["accessors"][attrs["POSITION"]]["count"]
                polygons += [3] * (count // 3)
    out = _facts(points, polygons, uv, normals, None, values)
    out["pointPrimitives"] = point_count
    return out


def read(path, form):
    with open(path, "rb") as f:
        data = f.read()
    if form == "obj":
        return _obj(data)
    if form in ("ply", "bply"):
        return _ply(data)
    if form == "stl":
        return _stl(data)
    return _gltf(data, form == "glb")
