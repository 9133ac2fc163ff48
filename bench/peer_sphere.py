# The peer of bench/run: a general 3D library's sphere of the same size, saved as ASCII PLY.
#
#   python3 bench/peer_sphere.py LONGITUDE LATITUDE FILE
import sys

import vtkmodules.vtkFiltersSources as sources
import vtkmodules.vtkIOPLY as ply

longitude, latitude, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
sphere = sources.vtkSphereSource()
sphere.SetRadius(127.0)
sphere.SetThetaResolution(longitude)
sphere.SetPhiResolution(latitude + 1)
writer = ply.vtkPLYWriter()
writer.SetInputConnection(sphere.GetOutputPort())
writer.SetFileTypeToASCII()
writer.SetFileName(name)
if writer.Write() != 1:
    sys.exit("peer: cannot write " + name)
