#pragma once
// The modes of the `tram` program that draw, each returning the program's exit code as the
// headless ones do (play/modes.h).

#include "desktop/options.h"

namespace desktop {

// The game in a window (or offscreen): play, the idle demo on the main menu, F9 replays.
int RunWindowGame(const Options& options);
// Without a display: the autopilot through the boot scene and the first three levels offscreen.
int RunAttract(const Options& options);
// A replay, headless or in a window.
int PlayReplay(const Options& options);

}  // namespace desktop
