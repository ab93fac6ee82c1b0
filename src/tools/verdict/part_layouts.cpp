#include "part_layouts.h"

namespace verdict {

namespace {

// Every 256 KiB part, and the 512 KiB parts of small sectors or pages (and
// the SST39VF040 beside them): a 16 KiB boot block and 16 KiB of NVRAM.
constexpr AreaSizes small_areas{0x4000, 0x4000};
// The other 512 KiB parts: the top 64 KiB block is the boot block, the
// 128 KiB below it the NVRAM area.
constexpr AreaSizes block_areas{0x10000, 0x20000};

struct Layout {
    const char* model;
    AreaSizes areas;
};

constexpr Layout layouts[] = {
    // 256 KiB.
    {"AM29F002T", small_areas},
    {"AM29F002BXT", small_areas},
    {"M29F002T", small_areas},
    {"SST39SF020", small_areas},
    {"SST39VF020", small_areas},
    {"SST39LF020", small_areas},
    {"SST49LF020", small_areas},
    {"SST49LF002A", small_areas},
    {"AT49F002T", small_areas},
    {"MX29F002T", small_areas},
    {"MX29F022T", small_areas},
    {"A29002T", small_areas},
    {"PM29F002T", small_areas},
    {"PM29F002B-5D", small_areas},
    {"F49B002UA", small_areas},
    {"HY29F002T", small_areas},
    {"EN29F002T", small_areas},
    {"W49V002FA", small_areas},
    {"W49V002A", small_areas},
    {"W49F002U", small_areas},
    {"V29C51002T", small_areas},
    {"V29LC51002", small_areas},
    {"IM29F002T", small_areas},
    {"GTK35LV020", small_areas},
    // 512 KiB of small sectors or pages.
    {"SST39VF040", small_areas},
    {"SST28SF040A", small_areas},
    {"W29C040", small_areas},
    {"V29C51004T", small_areas},
    {"S29C51004T", small_areas},
    {"GTK35LV040", small_areas},
    {"IM29F004T", small_areas},
    // 512 KiB with the top 64 KiB block.
    {"SST39SF040", block_areas},
    {"SST49LF004A", block_areas},
    {"SST49LF004", block_areas},
    {"SST49LF040", block_areas},
    {"SST49LF040B", block_areas},
    {"SST49LF080-53", block_areas},
    {"A29040B", block_areas},
    {"PM49FL004", block_areas},
    {"HY29F040A", block_areas},
    {"BM29F040", block_areas},
    {"AM29F040", block_areas},
    {"AM29F040B", block_areas},
    {"MX29F040", block_areas},
    {"MBM29F040C", block_areas},
    {"MBM29F400TC", block_areas},
    {"W39V040FA", block_areas},
    {"MEGAWIN-9794", block_areas},
    {"82802AB", block_areas},
    {"M50FW040", block_areas},
    {"M50LPW040", block_areas},
    {"ST-FWH-3C", block_areas},
};

}  // namespace

std::optional<AreaSizes> part_layout(std::string_view model) {
    for (const Layout& layout : layouts)
        if (model == layout.model) return layout.areas;
    return std::nullopt;
}

}  // namespace verdict
