# What a judge's reading shows, in the file's own axes: the counts, the bounds, and for the
# texture points and normals whether they stand the right way (north at the map's top, normals
# outwards). Shared by the judges that hand over arrays (Open3D, VTK, Blender).
import json
import sys


def facts(points, faces, uvs=None, uv_points=None, normals=None, centre=(0, 0, 0), up=2):
    """points: (x, y, z) list; faces: number of faces; uvs: (u, v) list with uv_points the
    point of each; normals: one a point or None."""
    out = {"vertices": len(points), "faces": faces}
    if points:
        out["bounds"] = [[min(p[i] for p in points) for i in range(3)],
                         [max(p[i] for p in points) for i in range(3)]]
    out["uv"] = len(uvs) if uvs else 0
    if uvs:
        out["uvRange"] = [min(min(t) for t in uvs), max(max(t) for t in uvs)]
        # The sign of v's covariance with the height: +1 where north is at v = 1.
        vs = [t[1] for t in uvs]
        hs = [p[up] for p in uv_points]
        mv = sum(vs) / len(vs)
        mh = sum(hs) / len(hs)
        cov = sum((v - mv) * (h - mh) for v, h in zip(vs, hs))
        out["uvNorth"] = (cov > 0) - (cov < 0)
    out["normals"] = len(normals) if normals else 0
    if normals:
        worst_len = 0.0
        inward = 0
        for n, p in zip(normals, points):
            length = sum(c * c for c in n) ** 0.5
            worst_len = max(worst_len, abs(length - 1))
            d = [p[i] - centre[i] for i in range(3)]
            reach = sum(c * c for c in d) ** 0.5
            if reach > 0 and sum(n[i] * d[i] for i in range(3)) < -1e-3 * reach:
                inward += 1
        out["normalLength"] = worst_len
        out["normalsInward"] = inward
    return out


def serve(judge):
    """Answers one request a line on standard input ({"file", "format", "centre", "up"}) with
    one line "JUDGE {...}" on standard output; a failure is the answer's "error"."""
    for line in sys.stdin:
        request = json.loads(line)
        try:
            answer = judge(request)
        except Exception as error:  # a tool's refusal is a verdict, not the server's end
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write("JUDGE " + json.dumps(answer) + "\n")
        sys.stdout.flush()
