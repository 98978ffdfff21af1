// Draws the page's home-screen icons from the game's own badge, the boot screen's white tram on a
// primary-blue disc: "icon-N.png" at the sizes browsers ask for, "icon-maskable-N.png" filling its square
// (the launcher cuts its own shape; the tram stays inside the middle circle it always keeps) and
// "apple-touch-icon.png". Built with the web toolchain and run under Node while the page is built.
//
//   node icons.js OUT_DIR

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/ui_kit.h"

namespace {

// The boot screen's badge: a 200-unit disc with a 140-unit icon in its middle.
constexpr float kIconShare = 140.0f / 200.0f;

// A square picture: the badge's colour behind (a disc, or the whole square), the tram over it.
std::vector<std::uint8_t> Badge(int size, bool fullBleed) {
    const platform::Color blue = content::palette::kPrimary;
    const int iconTexels = int(std::lround(size * kIconShare));
    const std::vector<std::uint8_t> icon = content::IconPixels(content::Icon::Tram, iconTexels);
    const int inset = (size - iconTexels) / 2;
    std::vector<std::uint8_t> rgba(size_t(size) * size_t(size) * 4);
    const float radius = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Coverage of the disc with a one-pixel soft edge.
            const float d = std::hypot(x + 0.5f - radius, y + 0.5f - radius);
            const float back = fullBleed ? 1.0f : std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            float r = blue.r, g = blue.g, b = blue.b;
            const int ix = x - inset, iy = size - 1 - y - inset;  // the icon's rows run from the bottom
            if (ix >= 0 && iy >= 0 && ix < iconTexels && iy < iconTexels) {
                const float a = icon[(size_t(iy) * size_t(iconTexels) + size_t(ix)) * 4 + 3] / 255.0f;
                r += (1.0f - r) * a;
                g += (1.0f - g) * a;
                b += (1.0f - b) * a;
            }
            std::uint8_t* out = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            out[0] = std::uint8_t(r * 255.0f + 0.5f);
            out[1] = std::uint8_t(g * 255.0f + 0.5f);
            out[2] = std::uint8_t(b * 255.0f + 0.5f);
            out[3] = std::uint8_t(back * 255.0f + 0.5f);
        }
    return rgba;
}

bool Write(const std::string& path, int size, bool fullBleed) {
    const std::vector<std::uint8_t> rgba = Badge(size, fullBleed);
    if (stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) return true;
    std::fprintf(stderr, "icons: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: node icons.js OUT_DIR\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    bool ok = true;
    for (int size : {32, 192, 512})
        ok = Write(out + "icon-" + std::to_string(size) + ".png", size, false) && ok;
    for (int size : {192, 512})
        ok = Write(out + "icon-maskable-" + std::to_string(size) + ".png", size, true) && ok;
    ok = Write(out + "apple-touch-icon.png", 180, true) && ok;
    return ok ? 0 : 1;
}
