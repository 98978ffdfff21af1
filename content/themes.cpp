/*
 * Holds the table of colour pairs, built on the first call and returned by reference from then on.
 */
#include "content/themes.h"

#include "content/level_file.h"

namespace content {

const std::vector<Theme>& Themes() {
    static const std::vector<Theme> themes = {
        {{0.62f, 0.84f, 0.98f, 1.0f}, {0.16f, 0.28f, 0.52f, 0.45f}},  // clear noon
        {{1.00f, 0.80f, 0.62f, 1.0f}, {0.52f, 0.22f, 0.30f, 0.45f}},  // late afternoon
        {{0.80f, 0.93f, 0.84f, 1.0f}, {0.18f, 0.42f, 0.32f, 0.45f}},  // spring
        {{0.86f, 0.80f, 0.98f, 1.0f}, {0.34f, 0.24f, 0.56f, 0.45f}},  // lavender dusk
    };
    // This compares the constant with a literal, not with the table's length, so adding a theme
    // means updating all three.
    static_assert(kThemeCount == 4);
    return themes;
}

}  // namespace content
