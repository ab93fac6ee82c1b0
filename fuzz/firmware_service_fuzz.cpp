// What the firmware hands the utility on the service path: the board's F000
// contents (signatures at any place, parameter areas, bytes anywhere), the
// service's settings (calling mode, signature places, reported sizes, buffer
// check, part name, faults), a MAC record on the board, the firmware class
// and, on top of the service model, answers of any status and size for
// chosen calls. The command line is one of the service path's jobs, each
// written so that it reaches its operation. Whatever the firmware says, the
// run ends through the exit and leaves the flash as service_oracle.h works
// out from the input and the sizes the firmware reported; a save writes
// the flash; the drive changes only by a save.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kovrom/run/messages.h"
#include "kovrom/run/run_state.h"
#include "service_answers.h"
#include "service_case.h"
#include "service_oracle.h"
#include "sim/board.h"
#include "sim/core/port_space.h"
#include "sim/pc.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

using kovrom::Message;
using namespace kovrom_fuzz;

// The transfer buffer's offset in the program's data segment.
uint32_t transfer_buffer_offset() {
    const auto* state = reinterpret_cast<const uint8_t*>(&kovrom::run);
    return simlink::run_state_offset +
           static_cast<uint32_t>(kovrom::run.transfer.transfer_buffer - state);
}

// The input's board, made in place of the last one (its flash image keeps
// its storage).
void make_board(const ServiceCase& input, sim::Board& board) {
    static const sim::Board area_board = sim::load_board("via686_service_area_256k");
    board = area_board;
    if (!input.part_behind_service) board.flash.part.clear();
    board.service = input.service;
    board_flash(input, board.flash_size, board.flash_image);
    board.firmware_overrides = input.firmware_overrides;
    // A run budget: the probes, the information calls, a save and the first
    // attempts of an update fit; a whole update (about 7 million steps) is cut
    // short inside its passes, where what it wrote so far is checked.
    board.watchdog.steps = 1'000'000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const ServiceCase input = decode_service_case(provider);
    // The set-up, the machine and the copy of the flash are kept from input
    // to input, so that their buffers are.
    static sim::SessionSetup setup;
    static sim::SessionMachine machine;
    static std::vector<uint8_t> flash_before;
    make_board(input, setup.board);
    const sim::Board& board = setup.board;
    // KOVROM_FUZZ_VERBOSE=1 tells what an input (a crash, say) set up.
    if (std::getenv("KOVROM_FUZZ_VERBOSE")) describe_service_case(input);

    static const ScratchDrive drive;
    const std::map<std::string, std::string>& files_before = service_drive_files(board.flash_size);
    // The drive is refilled only after a run that changed it.
    static std::map<std::string, ScratchDrive::Stamp> stamps;
    if (stamps.empty()) {
        drive.reset(files_before);
        stamps = drive.stamps();
    }

    setup.drive = drive.path();
    setup.tail = sim::CommandTail::raw(input.line->tail);
    setup.keys = input.keys;
    // The firmware is the harness's, so its record of the calls can be read
    // after the run.
    HostileAnswers firmware(input.service, input.answers, transfer_buffer_offset(),
                            kovrom::transfer_buffer_size);
    uint8_t firmware_class = 0, rom_size_code = 0;
    setup.prepare = [&](sim::Pc& pc) {
        flash_before = pc.flash_contents();
        firmware_class = pc.peek(0xFF409);
        rom_size_code = pc.peek(0xFF479);
        // The model behind the hostile answers takes over the service's port.
        pc.ports().map(input.service.port, 2, firmware.model(), sim::BusKind::io, false);
        pc.set_flash_service(&firmware);
    };
    const sim::SessionResult& result = machine.run(setup, simlink::run_utility);

    const EndOfRun end = check_run_end(result, true);
    ServiceRun run;
    run.input = &input;
    run.firmware_class = firmware_class;
    run.before = &flash_before;
    run.after = &result.flash;
    run.firmware = &firmware;
    run.cut = result.outcome.end == sim::RunEnd::watchdog;
    run.printed = end.printed;
    run.message = end.message;
    run.quiet = !end.printed && result.outcome.end == sim::RunEnd::exit;
    check_service_run(run);
    // The part saw no erase or program where the flash had to stay as it was.
    if (run.quiet || (end.printed && ends_before_erase(end.message)))
        check_flash_untouched(flash_before, result, "a run that ended before its erase");

    const bool drive_changed = drive.stamps() != stamps;
    if (input.line->job == ServiceJob::save && end.printed &&
        end.message == Message::rom_saving_successful && !firmware.covered_a_failed_read()) {
        const auto files = drive.files();
        const auto saved = files.find("SAVED.ROM");
        check_saved_file(saved == files.end() ? nullptr : &saved->second, result.flash,
                         rom_size_code);
    }
    if (input.line->job != ServiceJob::save && drive_changed)
        require(drive.files() == files_before, "the drive changed in a run that saved nothing");
    if (drive_changed) {
        drive.reset(files_before);
        stamps = drive.stamps();
    }
    return 0;
}
