#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbiform::testing {

// Small world files drawn by hand, each clockwise seen from outside unless said otherwise.
//
// The cube: vertex i at (i & 1, (i >> 1) & 1, (i >> 2) & 1).
//
//        6 ------ 7          z
//       /|       /|          |  y
//      4 ------ 5 |          | /
//      | 2 -----|-3          |/___ x
//      |/       |/
//      0 ------ 1
inline const std::vector<std::string> cubeFaces = {"4, 0 , 1 , 3 , 2 ,0,", "4, 4 , 6 , 7 , 5 ,0,",
                                                   "4, 0 , 4 , 5 , 1 ,0,", "4, 2 , 3 , 7 , 6 ,0,",
                                                   "4, 0 , 2 , 6 , 4 ,0,", "4, 1 , 5 , 7 , 3 ,0,"};

inline std::string cubeVertices() {
  std::string text = " 8 ,\r\n";
  for (int i = 0; i < 8; ++i) {
    text += " " + std::to_string(i & 1) + " , " + std::to_string((i >> 1) & 1) + " , " +
            std::to_string((i >> 2) & 1) + " ,\r\n";
  }
  return text;
}

inline std::string cubeWith(const std::vector<std::string>& faces) {
  std::string text = cubeVertices() + " " + std::to_string(faces.size()) + " ,\r\n";
  for (const std::string& face : faces) {
    text += face + "\r\n";
  }
  return text;
}

inline std::string cube() {
  return cubeWith(cubeFaces);
}

// A tetrahedron at the corner of the axes, the south-cap layout for the faces at vertex 0.
inline const std::string tetrahedron =
    " 4 ,\r\n"
    " 0 , 0 , 0 ,\r\n"
    " 1 , 0 , 0 ,\r\n"
    " 0 , 1 , 0 ,\r\n"
    " 0 , 0 , 1 ,\r\n"
    " 4 ,\r\n"
    "3,0, 1 , 2 ,0,\r\n"
    "3,0, 3 , 1 ,0,\r\n"
    "3,0, 2 , 3 ,0,\r\n"
    "3, 1 , 3 , 2 ,0,\r\n";

// The corners of a right triangle at the origin, (0,0,0), (1,0,0) and (0,1,0), with their
// count line: a world file's vertex section, its polygons to follow.
inline const std::string triangleVertices =
    " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n";
// That triangle as the one face a reader makes of it, corners reversed: 2, 1, 0.
inline const std::string triangleFace = triangleVertices + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n";

// What an earlier run left in DAZAZOVO.WLD: a run that fails or is refused keeps it, byte for
// byte. Drawn unlike any file the program writes (poles at -1 and 1), so that it cannot be
// mistaken for one.
inline constexpr std::string_view earlierMesh = " 2 ,\r\n 0 , 0 ,-1 ,\r\n 0 , 0 , 1 ,\r\n 0 ,\r\n";

// The two poles of a single line of latitude, and no polygon.
inline const std::string twoPoles = " 2 ,\r\n 0 , 0 ,-127 ,\r\n 0 , 0 , 127 ,\r\n 0 ,\r\n";

}  // namespace orbiform::testing
