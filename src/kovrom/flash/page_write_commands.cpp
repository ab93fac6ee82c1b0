#include "kovrom/flash/page_write_commands.h"

#include "kovrom/flash/busy_wait.h"
#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"

namespace kovrom {
namespace {

constexpr uint32_t page_bytes = 0x100;
// The write cycle starts only when the part's byte-load window (up to about
// 200 us after the last byte) has closed; until then reads show the array
// and the toggle bit stands still. 30h toggle periods (over 700 us) wait it
// out, so the toggle wait sees the write cycle and the next page's command
// cycles are not taken as more bytes of this page.
constexpr uint16_t load_window_toggles = 0x30;

}  // namespace

bool page_write_erase(uint32_t, uint16_t) {
    return true;
}

bool page_program(JedecAddressing addressing, uint32_t destination, const uint8_t* source,
                  uint16_t count) {
    const CommandAddresses unlock = command_addresses(addressing);
    const uint32_t bytes = count == 0 ? 0x10000u : count;
    if (bytes % page_bytes != 0) return false;
    for (uint32_t page = 0; page < bytes; page += page_bytes) {
        jedec_command(unlock, jedec_byte_program);
        // The part closes its load window about 200 us after the last byte,
        // so the page's bytes go out back to back.
        for (uint32_t i = 0; i < page_bytes; ++i)
            machine::phys_write8(destination + page + i, source[page + i]);
        delay_toggles(load_window_toggles);
        if (!wait_toggle(destination + page + page_bytes - 1, program_wait_toggles)) return false;
    }
    return true;
}

}  // namespace kovrom
