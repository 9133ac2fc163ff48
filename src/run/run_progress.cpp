/*
 * Formats one line of progress from the counts of both passes, changing nothing and keeping
 * nothing between calls.
 */
#include "run/run_progress.h"

#include <cmath>

#include "system/safe_text.h"
#include "worldfile/number_text.h"

namespace orbiform {

std::string progressText(std::string_view fileName, std::uint64_t vertices,
                         const WholeCount& vertexTotal, std::uint64_t polygons,
                         const WholeCount& polygonTotal) {
  const double total = vertexTotal.toDouble() + polygonTotal.toDouble();
  const double written = static_cast<double>(vertices) + static_cast<double>(polygons);
  // Rounded down: 1200 of 7998002 lines shows 0%, and 7900000 shows 98%. A total of zero counts as
  // finished, which also avoids dividing by zero.
  const double percent = total > 0.0 ? std::floor(written / total * 100.0) : 100.0;
  return "orbiform: writing " + safeText(fileName) + ": " +
         formatFieldNumber(WholeCount(static_cast<Index>(percent)), 0) + "% (vertices " +
         formatFieldNumber(WholeCount(vertices), 0) + " of " + formatFieldNumber(vertexTotal, 0) +
         ", polygons " + formatFieldNumber(WholeCount(polygons), 0) + " of " +
         formatFieldNumber(polygonTotal, 0) + ")";
}

}  // namespace orbiform
