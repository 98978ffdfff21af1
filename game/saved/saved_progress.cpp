#include "game/saved/saved_progress.h"

#include <limits>

namespace game {

std::int32_t Advanced(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

std::string LevelEventName(int levelIndex, const char* outcome) {
    return "level" + std::to_string(static_cast<std::int64_t>(levelIndex) + 1) + outcome;
}

}  // namespace game
