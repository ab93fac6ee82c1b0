// The colours of the flash maps, kovimg's and kovsim's: one colour per
// meaning, and no colour for two, so the two pictures read alike.
#pragma once

#include <string_view>

namespace kovimg {

struct PaletteEntry {
    std::string_view css_class;
    std::string_view colour;
};

inline constexpr PaletteEntry map_palette[] = {
    // What a run did to a unit (kovsim --map).
    {"programmed", "#81b29a"},
    {"erased", "#f2cc8f"},
    {"reserved", "#8fa8d8"},
    {"untouched", "#e8e8e8"},
    {"failed", "#e07a5f"},
    // Where a unit lies in an image (kovimg map).
    {"boot-block", "#8e6c9e"},
    {"nvram", "#c9b3d9"},
    {"rest", "#f7f7f2"},
};

// The colour of a class; empty for a class the palette does not have.
constexpr std::string_view map_colour(std::string_view css_class) {
    for (const PaletteEntry& entry : map_palette)
        if (entry.css_class == css_class) return entry.colour;
    return {};
}

}  // namespace kovimg
