# One measurement of bench/python, in a process of its own:
#
#   python3 bench/python_module.py sphere N L          orbiform.sphere, then its figures
#   python3 bench/python_module.py peer R              Open3D's create_sphere(resolution=R)
#   python3 bench/python_module.py write N L TYPE FILE orbiform.write of FILE
#   python3 bench/python_module.py warm N L R          both in one process, taking turns, three
#                                                      times: the last round's seconds of each,
#                                                      the memory their earlier rounds touched
#                                                      then ready for reuse
#
# Prints the seconds the call took, and for sphere the peak memory past what the process
# held after its imports and the arrays' own bytes, in MiB.
import resource
import sys
import time

import numpy  # noqa: F401 (held before the baseline, as a user's script holds it)

kind = sys.argv[1]
if kind == "warm":
    import open3d
    import orbiform

    n, lines, resolution = (int(a) for a in sys.argv[2:5])
    for _ in range(3):
        start = time.perf_counter()
        mesh = orbiform.sphere(1, n, lines, 3, triangles=True)
        ours = time.perf_counter() - start
        del mesh
        start = time.perf_counter()
        peer = open3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=resolution)
        theirs = time.perf_counter() - start
        del peer
    print(f"{ours:.4f} {theirs:.4f}")
    sys.exit()
if kind == "peer":
    import open3d

    resolution = int(sys.argv[2])
    start = time.perf_counter()
    mesh = open3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=resolution)
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f} {len(mesh.vertices)}")
    sys.exit()

import orbiform

baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
n, lines = int(sys.argv[2]), int(sys.argv[3])
if kind == "sphere":
    start = time.perf_counter()
    mesh = orbiform.sphere(1, n, lines, 3, triangles=True)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    arrays = mesh.vertices.nbytes + mesh.faces.nbytes
    print(f"{seconds:.4f} {len(mesh.vertices)} {(peak - baseline) / 2**20:.1f} {arrays / 2**20:.1f}")
else:
    start = time.perf_counter()
    orbiform.write(sys.argv[5], 127, n, lines, float(sys.argv[4]))
    print(f"{time.perf_counter() - start:.4f}")
