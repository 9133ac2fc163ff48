#include "worldfile/world_file_size.h"

#include <limits>

namespace orbiform {
namespace {

WholeCount digitCount(WholeCount value) {
  Index digits = 1;
  while (value.divideBy(10), !value.isZero()) {
    ++digits;
  }
  return WholeCount(digits);
}

// The bytes of a count line or a corner: sign position, digits, blank and comma.
WholeCount listFieldLength(const WholeCount& value) {
  return digitCount(value) + WholeCount(3);
}

// Sum of the digit counts of 1 .. last: each power of ten p <= last adds one digit to every
// number from p on.
WholeCount digitSum(const WholeCount& last) {
  WholeCount tenth = last;
  tenth.divideBy(10);
  WholeCount sum;
  for (WholeCount power(1); power <= last; power = power * WholeCount(10)) {
    sum = sum + (last - power + WholeCount(1));
    if (power > tenth) {
      break;
    }
  }
  return sum;
}

// The bytes of the ring vertices' corners. A quadrilateral band joins each ring vertex to
// four polygons, the caps' included; split into triangles, the two ring vertices on one of its
// diagonals take a third, so the first and last rings' vertices are corners five times and the
// others six.
WholeCount ringCornerBytes(const WholeCount& ringVertices, const WholeCount& longitudeLines,
                           bool triangles) {
  const WholeCount once = WholeCount(3) * ringVertices + digitSum(ringVertices);
  if (!triangles || !(ringVertices > longitudeLines)) {
    return WholeCount(4) * once;
  }
  // The inner rings' vertices, n + 1 ... ringVertices - n.
  const WholeCount inner = ringVertices - WholeCount(2) * longitudeLines;
  return WholeCount(5) * once + WholeCount(3) * inner + digitSum(ringVertices - longitudeLines) -
         digitSum(longitudeLines);
}

}  // namespace

std::uint64_t leastWorldFileSize(const WholeCount& vertexCount, const WholeCount& polygonCount,
                                 const WholeCount& longitudeLines, bool triangles) {
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  // Counts beyond 128 bits mean vertex lines alone far beyond any 64-bit size.
  if (!vertexCount.fitsInIndex() || !polygonCount.fitsInIndex()) {
    return largest;
  }
  const WholeCount lineEnd(2);
  // " 422 ," and one shortest line for each vertex.
  WholeCount size = listFieldLength(vertexCount) + lineEnd + WholeCount(14) * vertexCount +
                    listFieldLength(polygonCount) + lineEnd;
  if (!polygonCount.isZero()) {
    // The north pole is a corner of each north cap triangle; the south pole is the fixed
    // "3,0," of the south cap.
    const WholeCount ringCorners =
        ringCornerBytes(vertexCount - WholeCount(2), longitudeLines, triangles);
    const WholeCount northCorners = longitudeLines * listFieldLength(vertexCount - WholeCount(1));
    // "3,0," and "0,\r\n" for a south cap triangle, "4," or "3," and "0,\r\n" for the others.
    const WholeCount bands = polygonCount - WholeCount(2) * longitudeLines;
    const WholeCount frames =
        WholeCount(8) * longitudeLines + WholeCount(6) * bands + WholeCount(6) * longitudeLines;
    size = size + ringCorners + northCorners + frames;
  }
  if (!size.fitsInIndex() || size.toIndex() > largest) {
    return largest;
  }
  return static_cast<std::uint64_t>(size.toIndex());
}

std::uint64_t leastMeshWorldFileSize(const WholeCount& vertexCount,
                                     const WholeCount& polygonCount) {
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  if (!vertexCount.fitsInIndex() || !polygonCount.fitsInIndex()) {
    return largest;
  }
  const WholeCount lineEnd(2);
  const WholeCount size = listFieldLength(vertexCount) + lineEnd + WholeCount(14) * vertexCount +
                          listFieldLength(polygonCount) + lineEnd + WholeCount(16) * polygonCount;
  if (!size.fitsInIndex() || size.toIndex() > largest) {
    return largest;
  }
  return static_cast<std::uint64_t>(size.toIndex());
}

}  // namespace orbiform
