#pragma once

// The library reaches past run/'s two shared rooms, into the program's own command line.
#include "run/command_line.h"
