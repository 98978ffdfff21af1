#include "game/saved/keys.h"

namespace game::key {

std::string TramBuy(int index) {
    return "TramBuy" + std::to_string(index);
}

}  // namespace game::key
