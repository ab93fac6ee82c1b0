// The probe runs two passes, 0x5555 then 0xAAAA, over byte candidates of the
// buffer. When the second pattern is accepted only further up, both passes
// start again from there; candidates of 0xFFE and above are refused, so an
// 8 KiB transfer from the window always stays inside the 16 KiB buffer.
#include "kovrom/service/transfer_window.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint16_t pattern_fill_bytes = 0x2000;
constexpr uint16_t calls_per_pass = 4096;
constexpr uint16_t restart_limit = 0xFFE;

void fill_pattern(uint8_t byte) {
    uint8_t* area = run.transfer.transfer_buffer;
    for (uint16_t i = 0; i < pattern_fill_bytes; ++i) area[i] = byte;
}

// One pass with interrupts off (an interrupt handler must not touch the
// buffer while the service looks at it). True with the first accepted
// candidate from `first` on in *accepted.
bool check_pass(const FlashServiceLink& link, uint16_t first, uint16_t pattern,
                uint16_t* accepted) {
    const uint16_t area = machine::data_offset(run.transfer.transfer_buffer);
    bool found = false;
    machine::disable_interrupts();
    for (uint16_t i = 0; i < calls_per_pass && !found; ++i) {
        const uint16_t candidate = static_cast<uint16_t>(first + i);
        ServiceResult result = service_call(link, service_check_buffer,
                                            static_cast<uint16_t>(area + candidate), pattern, 0);
        if (result.status == 0) {
            *accepted = candidate;
            found = true;
        }
    }
    machine::enable_interrupts();
    return found;
}

}  // namespace

bool probe_transfer_window(const FlashServiceLink& link) {
    uint16_t start = 0;
    for (;;) {
        uint16_t low = 0;
        uint16_t high = 0;
        fill_pattern(0x55);
        if (!check_pass(link, start, 0x5555, &low)) return false;
        fill_pattern(0xAA);
        if (!check_pass(link, low, 0xAAAA, &high)) return false;
        if (high == low) {
            run.transfer.window_offset = low;
            return true;
        }
        // high > low here, so every restart starts further up.
        if (high >= restart_limit) return false;
        start = high;
    }
}

}  // namespace kovrom
