// The command tail: the input is the program segment prefix from 80h on
// (length byte, characters, anything after them), up to 128 bytes, whatever
// the length byte says. The whole program runs on the default board with a
// ROM image and a short file on its drive. Whatever the tail, the run ends
// through the exit; the flash changes only by a complete update (then it is
// the image outside the kept stretch) or by an update that failed after
// its erase began, and never inside the stretch that the tail's "/-B" and
// "/-N" keep (worked out here from the tail's bytes and the part's layout);
// a save writes the flash contents to the drive and touches nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kovrom/run/messages.h"
#include "sim/board.h"
#include "sim/dos/dos.h"
#include "sim/firmware/demo_firmware.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

using kovrom::Message;
using namespace kovrom_fuzz;

constexpr uint16_t tail_offset = 0x80;
constexpr size_t tail_area = 0x80;

// The default board's part is a 256 KiB part: its firmware keeps the boot
// block in the top 16 KiB and the NVRAM area in the 16 KiB below it.
constexpr uint32_t boot_block_size = 0x4000;
constexpr uint32_t nvram_distance = 0x8000;

// The demo firmware of `revision` with all but its top 32 KiB erased, as a
// board's flash and as the image: the erase pass passes over the blank units
// with a blank check each, so the run budget reaches the top units, the ones
// that "/-B" and "/-N" keep, and an erase or write there shows.
std::vector<uint8_t> firmware_in_top(uint8_t revision) {
    std::vector<uint8_t> bytes = sim::make_demo_firmware(sim::demo_flash_size, revision);
    std::fill(bytes.begin(), bytes.end() - nvram_distance, 0xFF);
    return bytes;
}

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> bytes = firmware_in_top(sim::demo_image_revision);
    return bytes;
}

// The default board with a run budget: enough for every step before the
// update's erase, for a whole save (about 280,000 bus cycles) and for the
// whole erase pass over the flash above (blank checks of the erased units,
// then the erases of the top ones: about 420,000 bus cycles to the first
// program command without "/-B" or "/-N"), not for a whole update. An
// update is cut short early in its program pass, where what it wrote so far
// is checked: the tail's business is to choose the job and what it keeps,
// and the erase pass shows what it chose.
sim::Board budgeted_default_board() {
    sim::Board board = sim::default_board();
    board.watchdog.steps = 460'000;
    board.watchdog.virtual_ns = 600'000'000'000;
    return board;
}

const std::map<std::string, std::string>& files_before() {
    static const std::map<std::string, std::string> files = [] {
        const std::string image_file(image().begin(), image().end());
        return std::map<std::string, std::string>{{"BIOS.ROM", image_file},
                                                  {"SHORT.ROM", image_file.substr(0, 0x10000)}};
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDrive drive;
    // The drive is refilled only after a run that changed it.
    static std::map<std::string, ScratchDrive::Stamp> stamps;
    if (stamps.empty()) {
        drive.reset(files_before());
        stamps = drive.stamps();
    }
    // One set-up for every run: only its preparation changes.
    static sim::SessionSetup setup = [] {
        sim::SessionSetup setup;
        setup.board = budgeted_default_board();
        setup.flash = firmware_in_top(sim::demo_board_revision);
        setup.drive = drive.path();
        return setup;
    }();

    // The machine and the copy of the flash are kept from input to input.
    static sim::SessionMachine machine;
    static std::vector<uint8_t> flash_before;
    uint8_t prefix[tail_area];
    setup.prepare = [&](sim::Pc& pc) {
        flash_before = pc.flash_contents();
        const uint32_t psp = uint32_t{pc.dos().psp_segment()} << 4;
        for (size_t i = 0; i < std::min(size, tail_area); ++i)
            pc.poke(psp + tail_offset + static_cast<uint32_t>(i), data[i]);
        for (size_t i = 0; i < tail_area; ++i)
            prefix[i] = pc.peek(psp + tail_offset + static_cast<uint32_t>(i));
    };
    const sim::SessionResult& result = machine.run(setup, simlink::run_utility);

    const EndOfRun end = check_run_end(result, true);
    const Span kept =
        direct_kept_span(tail_option_bits(prefix, setup.board.dos_oem_number), nvram_distance,
                         boot_block_size, static_cast<uint32_t>(flash_before.size()));
    check_kept_unchanged(flash_before, result.flash, kept);
    const bool drive_changed = drive.stamps() != stamps;
    std::map<std::string, std::string> changed_files;
    if (drive_changed) changed_files = drive.files();
    const std::map<std::string, std::string>& files_after =
        drive_changed ? changed_files : files_before();

    if (result.outcome.end == sim::RunEnd::watchdog) {
        check_flash_on_way_to_image(flash_before, image(), result.flash, kept);
    } else if (result.outcome.end == sim::RunEnd::reset) {
        check_flash_is_image(image(), result.flash, kept);
    } else if (!end.printed) {
        check_flash_untouched(flash_before, result, "a run that ended without a message");
    } else if (end.message == Message::flash_complete) {
        check_flash_is_image(image(), result.flash, kept);
    } else if (ends_before_erase(end.message)) {
        check_flash_untouched(flash_before, result, "a run that ended before its erase");
    }
    if (end.printed && end.message == Message::rom_saving_successful) {
        const std::string saved(result.flash.begin(), result.flash.end());
        bool found = false;
        for (const auto& [name, bytes] : files_after) found = found || bytes == saved;
        require(found, "a successful save left no file with the flash contents");
    } else if (!(end.printed && end.message == Message::cannot_create_file)) {
        require(files_after == files_before(), "the drive changed in a run that saved nothing");
    }
    if (drive_changed) {
        drive.reset(files_before());
        stamps = drive.stamps();
    }
    return 0;
}
