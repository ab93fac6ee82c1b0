#include "sim/session.h"

#include <algorithm>
#include <cstdio>

#include "sim/devices/text_screen.h"

namespace sim {

namespace {

// High digit first with no separators, so byte n starts at digit 2n and the 128 CMOS bytes give
// 256 digits.
std::string hex(const uint8_t* bytes, size_t count) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// One entry per call: the function (8Bh for the open command), EDI, ECX and
// the status the service returned.
nlohmann::json service_calls_report(const std::vector<ServiceCallRecord>& calls) {
    nlohmann::json entries = nlohmann::json::array();
    for (const ServiceCallRecord& call : calls) {
        // The open command is known by its low byte, other calls by the byte above it: 1200h is
        // reported as 12h, but 128Bh as 8Bh.
        const bool open = (call.command & 0xFF) == 0x8B;
        entries.push_back({{"function", open ? 0x8B : call.command >> 8},
                           {"edi", call.edi},
                           {"ecx", call.ecx},
                           {"status", call.status}});
    }
    return entries;
}

// The firmware's service erases and programs the part behind the chipset's
// back, where the part's own counts never see it. Each erase call it carried
// out erases the 4 KiB units of its range once, and each write call
// programs every byte of them, as the part counts its own byte programs, so
// that a unit's counts mean the same on either path.
std::vector<std::pair<unsigned, unsigned>> units_with_service_work(const MachineState& machine,
                                                                   uint32_t flash_size) {
    constexpr uint32_t unit = 0x1000;
    constexpr unsigned erase_function = 1, write_function = 2;
    std::vector<std::pair<unsigned, unsigned>> units = machine.units;
    if (units.empty() && !machine.service_calls.empty()) units.resize(flash_size / unit);
    for (const ServiceCallRecord& call : machine.service_calls) {
        const unsigned function = call.command >> 8;
        if ((call.command & 0xFF) != 0x88 || call.status != 0 ||
            (function != erase_function && function != write_function))
            continue;
        if (call.edi > flash_size || call.ecx > call.edi) continue;
        const uint32_t first = flash_size - call.edi, end = first + call.ecx;
        for (uint32_t at = first; at < end; at = (at / unit + 1) * unit) {
            auto& [erased, programmed] = units[at / unit];
            if (function == erase_function)
                ++erased;
            else
                programmed += std::min(end, (at / unit + 1) * unit) - at;
        }
    }
    return units;
}

// The firmware takes its settings as valid while the diagnostic status (0Eh)
// reports no bad checksum and 2Eh/2Fh hold the sum of bytes 10h..2Dh, high
// byte first; otherwise it rebuilds them at the next start.
bool cmos_settings_valid(const std::array<uint8_t, 128>& cmos) {
    if ((cmos[0x0E] & 0x40) != 0) return false;
    // Thirty bytes add up to at most 1DE2h, so the two stored bytes hold the whole sum; a sum of
    // 0234h needs 02h in 2Eh and 34h in 2Fh.
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += cmos[i];
    return cmos[0x2E] == ((sum >> 8) & 0xFF) && cmos[0x2F] == (sum & 0xFF);
}

}  // namespace

nlohmann::json make_report(const Board& board, const RunOutcome& outcome,
                           const MachineState& machine) {
    nlohmann::json report;
    report["board"] = board.name;
    report["end"] = run_end_name(outcome.end);
    if (!outcome.message.empty()) report["message"] = outcome.message;
    if (outcome.end == RunEnd::exit) report["return_code"] = outcome.return_code;
    report["end_message"] = outcome.end_message ? nlohmann::json(*outcome.end_message) : nullptr;
    report["end_kind"] = outcome.end_kind;
    report["before-stop"] =
        outcome.pending_at_stop ? nlohmann::json(*outcome.pending_at_stop) : nullptr;
    report["reached"] = outcome.reached ? nlohmann::json(*outcome.reached) : nullptr;
    report["simulated_us"] = machine.simulated_us;
    report["cmos_cleared"] = cmos_settings_valid(board.cmos) && !cmos_settings_valid(machine.cmos);
    report["reset_failed"] = machine.reset_requested && outcome.end != RunEnd::reset;
    report["cmos"] = hex(machine.cmos.data(), machine.cmos.size());
    report["interrupts_enabled"] = machine.interrupts_enabled;
    report["nmi_masked"] = machine.nmi_masked;
    report["a20"] = machine.a20;
    report["flat_limits"] = machine.flat_limits;
    report["files_open_at_end"] = machine.files_open;
    report["rom_writes_enabled"] = machine.rom_writes_enabled;
    report["bus_cycles"] = machine.bus_cycles;
    report["flash_part"] = machine.flash_part_name;
    report["flash_id_mode_left"] = machine.flash_id_mode_left;
    report["erase_operations"] = machine.erase_operations;
    report["program_operations"] = machine.program_operations;
    nlohmann::json units = nlohmann::json::array();
    uint32_t address = machine.flash_base;
    for (const auto& [erased, programmed] : units_with_service_work(machine, board.flash_size)) {
        char text[12];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
        units.push_back({{"address", text}, {"erased", erased}, {"programmed", programmed}});
        address += 0x1000;
    }
    report["units"] = units;
    report["service_calls"] = service_calls_report(machine.service_calls);
    // Only a program that returned to DOS gave its memory back.
    report["vectors_into_program"] = outcome.end == RunEnd::exit
                                         ? nlohmann::json(machine.vectors_into_program)
                                         : nlohmann::json(nullptr);
    return report;
}

SessionMachine::SessionMachine() = default;
SessionMachine::~SessionMachine() = default;

const SessionResult& SessionMachine::run(const SessionSetup& setup, const ProgramRunner& runner) {
    board_ = setup.board;
    if (setup.part) set_board_part(board_, *setup.part);
    for (const std::string& kind : setup.faults) {
        try {
            Faults{}.add(kind);
        } catch (const FaultError& e) {
            throw SessionError(e.what());
        }
        board_.faults.push_back(kind);
    }
    if (setup.flash) {
        if (setup.flash->size() != board_.flash_size)
            throw SessionError("flash contents of " + std::to_string(setup.flash->size()) +
                               " bytes do not fit board '" + board_.name + "' with a " +
                               std::to_string(board_.flash_size) + "-byte part");
        board_.flash_image = *setup.flash;
        board_.flash_source = "given";
    }

    DosConfig dos;
    dos.drive_folder = setup.drive;
    dos.tail = setup.tail;
    dos.keys = setup.keys;
    dos.pressed_keys = setup.pressed_keys;
    dos.break_on = setup.break_on;
    dos.file_faults = setup.file_faults;
    dos.memory_faults = setup.memory_faults;
    if (!std::filesystem::is_directory(setup.drive))
        throw SessionError("drive folder '" + setup.drive.string() + "' is not a directory");

    if (pc_)
        pc_->power_on(board_, dos);
    else
        pc_ = std::make_unique<Pc>(board_, dos);
    Pc& pc = *pc_;
    if (setup.trace) pc.trace().set_sink(setup.trace);
    if (setup.console_echo) pc.dos().set_host_echo(setup.console_echo);
    if (setup.prepare) setup.prepare(pc);

    SessionResult& result = result_;
    result.outcome = runner(pc);
    // Unless the power failed, the part finishes what it was doing.
    if (result.outcome.end != RunEnd::power_loss) pc.finish_flash_operations();
    if (setup.inspect) setup.inspect(pc);
    pc.trace().set_sink(nullptr);

    result.machine = pc.end_state();
    result.console = pc.dos().console_bytes();
    result.screen = pc.screen().lines_utf8();
    result.flash = pc.flash_contents();
    result.report = make_report(pc.board(), result.outcome, result.machine);
    result.report["keys_left"] = pc.dos().keys_left();
    // The devices go with the run that made them: a harness's input frees
    // all it allocated but the buffers kept for the next.
    pc.power_off();
    return result;
}

SessionResult run_session(const SessionSetup& setup, const ProgramRunner& runner) {
    SessionMachine machine;
    machine.run(setup, runner);
    return machine.take_result();
}

}  // namespace sim
