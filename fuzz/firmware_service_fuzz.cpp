// What the firmware hands the utility on the service path: the board's F000
// contents (signatures at any place, parameter areas, bytes anywhere), the
// service's settings (calling mode, signature places, reported sizes, buffer
// check, part name, faults) and, on top of the service model, answers of any
// status and size for chosen calls. The command line is one of the service
// path's jobs. Whatever the firmware says, the run ends through the exit,
// the reserved area is bit-identical, a refused run leaves the flash as it
// was, a complete update leaves the image outside the reserved area, a MAC
// code update touches only the top 64 KiB, and a save writes the flash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kovrom/run/messages.h"
#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/core/port_space.h"
#include "sim/firmware/demo_firmware.h"
#include "sim/firmware/firmware_shadow.h"
#include "sim/firmware/rom_update_port.h"
#include "sim/firmware/service_faults.h"
#include "sim/pc.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

using kovrom::Message;
using namespace kovrom_fuzz;

constexpr uint32_t top_size = 0x10000;

enum class Job { update, save, mac_code, gpnv };
struct CommandLine {
    const char* tail;
    Job job;
};
constexpr CommandLine command_lines[] = {
    {" BIOS.ROM", Job::update},
    {" BIOS.ROM /-B", Job::update},
    {" BIOS.ROM /-B /-N", Job::update},
    {" BIOS.ROM /-N /K", Job::update},
    {" SAVED.ROM /S", Job::save},
    {" /M00E0C5112233", Job::mac_code},
    {" /G", Job::gpnv},
    {" SHORT.ROM", Job::update},
};

// One call's answer as a hostile firmware gives it: in register mode AX
// (the status), EBX and ECX; in parameter-area mode the area's 13 bytes;
// and bytes left in the transfer window at DS:ESI (a part name without its
// terminating zero, say), never past the end of the transfer buffer.
struct Answer {
    unsigned call;  // counted from 1 over the run
    uint16_t status;
    uint32_t ebx, ecx;
    std::string area;
    std::string window;
};

// The transfer buffer's offsets in the program's data segment.
uint32_t transfer_buffer_offset() {
    const auto* state = reinterpret_cast<const uint8_t*>(&kovrom::run);
    return simlink::run_state_offset +
           static_cast<uint32_t>(kovrom::run.transfer.transfer_buffer - state);
}

class HostileAnswers : public sim::FlashService {
  public:
    HostileAnswers(sim::RomUpdatePort& model, std::vector<Answer> answers)
        : model_(model), answers_(std::move(answers)) {}

    bool port_write(sim::Pc& pc, sim::ServiceRegisters& registers) override {
        const uint32_t area = sim::FirmwareShadow::base + (registers.ebx & 0xFFFF);
        const uint32_t window = registers.esi & 0xFFFF;
        const bool claimed = model_.port_write(pc, registers);
        if (!claimed) return false;
        ++calls_;
        for (const Answer& answer : answers_) {
            if (answer.call != calls_) continue;
            registers.eax = (registers.eax & 0xFFFF0000u) | answer.status;
            registers.ebx = answer.ebx;
            registers.ecx = answer.ecx;
            for (size_t i = 0; i < answer.area.size() && i < sim::parameter_area_size; ++i)
                pc.poke(area + static_cast<uint32_t>(i), static_cast<uint8_t>(answer.area[i]));
            const uint32_t buffer_end = transfer_buffer_offset() + kovrom::transfer_buffer_size;
            const uint32_t data = uint32_t{pc.program_segment()} << 4;
            for (size_t i = 0; i < answer.window.size(); ++i) {
                const uint32_t at = window + static_cast<uint32_t>(i);
                if (at < transfer_buffer_offset() || at >= buffer_end) break;
                pc.poke(data + at, static_cast<uint8_t>(answer.window[i]));
            }
        }
        return true;
    }
    const std::vector<sim::ServiceCallRecord>& calls() const override { return model_.calls(); }

  private:
    sim::RomUpdatePort& model_;
    std::vector<Answer> answers_;
    unsigned calls_ = 0;
};

uint32_t size_setting(FuzzedDataProvider& input) {
    constexpr uint32_t usual[] = {0x2000, 0x4000, 0x8000, 0x10000};
    if (input.ConsumeBool()) return usual[input.ConsumeIntegralInRange(0, 3)];
    return input.ConsumeIntegral<uint32_t>();
}

std::optional<uint16_t> signature_place(FuzzedDataProvider& input, uint16_t usual) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return std::nullopt;
        case 1:
            return usual;
        default:
            return input.ConsumeIntegral<uint16_t>();
    }
}

void add_fault(FuzzedDataProvider& input, sim::ServiceFaults& faults) {
    std::string kind;
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            kind = "service-status@" + std::to_string(input.ConsumeIntegralInRange(0, 7)) + ":" +
                   std::to_string(input.ConsumeIntegralInRange(1, 12));
            break;
        case 1:
            kind = "service-info";
            break;
        case 2:
            kind = "check-buffer@" + std::to_string(input.ConsumeIntegralInRange(0, 0x4000));
            break;
        case 3:
            kind = "check-buffer-aaaa@" + std::to_string(input.ConsumeIntegralInRange(0, 0x4000));
            break;
        default:
            kind = "service-stale-read@" + std::to_string(input.ConsumeIntegralInRange(1, 40));
            break;
    }
    sim::parse_service_fault(kind, faults);
}

sim::Board fuzzed_board(FuzzedDataProvider& input) {
    static const sim::Board area_board = sim::load_board("via686_service_area_256k");
    sim::Board board = area_board;
    // Mostly a plain ROM behind the service, so a run the firmware sends down
    // the direct path ends at the identification instead of updating the
    // part there (the command tail harness covers that path).
    if (input.ConsumeIntegralInRange(0, 7) != 0) board.flash.part.clear();
    sim::ServiceProfile& service = board.service;
    service.mode =
        input.ConsumeBool() ? sim::ServiceMode::parameter_area : sim::ServiceMode::register_image;
    service.rup_offset = signature_place(input, sim::default_rup_offset);
    service.c7s_offset = signature_place(input, sim::default_c7s_offset);
    service.hts_offset = signature_place(input, sim::default_hts_offset);
    service.boot_block_size = size_setting(input);
    service.nvram_size = size_setting(input);
    service.check_bytes = input.ConsumeIntegralInRange<uint32_t>(0, 0x4000);
    service.check_alignment = input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange(1, 0x1000);
    service.part_name = input.ConsumeRandomLengthString(40);
    const int faults = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < faults; ++i) add_fault(input, service.faults);

    // F000: signatures, parameter areas and any bytes, where the input says.
    const int placements = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < placements; ++i) {
        constexpr const char* signatures[] = {"$RUP", "$C7S", "$HTS", ""};
        std::string bytes = signatures[input.ConsumeIntegralInRange(0, 3)];
        bytes += input.ConsumeRandomLengthString(20);
        const uint32_t at = input.ConsumeIntegral<uint16_t>();
        for (size_t k = 0; k < bytes.size() && at + k < top_size; ++k)
            board.firmware_overrides[static_cast<uint16_t>(at + k)] =
                static_cast<uint8_t>(bytes[k]);
    }
    // A run budget: the probes, the information calls, a save and the first
    // attempts of an update fit; a whole update (about 7 million steps) is cut
    // short inside its passes, where what it wrote so far is checked.
    board.watchdog.steps = 1'000'000;
    return board;
}

std::vector<Answer> fuzzed_answers(FuzzedDataProvider& input) {
    std::vector<Answer> answers(input.ConsumeIntegralInRange(0, 6));
    for (Answer& answer : answers) {
        answer.call = input.ConsumeIntegralInRange(1, 40);
        answer.status = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint16_t>();
        answer.ebx = input.ConsumeIntegral<uint32_t>();
        answer.ecx = input.ConsumeIntegral<uint32_t>();
        answer.area =
            input.ConsumeBool() ? "" : input.ConsumeBytesAsString(sim::parameter_area_size);
    }
    return answers;
}

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> bytes =
        sim::make_demo_firmware(sim::demo_flash_size, sim::demo_image_revision);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const CommandLine& line =
        command_lines[input.ConsumeIntegralInRange<size_t>(0, std::size(command_lines) - 1)];
    const sim::Board board = fuzzed_board(input);
    const std::vector<Answer> answers = fuzzed_answers(input);
    std::string keys;
    for (char key : input.ConsumeBytesAsString(3)) keys += "\r\x1bY"[static_cast<uint8_t>(key) % 3];

    // KOVROM_FUZZ_VERBOSE=1 tells what an input (a crash, say) set up.
    if (std::getenv("KOVROM_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "tail '%s', %s mode, sizes %X/%X, %zu service faults, keys %zu\n",
                     line.tail,
                     board.service.mode == sim::ServiceMode::parameter_area ? "area" : "register",
                     static_cast<unsigned>(board.service.boot_block_size),
                     static_cast<unsigned>(board.service.nvram_size),
                     board.service.faults.failing_calls.size() +
                         (board.service.faults.stale_read_at ? 1 : 0) +
                         (board.service.faults.info_fails ? 1 : 0),
                     keys.size());
        if (board.service.faults.stale_read_at)
            std::fprintf(stderr, "stale read at %u\n", board.service.faults.stale_read_at);
        for (const Answer& a : answers)
            std::fprintf(stderr, "answer to call %u: status %X, %zu area bytes, %zu window bytes\n",
                         a.call, a.status, a.area.size(), a.window.size());
    }

    static const ScratchDrive drive;
    static const std::map<std::string, std::string> files_before = [] {
        const std::string image_file(image().begin(), image().end());
        return std::map<std::string, std::string>{{"BIOS.ROM", image_file},
                                                  {"SHORT.ROM", image_file.substr(0, top_size)}};
    }();
    // The drive is refilled only after a run that changed it.
    static std::map<std::string, ScratchDrive::Stamp> stamps;
    if (stamps.empty()) {
        drive.reset(files_before);
        stamps = drive.stamps();
    }

    sim::SessionSetup setup;
    setup.board = board;
    setup.drive = drive.path();
    setup.tail = sim::CommandTail::raw(line.tail);
    setup.keys = keys;
    std::vector<uint8_t> flash_before;
    setup.prepare = [&](sim::Pc& pc) {
        flash_before = pc.flash_contents();
        // The model behind the hostile answers takes over the service's port.
        sim::RomUpdatePort& model = pc.own(std::make_unique<sim::RomUpdatePort>(board.service));
        pc.ports().map(board.service.port, 2, model, sim::BusKind::io, false);
        pc.set_flash_service(&pc.own(std::make_unique<HostileAnswers>(model, answers)));
    };
    const sim::SessionResult result = sim::run_session(setup, simlink::run_utility);

    const EndOfRun end = check_run_end(result, true);
    // What the command line keeps, for the sizes of the service's profile.
    uint8_t prefix[0x80] = {static_cast<uint8_t>(std::strlen(line.tail))};
    std::memcpy(prefix + 1, line.tail, std::strlen(line.tail));
    prefix[1 + std::strlen(line.tail)] = '\r';
    const Span reserved = service_kept_span(tail_option_bits(prefix, board.dos_oem_number),
                                            board.service.boot_block_size, board.service.nvram_size,
                                            static_cast<uint32_t>(flash_before.size()))
                              .span;
    check_kept_unchanged(flash_before, result.flash, reserved);
    const bool finished = end.printed && (end.message == Message::flash_complete ||
                                          end.message == Message::update_complete);

    if (result.outcome.end == sim::RunEnd::watchdog) {
        if (line.job == Job::update)
            check_flash_on_way_to_image(flash_before, image(), result.flash, reserved);
    } else if (!end.printed && result.outcome.end == sim::RunEnd::exit) {
        check_flash_untouched(flash_before, result, "a run that ended without a message");
    } else if (end.printed && ends_before_erase(end.message)) {
        check_flash_untouched(flash_before, result, "a run that ended before its erase");
    } else if (finished && line.job == Job::update) {
        check_flash_is_image(image(), result.flash, reserved);
    }
    if (line.job == Job::mac_code)
        require(
            std::equal(flash_before.begin(), flash_before.end() - top_size, result.flash.begin()),
            "a MAC code update changed the flash below its top 64 KiB");
    const bool drive_changed = drive.stamps() != stamps;
    if (line.job == Job::save && end.printed && end.message == Message::rom_saving_successful) {
        const auto files = drive.files();
        const auto saved = files.find("SAVED.ROM");
        require(saved != files.end(), "a successful save left no file");
        const std::string flash(result.flash.begin(), result.flash.end());
        if (saved->second != flash) {
            size_t at = 0;
            while (at < saved->second.size() && at < flash.size() && saved->second[at] == flash[at])
                ++at;
            fail("a successful save wrote " + std::to_string(saved->second.size()) +
                 " bytes that differ from the flash from offset " + std::to_string(at));
        }
    }
    if (line.job != Job::save && drive_changed)
        require(drive.files() == files_before, "the drive changed in a run that saved nothing");
    if (drive_changed) {
        drive.reset(files_before);
        stamps = drive.stamps();
    }
    return 0;
}
