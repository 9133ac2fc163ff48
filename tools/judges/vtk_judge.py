# VTK (Debian's python3-vtk9) reads each file named on standard input with its reader for the
# format; a glTF's blocks are appended into one mesh.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesh_facts  # noqa: E402
import vtk  # noqa: E402

READERS = {"obj": vtk.vtkOBJReader, "ply": vtk.vtkPLYReader, "stl": vtk.vtkSTLReader,
           "glb": vtk.vtkGLTFReader, "gltf": vtk.vtkGLTFReader}


class Errors(vtk.vtkOutputWindow):
    """Keeps the readers' error and warning texts instead of printing them."""

    def __init__(self):
        super().__init__()
        self.texts = []

    def DisplayText(self, text):
        self.texts.append(text.strip())

    DisplayErrorText = DisplayWarningText = DisplayGenericWarningText = DisplayText


errors = Errors()
vtk.vtkOutputWindow.SetInstance(errors)


def judge(request):
    errors.texts = []
    reader = READERS[request["format"]]()
    reader.SetFileName(request["file"])
    reader.Update()
    data = reader.GetOutput()
    if data.IsA("vtkMultiBlockDataSet"):
        append = vtk.vtkAppendPolyData()
        it = data.NewIterator()
        it.InitTraversal()
        while not it.IsDoneWithTraversal():
            append.AddInputData(it.GetCurrentDataObject())
            it.GoToNextItem()
        append.Update()
        data = append.GetOutput()
    n = data.GetNumberOfPoints()
    points = [data.GetPoint(i) for i in range(n)]
    pd = data.GetPointData()
    t = pd.GetTCoords()
    uvs = [t.GetTuple2(i) for i in range(n)] if t else None
    nm = pd.GetNormals()
    normals = [nm.GetTuple3(i) for i in range(n)] if nm else None
    out = mesh_facts.facts(points, data.GetNumberOfCells(), uvs, points if uvs else None, normals,
                           request["centre"], request["up"])
    out["said"] = [e for e in errors.texts if e][-3:]
    if reader.GetErrorCode():
        out["error"] = "error code %d" % reader.GetErrorCode()
    return out


mesh_facts.serve(judge)
