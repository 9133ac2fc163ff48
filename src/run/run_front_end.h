#pragma once

#include <cstdint>
#include <cstdio>

namespace orbiform {

class Presenter;
class ProgressLine;

// What a front end adds to the run; each part may be missing, and must outlive the run.
struct RunFrontEnd {
  // Shows the screen during the vertex pass, whenever it says a frame is due, and keeps
  // answering its user during the polygon pass.
  Presenter* presenter = nullptr;
  // Counts the lines of both passes; erased before the end screen or an error message.
  ProgressLine* progress = nullptr;
  // Also gets a file error's message, one line, where the screen would not reach the user
  // there (standard error beside a transcript).
  std::FILE* fileErrors = nullptr;
  // Whether anything shows the canvas: a text stream does not, and the preview then leaves its
  // pixels undrawn (the texts still go into the screen).
  bool canvasShown = true;
  // Where given, after a save in whole numbers (output type 1), which can collapse faces:
  // how many faces of the file have no area, for a warning. The other types cost nothing.
  std::uint64_t* facesWithoutArea = nullptr;
};

}  // namespace orbiform
