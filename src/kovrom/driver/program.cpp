// Start-up and the dispatch: the option tests in their fixed order, the
// banner and the ROM file, then the path choice, made here and nowhere else.
#include "kovrom/driver/program.h"

#include "kovrom/checks/firmware_identity.h"
#include "kovrom/driver/direct_finish.h"
#include "kovrom/driver/options.h"
#include "kovrom/driver/support_lists.h"
#include "kovrom/machine.h"
#include "kovrom/paths/direct_update.h"
#include "kovrom/paths/gpnv_erase.h"
#include "kovrom/paths/service_update.h"
#include "kovrom/platform/firmware_bytes.h"
#include "kovrom/run/console.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_link.h"

namespace kovrom {
namespace {

constexpr uint8_t video_mode_colour_text = 0x03;  // 80x25; setting it clears the screen

enum class UpdatePath : uint8_t {
    direct,      // the chipset's ROM write enable and the part's command set
    service,     // the firmware's flash service, found in run.service.link
    no_service,  // the M option on firmware without the service: nothing to take
};

void start_up() {
    reset_run_state();
    machine::bios_set_video_mode(video_mode_colour_text);
    run.transfer.window_offset = 0;
    parse_command_line();
    run.pending_message = Message::usage;
}

// The direct path ends the run itself on every other outcome.
[[noreturn]] void take_direct_path() {
    direct_update();
    finish_direct_update();
}

// O sends the run direct without looking for the service. The MAC code
// update has no direct form, so O does not apply to it (a save with M is
// still a save, and O still sends that one direct).
UpdatePath choose_update_path() {
    const bool mac_update = option_set(option_mac_code) && !option_set(option_save);
    if (option_set(option_direct_path) && !mac_update) return UpdatePath::direct;
    run.pending_message = Message::no_rup_service;
    if (discover_flash_service(run.firmware_class, &run.service.link)) return UpdatePath::service;
    // The MAC code is written only through the service: without it the run
    // ends before any flash access. S takes precedence over M.
    return mac_update ? UpdatePath::no_service : UpdatePath::direct;
}

[[noreturn]] void dispatch() {
    if (option_set(option_parameter_error)) {
        if (option_set(option_mac_code)) {
            print_message(Message::banner);
            run.pending_message = Message::incorrect_mac_code;
        }
        end_with_message();
    }
    if (option_set(option_help)) end_with_message();
    if (option_set(option_erase_gpnv)) {
        erase_gpnv();
        end_with_message();
    }
    // The identification is the direct path's probe (or, with S, its save),
    // before the banner; the path ends the run there.
    if (option_set(option_identify)) take_direct_path();
    if (option_set(option_support_lists)) {
        print_support_lists();
        end_immediately();
    }

    print_message(Message::banner);
    if (!option_set(option_mac_code)) {
        print_message(Message::rom_file_name_label);
        print_file_name();
        if (!option_set(option_save)) {
            if (!open_rom_file()) end_with_message();
            if (option_set(option_check_bios_id) && !check_firmware_identity()) end_with_message();
        }
    }

    run.rom_size_code = machine::far_read8(firmware_segment, firmware_rom_size_code_offset);
    run.firmware_class = machine::far_read8(firmware_segment, firmware_class_offset);
    switch (choose_update_path()) {
        case UpdatePath::direct:
            take_direct_path();
        case UpdatePath::service:
            run_service_update();
        case UpdatePath::no_service:
            break;
    }
    end_with_message();
}

}  // namespace

void program_main() {
    start_up();
    dispatch();
}

}  // namespace kovrom
