// Writes the page's fonts: each of the UI's fonts cut down to the characters the game draws from it
// (platform/ui/font_subset.h), so the page downloads a few kilobytes of glyphs instead of two whole
// fonts. Built with the web toolchain and run under Node while the page is built.
//
//   node fonts.js FONTS_DIR OUT_DIR

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/ui_kit.h"
#include "platform/ui/font.h"
#include "platform/ui/font_subset.h"

namespace {

bool Cut(const std::string& in, const std::string& out, bool bold) {
    std::ifstream file(in, std::ios::binary);
    const std::vector<std::uint8_t> whole{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    try {
        const std::vector<std::uint8_t> part = platform::SubsetFont(whole, content::UiCodepoints(bold), in);
        std::ofstream written(out, std::ios::binary);
        written.write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
        if (!written.flush()) {
            std::fprintf(stderr, "fonts: cannot write %s\n", out.c_str());
            return false;
        }
        std::printf("fonts: %s: %zu of %zu bytes kept\n", out.c_str(), part.size(), whole.size());
        return true;
    } catch (const platform::FontError& error) {
        std::fprintf(stderr, "fonts: %s\n", error.what());
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: node fonts.js FONTS_DIR OUT_DIR\n");
        return 2;
    }
    const std::string in = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
    const std::string regular = std::string(content::kRegularFontFile).substr(6);  // past "fonts/"
    const std::string bold = std::string(content::kBoldFontFile).substr(6);
    const bool ok = Cut(in + regular, out + regular, false) && Cut(in + bold, out + bold, true);
    return ok ? 0 : 1;
}
