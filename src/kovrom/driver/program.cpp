// Start-up and the dispatch: the option tests in their fixed order, the
// banner and the ROM file, then the path choice.
#include "kovrom/driver/program.h"

#include "kovrom/checks/firmware_identity.h"
#include "kovrom/driver/options.h"
#include "kovrom/driver/support_lists.h"
#include "kovrom/machine.h"
#include "kovrom/paths/gpnv_erase.h"
#include "kovrom/paths/service_update.h"
#include "kovrom/paths/update_tail.h"
#include "kovrom/platform/firmware_bytes.h"
#include "kovrom/run/console.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t video_mode_colour_text = 0x03;  // 80x25; setting it clears the screen

bool option_set(OptionFlags option) {
    return (run.option_flags & option) != 0;
}

void start_up() {
    reset_run_state();
    machine::bios_set_video_mode(video_mode_colour_text);
    run.transfer.window_offset = 0;
    parse_command_line();
    run.pending_message = Message::usage;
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
    // The MAC code update has no direct form, so O does not apply to it (a
    // save with M is still a save, and O still sends that one direct).
    const bool mac_update = option_set(option_mac_code) && !option_set(option_save);
    if (option_set(option_direct_path) && !mac_update) take_direct_path();
    run_service_update();
}

}  // namespace

void program_main() {
    start_up();
    dispatch();
}

}  // namespace kovrom
