#include "kovrom/flash/flash_catalogue.h"

#include "kovrom/flash/family_identify.h"
#include "kovrom/flash/fwh_commands.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/flash/page_program.h"
#include "kovrom/flash/sst28_commands.h"

namespace kovrom {

namespace {

// The empty probe rows accept no ID.
void accept_nothing() {}

}  // namespace

constexpr FlashPartDescriptor am29f002_family = {identify_am29f002, jedec_erase_with<addr_555_aaa>,
                                                 jedec_program_with<addr_555_aaa>};
constexpr FlashPartDescriptor mx29f002_family = {identify_mx29f002, jedec_erase_with<addr_555_2aa>,
                                                 jedec_program_with<addr_555_2aa>};
constexpr FlashPartDescriptor sst39sf020_family = {
    identify_sst39sf020, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor sst49lf002a_family = {
    identify_sst49lf002a, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor gtk35lv020_family = {
    identify_gtk35lv020, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor aaa555_family = {identify_aaa555, jedec_erase_with<addr_aaa_555>,
                                               jedec_program_with<addr_aaa_555>};
constexpr FlashPartDescriptor am29f040_family = {
    identify_am29f040, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor hy29f040_family = {identify_hy29f040, jedec_erase_with<addr_555_2aa>,
                                                 jedec_program_with<addr_555_2aa>};
constexpr FlashPartDescriptor fwh_family = {identify_fwh, fwh_erase, fwh_program};
constexpr FlashPartDescriptor sst49lf004_family = {
    identify_sst49lf004, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor v29c51004_family = {
    identify_v29c51004, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor gtk35lv040_family = {
    identify_gtk35lv040, jedec_erase_with<addr_5555_2aaa>, jedec_program_with<addr_5555_2aaa>};
constexpr FlashPartDescriptor sst28sf040_family = {identify_sst28sf040, sst28_erase, sst28_program};
constexpr FlashPartDescriptor w29c040_family = {identify_w29c040, page_write_erase, page_program};
// Never erases or programs: no part is ever found through it.
constexpr FlashPartDescriptor no_family = {accept_nothing, nullptr, nullptr};

constexpr ProbeRow256 probe_list_256k[probe_list_256k_rows] = {
    {&no_family, 0x8000, 0xC000},          {&am29f002_family, 0x8000, 0xC000},
    {&no_family, 0x8000, 0xC000},          {&mx29f002_family, 0x8000, 0xC000},
    {&no_family, 0x8000, 0xC000},          {&sst39sf020_family, 0x8000, 0xC000},
    {&sst49lf002a_family, 0x8000, 0xC000}, {&no_family, 0x8000, 0xC000},
    {&no_family, 0x8000, 0xC000},          {&gtk35lv020_family, 0x8000, 0xC000},
};

constexpr ProbeRow512 probe_list_512k[probe_list_512k_rows] = {
    {&aaa555_family, 0x00030000, 0x00010000},     {&am29f040_family, 0x00030000, 0x00010000},
    {&hy29f040_family, 0x00030000, 0x00010000},   {&fwh_family, 0x00030000, 0x00010000},
    {&sst49lf004_family, 0x00030000, 0x00010000}, {&v29c51004_family, 0x00008000, 0x00004000},
    {&gtk35lv040_family, 0x00008000, 0x00004000}, {&sst28sf040_family, 0x00008000, 0x00004000},
    {&w29c040_family, 0x00008000, 0x00004000},
};

constexpr uint32_t flash_base_table[flash_base_table_entries] = {
    0xFFFF0000u, 0xFFFE0000u, 0xFFFC0000u, 0xFFF80000u, 0xFFF00000u, 0xFFF00000u, 0xFFF00000u,
};

bool flash_base_for_code(uint8_t code, uint32_t* base) {
    if (code < '0' || code > '6') return false;
    *base = flash_base_table[code - '0'];
    return true;
}

}  // namespace kovrom
