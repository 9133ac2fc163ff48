// The write path showing its points on the preview itself: it must build without it.
#include "preview/preview_screen.h"
