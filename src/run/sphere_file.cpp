/*
 * Runs the write path's templates for an observer known only through the PassObserver interface.
 */
#include "run/sphere_file.h"

#include "run/sphere_file_passes.h"

namespace orbiform {

SignedIndex writeSphereFile(const SphereSettings& settings, const SphereFileRequest& request,
                            const SinkOpener& open, PassObserver* observer) {
  return writeSphereFileWith(settings, request, open, observer);
}

}  // namespace orbiform
