/*
 * Puts the vertex total in the template's first run of '#' and the polygon total in its second.
 */
#include "worldfile/totals_line.h"

#include <array>

#include "worldfile/number_text.h"

namespace orbiform {

std::string formatTotalsLine(const WholeCount& vertexTotal, const WholeCount& polygonTotal) {
  const std::array totals{vertexTotal, polygonTotal};
  return fillTemplate(totalsLineTemplate, totals.data(), totals.size());
}

}  // namespace orbiform
