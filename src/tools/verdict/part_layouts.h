// Where a board's firmware keeps its boot block and its NVRAM area on each
// flash part, for the direct path, which has no firmware service to say so:
// the boot block is the top of the part, the NVRAM area lies right below it.
// Written down here apart from the utility's own tables, so that where the
// two disagree a run shows it by writing into an area it had to keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace verdict {

// Sizes in bytes from the top of the flash down.
struct AreaSizes {
    uint32_t boot_block = 0;
    uint32_t nvram = 0;  // right below the boot block

    bool operator==(const AreaSizes&) const = default;
};

// The areas on the part model `model` (a name of the simulator's part
// table); nothing for a part the direct path does not update (no layout).
std::optional<AreaSizes> part_layout(std::string_view model);

}  // namespace verdict
