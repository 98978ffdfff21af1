#pragma once
// The headless modes of the `tram` program, each returning the program's exit code: 0 done, 1 the
// run failed (the message says why), 2 the command line asked for something that cannot be.

#include <filesystem>
#include <string>

#include "play/options.h"

namespace play {

struct AppSetup;

// The game headless, at the fixed step, for --frames (with --input or --autopilot).
int RunHeadlessGame(const Options& options);
// --prove-levels and its one-level runs.
int ProveLevels(const Options& options);
int ProveOneLevel(const Options& options);
// --soak N.
int Soak(const Options& options);

// Reads --autopilot-plan, when given, into the setup; a plan refused is said on stderr and gives false,
// for the program to exit with 2.
bool ReadAutopilotPlan(const Options& options, AppSetup& setup);

// The trams in the content folder (at least 1).
int TramCount(const std::filesystem::path& assets);
// The levels shipped in the content folder: 1 to the first number without a file.
int ShippedLevels(const std::filesystem::path& assets);

}  // namespace play
