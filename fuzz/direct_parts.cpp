#include "direct_parts.h"

#include <cstdio>
#include <cstdlib>

namespace kovrom_fuzz {

namespace {

// The areas the firmware keeps. Every 256 KiB part: a 16 KiB boot block and
// the 16 KiB NVRAM area below it. The 512 KiB parts whose firmware lays out
// 64 KiB areas (the AMD-type 29F040 parts and their likes, the firmware hubs
// and the SST 49LF004 kind): a 64 KiB boot block and a 128 KiB NVRAM area
// below it. The other 512 KiB parts keep the 256 KiB parts' 16 KiB areas.
constexpr uint32_t small_nvram = 0x8000, small_boot = 0x4000;
constexpr uint32_t large_nvram = 0x30000, large_boot = 0x10000;

}  // namespace

const DirectPart direct_parts[] = {
    // 256 KiB.
    {"AM29F002T", true, small_nvram, small_boot},
    {"AM29F002BXT", true, small_nvram, small_boot},
    {"M29F002T", true, small_nvram, small_boot},
    {"EN29F002T", true, small_nvram, small_boot},
    {"MX29F002T", true, small_nvram, small_boot},
    {"MX29F022T", true, small_nvram, small_boot},
    {"A29002T", true, small_nvram, small_boot},
    {"PM29F002T", true, small_nvram, small_boot},
    {"W49V002FA", true, small_nvram, small_boot},
    {"W49V002A", true, small_nvram, small_boot},
    {"W49F002U", true, small_nvram, small_boot},
    {"AT49F002T", true, small_nvram, small_boot},
    {"PM29F002B-5D", true, small_nvram, small_boot},
    {"F49B002UA", true, small_nvram, small_boot},
    {"HY29F002T", true, small_nvram, small_boot},
    {"SST39SF020", true, small_nvram, small_boot},
    {"SST39VF020", true, small_nvram, small_boot},
    {"SST39LF020", true, small_nvram, small_boot},
    {"SST49LF020", true, small_nvram, small_boot},
    {"V29C51002T", true, small_nvram, small_boot},
    {"V29LC51002", true, small_nvram, small_boot},
    {"IM29F002T", true, small_nvram, small_boot},
    {"SST49LF002A", true, small_nvram, small_boot},
    {"GTK35LV020", true, small_nvram, small_boot},
    // 512 KiB with the 64 KiB areas.
    {"MBM29F400TC", true, large_nvram, large_boot},
    {"MEGAWIN-9794", true, large_nvram, large_boot},
    {"AM29F040", true, large_nvram, large_boot},
    {"AM29F040B", true, large_nvram, large_boot},
    {"A29040B", true, large_nvram, large_boot},
    {"BM29F040", true, large_nvram, large_boot},
    {"SST49LF080-53", true, large_nvram, large_boot},
    {"SST49LF040", true, large_nvram, large_boot},
    {"SST39SF040", true, large_nvram, large_boot},
    {"HY29F040A", true, large_nvram, large_boot},
    {"MX29F040", true, large_nvram, large_boot},
    {"82802AB", true, large_nvram, large_boot},
    {"M50FW040", true, large_nvram, large_boot},
    {"M50LPW040", true, large_nvram, large_boot},
    {"ST-FWH-3C", true, large_nvram, large_boot},
    {"SST49LF004", true, large_nvram, large_boot},
    {"SST49LF004A", true, large_nvram, large_boot},
    {"SST49LF040B", true, large_nvram, large_boot},
    {"PM49FL004", true, large_nvram, large_boot},
    {"W39V040FA", true, large_nvram, large_boot},
    // 512 KiB with the 16 KiB areas.
    {"V29C51004T", true, small_nvram, small_boot},
    {"IM29F004T", true, small_nvram, small_boot},
    {"S29C51004T", true, small_nvram, small_boot},
    {"SST39VF040", true, small_nvram, small_boot},
    {"GTK35LV040", true, small_nvram, small_boot},
    {"SST28SF040A", true, small_nvram, small_boot},
    {"W29C040", true, small_nvram, small_boot},
    // Parts whose IDs the utility does not take, and one whose ID it takes
    // only through unlock addresses the part ignores (A404h through 555/2AA
    // on an AAA/555 part).
    {"MBM29F040C", false},
    {"W29C020", false},
    {"EN29F040A", false},
    {"82802AC", false},
};
const unsigned direct_part_count = std::size(direct_parts);

const sim::FlashModel& model_of(const DirectPart& part) {
    const sim::FlashModel* model = sim::find_flash_model(part.model);
    if (!model) {
        std::fprintf(stderr, "no part model %s\n", part.model);
        std::abort();
    }
    return *model;
}

PartKind kind_of(const sim::FlashModel& model) {
    switch (model.command_set) {
        case sim::CommandSet::jedec:
            return model.failed_program == sim::FailedProgram::dq5_until_reset
                       ? PartKind::jedec_dq5
                       : PartKind::jedec_readback;
        case sim::CommandSet::firmware_hub:
            return PartKind::firmware_hub;
        case sim::CommandSet::sst28:
            return PartKind::sst28;
        case sim::CommandSet::page_write:
            return PartKind::page_write;
    }
    return PartKind::jedec_dq5;
}

}  // namespace kovrom_fuzz
