// The simulator's flash part models as data: one row per part, with the IDs,
// size, command addressing, erase layout, lock registers and busy times its
// datasheet gives. The command-set models (JEDEC, firmware hub, SST 28SF040,
// page write) read their behaviour from the row; a row never says which
// family a flashing program might think the part belongs to.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class CommandSet : uint8_t {
    jedec,         // AA,55 unlock cycles at two decoded offsets
    firmware_hub,  // single-write commands (FF, 90, 70, 50, 20/D0, 40)
    sst28,         // SST 28SF040: no unlock cycles, read-sequence data protection
    page_write,    // Winbond W29C0x0: AA,55,A0 then a page of bytes
};

// How a part leaves ID mode.
enum class ResetKind : uint8_t {
    either,      // AA,55,F0 or a bare F0 at any address
    short_only,  // a bare F0 at any address (so AA,55,F0 works through its last cycle)
    long_only,   // only a fully decoded AA,55,F0
};

// What the low offsets read in ID mode.
enum class IdLayout : uint8_t {
    plain,     // 0 = manufacturer, 1 = device, 2 = protect status 00, repeating
    eon,       // 0 and 1 = 7F continuation, 100h = manufacturer, 101h = device
    imt,       // 0 = 7F continuation, 1 = device, 100h = manufacturer
    x16_byte,  // x16 part in byte mode: manufacturer at byte 0, device at byte 2
};

// What a JEDEC part does with a byte that has a bit that will not program.
enum class FailedProgram : uint8_t {
    // The AMD-type embedded algorithm programs and verifies until its pulse
    // limit, then reads DQ5 = 1 with DQ6 toggling on until a reset.
    dq5_until_reset,
    // A program on a fixed internal timer (DQ7 and DQ6 the only status
    // bits) ends in its time; the byte then reads back with the bit that
    // did not take, and only a verification finds it.
    reads_back_wrong,
};

// A run of equal erase units from low to high address; a list ends with {0, 0}.
struct EraseRegion {
    uint32_t size;
    uint16_t count;

    bool operator==(const EraseRegion&) const = default;
};

// Typical busy times in nanoseconds.
struct BusyTimes {
    uint64_t program_ns;  // one byte (a whole page for page-write parts)
    uint64_t sector_erase_ns;
    uint64_t block_erase_ns;
    uint64_t chip_erase_ns;
    // After entering or leaving ID mode, reads keep their old meaning this long.
    uint64_t id_settle_ns = 0;
};

// JEDEC unlock offsets and the address bits the part decodes for them.
struct CommandAddressing {
    uint16_t unlock1;
    uint16_t unlock2;
    uint16_t decode_mask;
};

// 5555/2AAA on A14-A0, the addressing of most JEDEC parts.
inline constexpr CommandAddressing a14_5555_2aaa{0x5555, 0x2AAA, 0x7FFF};

// A row states what its part's datasheet gives; the defaults are what most
// parts share: a JEDEC part at 5555/2AAA that leaves ID mode either way, with
// the plain ID layout, a chip erase, no block erase, no lock registers, no
// boot-block status and no GTK cycles.
struct FlashModel {
    const char* name = nullptr;
    uint8_t manufacturer = 0;
    uint8_t device = 0;
    uint32_t size = 0;
    CommandSet command_set = CommandSet::jedec;
    CommandAddressing addressing = a14_5555_2aaa;
    ResetKind reset = ResetKind::either;
    IdLayout id_layout = IdLayout::plain;
    uint8_t id_offset3 = 0x00;  // what offset 3 reads in ID mode
    const EraseRegion* sectors =
        nullptr;  // JEDEC 30, SST 28SF040 20/D0, firmware-hub 20/D0, page size
    const EraseRegion* blocks = nullptr;  // JEDEC 50; nullptr: no block erase
    bool chip_erase = true;               // JEDEC 80,..,10 (SST 28SF040 30,30)
    // Lock registers in the register space below the array: one per
    // `lock_step` bytes (0: none); `register_select_bit` is the address line
    // that is 0 for a register cycle (22, or 23 on the parts that use it).
    uint32_t lock_step = 0;
    uint8_t register_select_bit = 22;
    uint8_t lock_power_up = 0;
    // Offset of the boot-block status byte in ID mode (0: none).
    uint32_t boot_status_offset = 0;
    bool gtk_commands = false;  // answers the GTK protection-register cycles
    BusyTimes times{};
    const char* description = nullptr;
    // Read by the JEDEC model only.
    FailedProgram failed_program = FailedProgram::dq5_until_reset;

    // The ID word as flashing programs build it: device * 100h + manufacturer.
    uint16_t id_word() const { return static_cast<uint16_t>(device << 8 | manufacturer); }
};

// Every model, ended by a row whose name is nullptr.
extern const FlashModel flash_models[];

// The model of that name (in any case), or nullptr.
const FlashModel* find_flash_model(std::string_view name);

// The erase region list's unit that holds `offset`: its first offset and size.
struct EraseUnit {
    uint32_t first;
    uint32_t size;
};
bool find_erase_unit(const EraseRegion* regions, uint32_t offset, EraseUnit& unit);

}  // namespace sim
