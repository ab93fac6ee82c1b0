// The physical memory map: a later mapping covers an earlier one where they
// overlap, an unmapped address has no device, and a lookup after a map or an
// unmap sees the change (the map remembers the last stretch it found).
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/memory_map.h"

namespace {

class Named : public sim::MemoryDevice {
  public:
    uint8_t mem_read(uint32_t) override { return 0; }
    void mem_write(uint32_t, uint8_t) override {}
};

struct Lookup {
    uint32_t address;
    const sim::MemoryDevice* device;  // nullptr: unmapped
    sim::BusKind kind;
};

void expect_lookups(const sim::MemoryMap& map, const std::vector<Lookup>& lookups,
                    const char* when) {
    for (const Lookup& l : lookups) {
        const sim::MemoryMap::Region* region = map.find(l.address);
        ASSERT_EQ(region ? region->device : nullptr, l.device)
            << when << ": address " << std::hex << l.address;
        if (region) {
            EXPECT_EQ(region->kind, l.kind) << when << ": address " << std::hex << l.address;
            EXPECT_LE(region->first, l.address);
            EXPECT_GE(region->last, l.address);
        }
    }
}

TEST(MemoryMap, LaterMappingsCoverEarlierOnesUntilUnmapped) {
    using sim::BusKind;
    Named ram, screen, window, overlay;
    sim::MemoryMap map;
    map.map(0x00000, 0x9FFFF, ram, BusKind::memory);
    map.map(0xB8000, 0xB8F9F, screen, BusKind::video);
    map.map(0xFF000000u, 0xFFFFFFFFu, window, BusKind::rom_lpc);
    const std::vector<Lookup> base = {
        {0x00000, &ram, BusKind::memory},         {0x9FFFF, &ram, BusKind::memory},
        {0xA0000, nullptr, BusKind::memory},      {0xB7FFF, nullptr, BusKind::memory},
        {0xB8000, &screen, BusKind::video},       {0xB8F9F, &screen, BusKind::video},
        {0xB8FA0, nullptr, BusKind::memory},      {0xFEFFFFFFu, nullptr, BusKind::memory},
        {0xFF000000u, &window, BusKind::rom_lpc}, {0xFFFFFFFFu, &window, BusKind::rom_lpc},
    };
    expect_lookups(map, base, "three mappings");

    // A later mapping in the middle of the RAM cuts it in two.
    map.map(0x10000, 0x1FFFF, overlay, BusKind::video);
    expect_lookups(map,
                   {{0x0FFFF, &ram, BusKind::memory},
                    {0x10000, &overlay, BusKind::video},
                    {0x1FFFF, &overlay, BusKind::video},
                    {0x20000, &ram, BusKind::memory},
                    {0x10000, &overlay, BusKind::video}},
                   "overlay mapped");

    // Looked up last, the overlay's stretch must not outlive its unmapping.
    map.unmap(overlay);
    expect_lookups(map, base, "overlay unmapped");
    expect_lookups(map, {{0x10000, &ram, BusKind::memory}}, "overlay unmapped");

    // Mapped again over the whole window, on the other bus: the later one answers.
    map.map(0xFF000000u, 0xFFFFFFFFu, window, BusKind::rom_isa);
    expect_lookups(map, {{0xFFFFFFFFu, &window, BusKind::rom_isa}}, "window remapped");
    map.unmap(window);
    expect_lookups(map, {{0xFFFFFFFFu, nullptr, BusKind::memory}}, "window unmapped");
}

}  // namespace
