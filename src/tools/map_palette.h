// The colours of the flash maps, kovimg's picture of an image and kovsim's
// picture of a run: one table for both, one colour per meaning and no colour
// for two, so a colour reads the same in either picture.
#pragma once

#include <string_view>

namespace kovtools {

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
    // The dot over a unit that holds a record (kovimg map).
    {"mark", "#222"},
};

// The colour of a class; empty for a class the palette does not have.
constexpr std::string_view map_colour(std::string_view css_class) {
    for (const PaletteEntry& entry : map_palette)
        if (entry.css_class == css_class) return entry.colour;
    return {};
}

}  // namespace kovtools
