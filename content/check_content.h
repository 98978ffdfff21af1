#pragma once
// Checks every content file: the levels in play order, the trams and the build settings. Prints one
// line per file, "ok <file>" or the refusal, and stops at the first broken one. A set that lacks any of
// the game's levels is refused before any file is read, with a line for each missing file.

#include <ostream>
#include <string>

namespace content {

bool CheckContent(const std::string& assetsDir, std::ostream& out);

}  // namespace content
