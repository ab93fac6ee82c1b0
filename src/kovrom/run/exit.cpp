// Ending the run: the pending message, the main handle, DOS terminate.
#include "kovrom/run/exit.h"

#include "kovrom/machine.h"
#include "kovrom/run/break_guard.h"
#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

// Nothing sets or reads the DOS return code; the screen tells the outcome.
constexpr uint8_t return_code = 0;

}  // namespace

void end_with_message() {
    print_message(run.pending_message);
    end_quietly();
}

void end_quietly() {
    RomFile& file = run.rom_file;
    if (file.main_handle_open) {
        file.main_handle_open = false;
        machine::dos_close(file.main_handle);
    }
    end_immediately();
}

void end_immediately() {
    release_breaks();
    machine::dos_terminate(return_code);
}

}  // namespace kovrom
