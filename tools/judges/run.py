# Makes the table of files (orbiform's own, then wld convert's from every format to every
# format), has each judged by the tools at hand, holds every verdict against what the file
# holds (read by written.py) and prints the summary and the disagreements. scripts/judges runs it.
import argparse
import concurrent.futures
import hashlib
import json
import os
import select
import signal
import subprocess
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import written  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = ["wld", "obj", "ply", "bply", "stl", "glb", "gltf"]
EXT = {"wld": "wld", "obj": "obj", "ply": "ply", "bply": "ply", "stl": "stl", "glb": "glb",
       "gltf": "gltf"}
HOLDS_UV = {"obj", "ply", "bply", "glb", "gltf"}
HOLDS_NORMALS = HOLDS_UV
TAKES_UP = {"obj", "ply", "bply", "stl"}
RADII = ["1e-30", "1e-3", "1", "127", "1e20", "3e38"]
# 4x3 and 5x3: a band across the equator, its faces upright.
COUNTS = [(3, 1), (4, 2), (4, 3), (5, 3), (64, 32)]
TYPES = [1, 2, 3, 4]


# --- the table ---------------------------------------------------------------------------


def direct_cases():
    cases = []

    def add(radius, n, lat, kind, form, options):
        cases.append({"part": "direct", "radius": radius, "n": n, "lat": lat, "type": kind,
                      "format": form, "options": options})

    for form in FORMATS:
        for radius in RADII:
            for n, lat in COUNTS:
                for kind in TYPES:
                    add(radius, n, lat, kind, form, [])
        for radius in ["1", "127"]:
            for kind in TYPES:
                add(radius, 1000, 500, kind, form, [])
    options = [
        (["--uv"], HOLDS_UV), (["--normals"], HOLDS_NORMALS),
        (["--uv", "--normals"], HOLDS_UV), (["--triangles"], set(FORMATS)),
        (["--uv", "--normals", "--triangles"], HOLDS_UV), (["--image=map.png"], HOLDS_UV),
        (["--up=y"], TAKES_UP), (["--up=y", "--uv", "--normals"], TAKES_UP & HOLDS_UV),
        (["--zone=north", "--closed"], set(FORMATS)), (["--zone=north"], set(FORMATS)),
        (["--zone=-30,60", "--closed"], set(FORMATS)), (["--sector=-90,90"], set(FORMATS)),
        (["--sector=-90,90", "--closed"], set(FORMATS)),
        (["--sector=170,-170", "--zone=south", "--closed"], set(FORMATS)),
        (["--scale=2,1,0.5"], set(FORMATS)), (["--centre=10,-5,3"], set(FORMATS)),
        (["--zone=north", "--sector=0,90", "--closed", "--scale=1,2,3", "--centre=1,2,3",
          "--normals"], HOLDS_UV),
        (["--zone=-60,30", "--sector=-120,45", "--scale=1,2,3", "--centre=1,2,3", "--uv",
          "--normals"], HOLDS_UV),
        (["--zone=north", "--closed", "--up=y", "--triangles", "--normals"], TAKES_UP - {"stl"}),
    ]
    for opts, forms in options:
        for form in FORMATS:
            if form not in forms:
                continue
            for radius in ["1e-3", "1", "127", "1e20"]:
                for n, lat in [(3, 1), (4, 2), (64, 32)]:
                    for kind in [1, 2]:
                        add(radius, n, lat, kind, form, opts)
    return cases


def convert_cases():
    sources = []
    for radius, n, lat, kind in [("1", 4, 2, 2), ("1", 64, 32, 2), ("127", 64, 32, 1),
                                 ("1", 64, 32, 1)]:
        for form in FORMATS:
            variants = [[]]
            if form in HOLDS_UV:
                variants += [["--uv"], ["--normals"], ["--uv", "--normals"]]
            for opts in variants:
                sources.append({"radius": radius, "n": n, "lat": lat, "type": kind,
                                "format": form, "options": opts})
    sources.append({"radius": "30", "n": 24, "lat": 12, "type": 2, "format": "ply",
                    "options": ["--zone=north", "--closed", "--normals"]})
    sources.append({"radius": "30", "n": 24, "lat": 12, "type": 2, "format": "ply",
                    "options": ["--sector=-90,90", "--uv", "--normals"]})
    cases = []
    for source in sources:
        for out in FORMATS:
            for copts in ([], ["--triangles"], ["--normals"], ["--up=y"]):
                if copts and (source["n"], source["type"]) != (64, 2):
                    continue
                if copts == ["--normals"] and out not in HOLDS_NORMALS:
                    continue
                if copts == ["--up=y"] and out not in TAKES_UP:
                    continue
                cases.append({"part": "convert", "source": source, "format": out,
                              "convert": copts})
    return cases


def direct_name(c):
    opts = "".join(o.replace("--", "_").replace("=", "-").replace(",", "_").replace(".png", "")
                   for o in c["options"])
    return "r%s_%dx%d_t%d%s%s.%s" % (c["radius"], c["n"], c["lat"], c["type"], opts,
                                     "_bin" if c["format"] == "bply" else "", EXT[c["format"]])


def label(c):
    if c["part"] == "direct":
        return "orbiform %s -r%s %dx%d t%d %s" % (c["format"], c["radius"], c["n"], c["lat"],
                                                 c["type"], " ".join(c["options"]))
    s = c["source"]
    return "convert %s%s -> %s %s (r%s %dx%d t%d)" % (
        s["format"], "".join(" " + o for o in s["options"]), c["format"],
        " ".join(c["convert"]), s["radius"], s["n"], s["lat"], s["type"])


# --- the judges --------------------------------------------------------------------------


class Server:
    """One judge's process, asked one file at a time; a reply later than the limit ends it
    (the verdict: timeout) and the next question starts a new one."""

    def __init__(self, command, env=None):
        self.command, self.env, self.proc, self.buffer = command, env, None, b""

    def ask(self, request, limit):
        if self.proc is None:
            self.proc = subprocess.Popen(self.command, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         env=self.env, start_new_session=True)
            self.buffer = b""
        try:
            self.proc.stdin.write((json.dumps(request) + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.stop()
            return {"error": "the judge ended"}
        deadline = time.monotonic() + limit
        fd = self.proc.stdout.fileno()
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                if line.startswith(b"JUDGE "):
                    return json.loads(line[6:])
            left = deadline - time.monotonic()
            if left <= 0:
                self.stop()
                return {"timeout": limit}
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 1 << 16)
                if not chunk:
                    self.stop()
                    return {"error": "the judge ended (crashed) on this file"}
                self.buffer += chunk

    def stop(self):
        if self.proc is not None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
            self.proc = None


def command(argv, limit, cwd=None):
    try:
        p = subprocess.run(argv, capture_output=True, timeout=limit, cwd=cwd)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, "", "timeout after %ds" % limit


class Judges:
    def __init__(self, args):
        self.args = args
        self.local = threading.local()
        self.all_servers = []
        self.lock = threading.Lock()
        env = dict(os.environ, NODE_PATH=args.node_modules)
        py = "/usr/bin/python3"
        self.commands = {
            "open3d": ([py, os.path.join(HERE, "open3d_judge.py")], None),
            "vtk": ([py, os.path.join(HERE, "vtk_judge.py")], None),
            "blender": (["blender", "-b", "--factory-startup", "--python",
                         os.path.join(HERE, "blender_judge.py")], None),
            "validator": (["node", os.path.join(HERE, "gltf_judge.js")], env),
        }

    def server(self, name):
        servers = getattr(self.local, "servers", None)
        if servers is None:
            servers = self.local.servers = {}
        if name not in servers:
            servers[name] = Server(*self.commands[name])
            with self.lock:
                self.all_servers.append(servers[name])
        return servers[name]

    def stop(self):
        for s in self.all_servers:
            s.stop()


def judges_for(form):
    return {
        "wld": [],
        "obj": ["assimp", "open3d", "vtk", "blender"],
        "ply": ["assimp", "open3d", "vtk", "blender"],
        "bply": ["assimp", "open3d", "vtk", "blender"],
        "stl": ["assimp", "open3d", "vtk", "blender", "admesh"],
        "glb": ["validator", "assimp", "open3d", "vtk", "blender"],
        "gltf": ["validator", "assimp", "open3d", "vtk", "blender"],
    }[form]


def assimp_reading(path, limit, work):
    code, out, err = command(["assimp", "info", path], limit)
    if code is None:
        return {"timeout": limit}
    if code != 0:
        return {"error": (err or out).strip().splitlines()[-1:]}
    reading = {}
    for line in out.splitlines():
        w = line.split(":")
        if w[0] in ("Vertices", "Faces"):
            reading["pp" + w[0]] = int(w[1])
    code, out, err = command(["assimp", "info", path, "-r"], limit)
    if code != 0:
        return {"error": "raw: " + " ".join((err or out).strip().splitlines()[-1:])}
    for line in out.splitlines():
        w = line.split(":")
        if w[0] == "Vertices":
            reading["vertices"] = int(w[1])
        elif w[0] == "Faces":
            reading["faces"] = int(w[1])
    exported = os.path.join(work, "assimp-%d.obj" % threading.get_ident())
    code, out, err = command(["assimp", "export", path, exported], limit)
    if code == 0:
        with open(exported) as f:
            lines = f.read().splitlines()
        reading["uv"] = sum(1 for line in lines if line.startswith("vt "))
        reading["normals"] = sum(1 for line in lines if line.startswith("vn "))
        os.remove(exported)
    return reading


def admesh_reading(path, limit):
    code, out, err = command(["admesh", path], limit)
    if code is None:
        return {"timeout": limit}
    if code != 0:
        return {"error": (err or out).strip().splitlines()[-1:]}
    reading = {}
    for line in out.splitlines():
        if ":" not in line:
            continue
        key, value = [s.strip() for s in line.split(":", 1)]
        first = value.split()[0] if value.split() else ""
        try:
            reading[key] = float(first)
        except ValueError:
            pass
        if key == "Number of parts":
            reading["Volume"] = float(value.split(":")[-1])
    return reading


# --- holding a reading against the file --------------------------------------------------


def close(a, b, scale):
    return abs(a - b) <= 1e-6 * scale


def bounds_differ(seen, wrote):
    if "bounds" not in seen or "bounds" not in wrote:
        return None
    scale = max(abs(x) for corner in wrote["bounds"] for x in corner) or 0.0
    for s, w in zip(sum(seen["bounds"], []), sum(wrote["bounds"], [])):
        if not close(s, w, scale) and not (scale == 0 and s == w):
            return "bounds %s, wrote %s" % (seen["bounds"], wrote["bounds"])
    return None


def expect(judge, form, w, uv, normals, gltf_raw_v, reading):
    """The vertices and faces judge should report for a file that holds w (written.read), and
    what it should see of its texture points and normals; None where it has no say."""
    records = w["records"]
    # assimp and VTK count each point of a glTF's points primitive (the poles alone) as a face.
    points = w.get("pointPrimitives", 0)
    if judge == "assimp":
        v = w["corners"] if form in ("obj", "stl") else records
        return {"vertices": v, "faces": w["polygons"] + points,
                "ppFaces": w["triangulated"] + points,
                "uv": uv, "normals": normals if form != "stl" else None}
    if judge == "validator":
        return {"vertices": records, "faces": w["triangulated"], "uvSets": 1 if uv else 0,
                "attributes": 1 + bool(uv) + bool(normals), "errors": 0, "warnings": 0}
    if judge == "open3d":
        # Its OBJ, STL and glTF readers are assimp's, with its joining by position and normal.
        v = {"obj": records if not (uv or normals) else None, "stl": None, "glb": None,
             "gltf": None}.get(form, records)
        return {"vertices": v, "faces": w["triangulated"],
                "uv": (3 * w["triangulated"] if uv else 0) if form not in ("ply", "bply") else None,
                "normals": (v if normals else 0) if form != "stl" else None,
                "uvNorth": -1 if form in ("glb", "gltf") and gltf_raw_v else 1}
    if judge == "vtk":
        v = {"obj": None if (uv or normals) else records,
             "stl": w["positions"]}.get(form, records)
        # Its OBJ reader gives texture points only to the corners of faces.
        uv = uv and (w["polygons"] or form != "obj")
        return {"vertices": v, "faces": w["polygons"] if form not in ("glb", "gltf")
                else w["triangulated"] + points, "uv": (v or reading.get("vertices")) if uv else 0,
                "normals": (v or reading.get("vertices")) if normals else 0,
                "uvNorth": -1 if form in ("glb", "gltf") and gltf_raw_v else 1}
    if judge == "blender":
        v = {"stl": w["positions"]}.get(form, records)
        # Its normals are its faces' corners': none without a face.
        normals = normals if w["polygons"] else None
        return {"vertices": v, "faces": w["polygons"], "uv": w["corners"] if uv else 0,
                "normals": (v if normals else 0) if form not in ("ply", "bply", "stl")
                and normals is not None else None,
                "uvNorth": 1}
    if judge == "admesh":
        return {"Number of facets": w["polygons"]}
    return {}


def verdict(judge, form, reading, w, check, uv, normals):
    """(verdict text, list of disagreements)."""
    if "timeout" in reading:
        return "timeout", ["no answer within %ss" % reading["timeout"]]
    if "error" in reading:
        return "refused", ["%s" % reading["error"]] + reading.get("said", [])
    # VTK hands over a glTF's texture points as the file has them (the map's top at v = 0);
    # Open3D (through assimp) and Blender turn them to v = 1 at the top, as OBJ has it.
    gltf_raw_v = judge == "vtk"
    wants = expect(judge, form, w, uv, normals, gltf_raw_v, reading)
    problems = []
    for key, want in wants.items():
        if want is None:
            continue
        seen = reading.get(key)
        if key in ("uv", "normals") and judge == "assimp":
            # Its export makes normals (and keeps texture points) of its own: only what we
            # wrote is looked for.
            if want and not seen:
                problems.append("%s %s, wrote %s" % (key, seen, want))
            continue
        if key == "uvNorth" and (not uv or wants.get("uv") is None or not reading.get("uv")):
            continue
        if seen != want:
            problems.append("%s %s, wrote %s" % (key, seen, want))
    b = bounds_differ(reading, w)
    if b:
        problems.append(b)
    if reading.get("uvRange") and (reading["uvRange"][0] < -1e-6 or reading["uvRange"][1] > 1 + 1e-6):
        problems.append("texture points outside 0..1: %s" % reading["uvRange"])
    # An STL's normals are its facets' (held against their winding by written.py).
    if form != "stl" and w["polygons"]:
        if reading.get("normalLength", 0) > 1e-3:
            problems.append("a normal of length off by %g" % reading["normalLength"])
        if reading.get("normalsInward"):
            problems.append("%d normals point inwards" % reading["normalsInward"])
    # Open3D's watertight judgement against wld check's: a closed surface without faults.
    closed_surface = check.get("status") == "sound" and not check.get("openShape")
    if judge == "open3d" and "watertight" in reading and reading["watertight"] != closed_surface \
            and not collapsed(check):
        problems.append("watertight %s, wld check %s%s" % (
            reading["watertight"], check.get("status"), " (open)" if check.get("openShape") else ""))
    if judge == "admesh" and not check.get("openShape"):
        faults = {k: reading.get(k) for k in ("Degenerate facets", "Edges fixed", "Facets removed",
                                               "Facets added", "Facets reversed", "Backwards edges",
                                               "Normals fixed")}
        clean = (not any(faults.values()) and reading.get("Number of parts") == 1
                 and reading.get("Total disconnected facets", 0) == 0)
        if clean != (check.get("status") == "sound"):
            problems.append("admesh %s (%s), wld check %s" % (
                "clean" if clean else "faults", {k: v for k, v in faults.items() if v},
                check.get("status")))
    if judge == "validator" and reading.get("said"):
        problems += reading["said"]
    if reading.get("said") and problems and judge != "validator":
        problems.append("it said: " + " | ".join(reading["said"]))
    return ("agrees" if not problems else "DISAGREES"), problems


def check_verdict(check, w, form, kind, warned_no_area, open_shape, want_vertices=None):
    """wld check's report against the file: counts, and sound wherever nothing is expected;
    type 1's collapse (faces without area, corners on one point, the edges these leave used
    more than twice) is named as the known trap it is."""
    if "error" in check:
        return "refused", [check["error"]]
    problems = []
    faults = check.get("faults", {})
    no_area = faults.get("noArea", {}).get("count", 0)
    repeated = faults.get("repeatedCorners", {}).get("count", 0)
    if w is not None:
        if check.get("polygons") != w["polygons"]:
            problems.append("polygons %s, file %s" % (check.get("polygons"), w["polygons"]))
        if check.get("triangles") != w["triangles"] or check.get("quadrilaterals") != w["quads"]:
            problems.append("triangles/quads %s/%s, file %s/%s" % (
                check.get("triangles"), check.get("quadrilaterals"), w["triangles"], w["quads"]))
        if form != "stl" and check.get("vertices") != w["records"]:
            problems.append("vertices %s, file %s" % (check.get("vertices"), w["records"]))
    if want_vertices is not None and check.get("vertices") != want_vertices:
        problems.append("vertices %s, wanted %s" % (check.get("vertices"), want_vertices))
    collapse = {"noArea", "repeatedCorners", "overusedEdges"} if kind == 1 else set()
    others = {k: v["count"] for k, v in faults.items() if v["count"] and k not in collapse
              and not (open_shape and k == "openEdges")}
    if others:
        problems.append("faults %s" % others)
    if warned_no_area is not None and not (no_area <= warned_no_area <= no_area + repeated):
        problems.append("orbiform warned of %s faces without area, check finds %d (and %d with "
                        "corners on one point)" % (warned_no_area, no_area, repeated))
    if check.get("status") != "sound" and not (collapse and (no_area or repeated)) and not others:
        problems.append("status %s" % check.get("status"))
    if problems:
        return "DISAGREES", problems
    if kind == 1 and (no_area or repeated):
        return "known", ["known: type 1's whole numbers put corners on one point"]
    return "agrees", []


# --- one file ----------------------------------------------------------------------------


def orbiform_argv(args, c, path):
    argv = [args.orbiform, "--text", "--radius=" + c["radius"], "--longitude=%d" % c["n"],
            "--latitude=%d" % c["lat"], "--type=%d" % c["type"], "--output=" + path]
    if c["format"] == "bply":
        argv.append("--binary")
    return argv + c["options"]


def run_case(c, args, judges, seen_bytes, seen_lock):
    form = c["format"]
    rows = {}
    if c["part"] == "direct":
        path = os.path.join(args.work, "direct", direct_name(c))
        code, out, err = command(orbiform_argv(args, c, path), args.limit * 4, cwd=os.path.join(args.work, "direct"))
        opts = c["options"]
        joins = False
        uv = any(o in ("--uv",) or o.startswith("--image") for o in opts)
        normals = "--normals" in opts
        open_shape = any(o.startswith(("--zone", "--sector")) for o in opts) and "--closed" not in opts
        warned = None
        if code == 0:
            warned = 0
            for line in err.splitlines():
                if "have no area" in line or "has no area" in line:
                    warned = int(line.split("warning: ")[1].split()[0])
    else:
        s = c["source"]
        src = os.path.join(args.work, "sources", direct_name(dict(s, part="direct")))
        name = os.path.basename(src).replace(".", "_") + "__" + "".join(
            o.replace("--", "_").replace("=", "-") for o in c["convert"]) + "." + EXT[form]
        path = os.path.join(args.work, "convert", ("bin_" if form == "bply" else "") + name)
        argv = [args.wld, "convert"] + c["convert"] + (["--binary"] if form == "bply" else [])
        code, out, err = command(argv + [src, path], args.limit * 4)
        sopts = s["options"]
        uv = "--uv" in sopts and s["format"] in HOLDS_UV and form in HOLDS_UV
        normals = form in HOLDS_NORMALS and ("--normals" in c["convert"] or (
            "--normals" in sopts and s["format"] in HOLDS_NORMALS))
        open_shape = any(o.startswith(("--zone", "--sector")) for o in sopts) and \
            "--closed" not in sopts
        warned = None
        # Copies of a point are joined where the source holds what they were copied for and
        # the output keeps none of it.
        source_holds = s["format"] in HOLDS_UV and ("--uv" in sopts or "--normals" in sopts)
        joins = source_holds and not uv and not normals or s["format"] == "stl"
        if s["format"] != "wld":
            c["sourceFacts"] = written.read(src, s["format"])
        else:
            c["sourceFacts"] = {"records": None, "positions": None}
    if code != 0:
        return c, {"make": ("refused", ["status %s: %s" % (code, err.strip()[-300:])])}, None
    rows["make"] = ("agrees", [])
    w = written.read(path, form) if form != "wld" else None
    if w is not None:
        if bool(w["uv"]) != bool(uv) or bool(w["normals"]) != bool(normals):
            rows["make"] = ("DISAGREES", ["file holds uv %s normals %s, asked %s %s" % (
                w["uv"], w["normals"], uv, normals)])
        if c["part"] == "convert" and form != "stl":
            want = c["sourceFacts"]["positions" if joins else "records"]
            if want is not None and w["records"] != want and not (uv or normals):
                rows["make"] = ("DISAGREES", ["%d vertex records, wanted %d (the source's %s)" % (
                    w["records"], want, "positions" if joins else "records")])
        if w["normalLength"] > 1e-6:
            rows["make"] = ("DISAGREES", ["a normal written %g off unit length" % w["normalLength"]])
        if w.get("facetNormalsAgainstWinding"):
            rows["make"] = ("DISAGREES", ["%d facet normals against their corners' winding" %
                                          w["facetNormalsAgainstWinding"]])
    code, out, err = command([args.wld, "check", "--json"] + (["--open"] if open_shape else [])
                             + (["--from=ply"] if form == "bply" else []) + [path], args.limit)
    try:
        check = json.loads(out)
    except ValueError:
        check = {"error": "status %s: %s" % (code, err.strip()[-300:])}
    kind = c["type"] if c["part"] == "direct" else c["source"]["type"]
    check["openShape"] = open_shape
    want_vertices = None
    if c["part"] == "convert" and form == "wld":
        want_vertices = c["sourceFacts"]["positions" if joins else "records"]
    rows["wld check"] = check_verdict(check, w, form, kind, warned, open_shape, want_vertices)
    if w is None:
        return c, rows, None
    with open(path, "rb") as f:
        digest = (form, hashlib.sha1(f.read()).hexdigest(), uv, normals)
    with seen_lock:
        earlier = seen_bytes.get(digest)
        if earlier is None:
            seen_bytes[digest] = event = threading.Event()
            shared = {}
            event.shared = shared
    if earlier is not None:
        earlier.wait()
        rows.update({k: v for k, v in earlier.shared.items()})
        return c, rows, earlier.label
    up = 1 if form in ("glb", "gltf") else 2
    centre = [0.0, 0.0, 0.0]
    if c["part"] == "direct":
        for o in c["options"]:
            if o.startswith("--centre="):
                centre = [float(x) for x in o.split("=")[1].split(",")]
        if "--up=y" in c["options"]:
            up = 1
            centre = [centre[0], centre[2], -centre[1]]
    elif "--up=y" in c["convert"]:
        up = 1
    if form in ("glb", "gltf"):
        centre = [centre[0], centre[2], -centre[1]]
    request = {"file": path, "format": "ply" if form == "bply" else form, "centre": centre,
               "up": up}
    limit = args.limit * (10 if c.get("n", c.get("source", {}).get("n")) == 1000 else 1)
    try:
        judge_all(args, judges, form, path, request, limit, rows, w, check, uv, normals, c)
    finally:
        event.label = label(c)
        event.shared.update({k: v for k, v in rows.items() if k not in ("make", "wld check")})
        event.set()
    if c.get("n") == 1000 and all(v[0] == "agrees" for v in rows.values()):
        os.remove(path)
    return c, rows, None


def judge_all(args, judges, form, path, request, limit, rows, w, check, uv, normals, case):
    for judge in judges_for(form):
        if judge in args.skip:
            continue
        if judge == "assimp":
            reading = assimp_reading(path, limit, args.work)
        elif judge == "admesh":
            reading = admesh_reading(path, limit)
        else:
            reading = judges.server(judge).ask(request, limit)
        rows[judge] = verdict(judge, form, reading, w, check, uv, normals)
        cause = known_cause(judge, form, w, reading, rows[judge][1], check, case)
        if rows[judge][0] != "agrees" and cause:
            rows[judge] = ("known", [cause] + rows[judge][1])
        rows[judge] = (rows[judge][0], rows[judge][1], reading)


def collapsed(check):
    faults = check.get("faults", {})
    return sum(faults.get(k, {}).get("count", 0) for k in ("noArea", "repeatedCorners"))


def only(problems, *starts):
    return all(any(str(p).startswith(s) or s in str(p) for s in starts) for p in problems)


def known_cause(judge, form, w, reading, problems, check, case):
    """The README's known traps and the tools' limits run down before, where the judge's own
    words or the file show one to be the cause."""
    said = " ".join(reading.get("said", []))
    kind = case["type"] if case["part"] == "direct" else case["source"]["type"]
    radius = float(case["radius"] if case["part"] == "direct" else case["source"]["radius"])
    if w["polygons"] == 0 and (judge in ("assimp", "admesh") and "error" in reading
                               or judge == "open3d" and reading.get("vertices") == 0):
        return "limit: a mesh of no faces (the poles alone) is refused"
    if judge == "admesh" and w["polygons"] < 4 and "wrong size" in str(reading.get("error")):
        return "limit: admesh refuses an STL of fewer than 4 facets"
    if judge == "admesh" and kind == 1 and collapsed(check) and "timeout" in reading:
        return "limit: admesh's repair does not end on a collapsed type 1 mesh"
    if kind == 1 and collapsed(check) and only(problems, "vertices", "faces", "normal",
                                               "it said", "bounds"):
        return "known: type 1's whole numbers put corners on one point"
    # Its OBJ and STL reader (assimp's) gives a point a vertex for each texture point, normal
    # or facet normal it has.
    repeats = w["records"] != w["positions"] or form == "stl" or (
        form == "obj" and w.get("distinctCorners", 0) > w["records"])
    if judge == "open3d" and only(problems, "watertight False") and repeats:
        return "known: Open3D judges watertight by index, and the file repeats a point"
    if judge == "open3d" and form in ("obj", "glb", "gltf") and radius <= 1e-3 and only(
            problems, "vertices", "bounds", "watertight False"):
        return "known: Open3D (through assimp) joins nearby vertices of a tiny mesh"
    if judge == "open3d" and radius < 1e-4 and only(problems, "watertight False"):
        return "known: Open3D's fixed tolerances find faces crossing at a tiny radius"
    if judge == "blender" and radius >= 1e20 and only(problems, "a normal of length",
                                                      "normals point inwards"):
        return "limit: Blender's single-precision custom normals at a radius of 1e20"
    if judge == "admesh" and radius in (1e-30, 1e20, 3e38) and only(problems, "'Normals fixed'"):
        return "limit: admesh's single-precision facet normals under- or overflow"
    if judge == "open3d" and form == "obj" and w["quads"] and "Skipping non-triangle" in said:
        return "known: Open3D reads no four-sided OBJ faces"
    if judge == "open3d" and form in ("ply", "bply") and w["quads"] and "Read PLY failed" in said:
        return "known: Open3D's PLY reader stops at a four-sided face it cannot cut"
    return None


def guarded(c, *rest):
    try:
        return run_case(c, *rest)
    except Exception:  # this script's own fault, shown in the table as such
        return c, {"make": ("refused", ["judges script: " + traceback.format_exc()[-400:]])}, None


# --- the run and its report --------------------------------------------------------------


def make_sources(args):
    os.makedirs(os.path.join(args.work, "sources"), exist_ok=True)
    seen = {}
    for c in convert_cases():
        s = dict(c["source"], part="direct")
        path = os.path.join(args.work, "sources", direct_name(s))
        if path in seen:
            continue
        seen[path] = subprocess.run(orbiform_argv(args, s, path), capture_output=True).returncode
    return seen


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--orbiform", required=True)
    p.add_argument("--wld", required=True)
    p.add_argument("--pictures", required=True)
    p.add_argument("--node-modules", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--limit", type=int, default=60, help="seconds a judge may take on a file")
    p.add_argument("--part", choices=["all", "direct", "convert"], default="all")
    p.add_argument("--skip", default="", help="judges left out, comma-separated")
    p.add_argument("--only", default="", help="only cases whose label holds this text")
    args = p.parse_args()
    args.skip = set(filter(None, args.skip.split(",")))
    for d in ("direct", "convert", "sources"):
        os.makedirs(os.path.join(args.work, d), exist_ok=True)
    subprocess.run([args.pictures, "map", os.path.join(args.work, "direct", "map.png")], check=True)
    cases = []
    if args.part in ("all", "direct"):
        cases += direct_cases()
    if args.part in ("all", "convert"):
        make_sources(args)
        cases += convert_cases()
    if args.only:
        cases = [c for c in cases if args.only in label(c)]
    # The largest first, so that they do not end the run alone.
    cases.sort(key=lambda c: -(c.get("n") or c["source"]["n"]))
    judges = Judges(args)

    def end(signum, frame):
        # The judges stand in sessions of their own: a signal to this run does not reach them.
        judges.stop()
        os._exit(128 + signum)

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, end)
    seen_bytes, seen_lock = {}, threading.Lock()
    results = []
    started = time.monotonic()
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(guarded, c, args, judges, seen_bytes, seen_lock) for c in cases]
            for i, f in enumerate(concurrent.futures.as_completed(futures)):
                results.append(f.result())
                if (i + 1) % 200 == 0:
                    print("judges: %d of %d files, %.0f s" % (i + 1, len(cases),
                                                               time.monotonic() - started),
                          file=sys.stderr, flush=True)
    finally:
        judges.stop()
    report(results, args, time.monotonic() - started)


def report(results, args, seconds):
    columns = ["make", "wld check", "validator", "assimp", "open3d", "vtk", "blender", "admesh"]
    table = {}
    disagreements = []
    same = 0
    for c, rows, earlier in results:
        same += earlier is not None
        key = (c["part"], c["format"])
        line = table.setdefault(key, {k: {} for k in columns})
        for judge, row in rows.items():
            v = row[0]
            line[judge][v] = line[judge].get(v, 0) + 1
            if v != "agrees":
                disagreements.append((label(c), judge, row[1], row[2] if len(row) > 2 else None))
    print("\n%d files (%d of them byte for byte an earlier file of the table, its judges' "
          "verdicts taken over) in %.0f s\n" % (len(results), same, seconds))
    print("%-16s" % "part/format" + "".join("%-15s" % k for k in columns))
    for (part, form), line in sorted(table.items()):
        cells = []
        for k in columns:
            counts = line[k]
            if not counts:
                cells.append("-")
            else:
                cells.append(" ".join("%s%d" % ({"agrees": "ok", "DISAGREES": "X",
                                                  "refused": "R", "timeout": "T", "known": "K"}[v], n)
                                      for v, n in sorted(counts.items())))
        print("%-16s" % (part + "/" + form) + "".join("%-15s" % x for x in cells))
    print("\n%d disagreements:" % len(disagreements))
    for what, judge, problems, reading in sorted(disagreements):
        print("- %s | %s: %s" % (what, judge, "; ".join(str(p) for p in problems)))
    with open(os.path.join(args.work, "disagreements.json"), "w") as f:
        json.dump([{"file": w, "judge": j, "problems": p, "reading": r}
                   for w, j, p, r in disagreements], f, indent=1)


if __name__ == "__main__":
    main()
