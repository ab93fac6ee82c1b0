/*
 * Turns fault names such as stuck-bit@ADDR:BIT into settings for the models that act them out.
 * parse_faults feeds the names one by one to Faults::add, which splits each at the @, checks the
 * number and stores it, and passes names it does not know to parse_service_fault. Later apply_to
 * copies the file faults into the DOS settings, and unfit_service_fault tells, without storing
 * anything, whether a board's flash service could show the faults.
 */
#include "sim/faults.h"

#include <charconv>

#include "sim/firmware/rom_update_port.h"

namespace sim {

const char* const fault_kinds_help =
    "erase-hang, erase-not-blank, program-hang, stuck-bit@ADDR[:BIT], fwh-status@BITS, "
    "locked-block@K, "
    "file-read@N, short-write@N, power-loss@N, kbc-stuck, refresh-stuck, service-status@F:N, "
    "service-info, service-silent, check-buffer@K, check-buffer-aaaa@K, service-stale-read@N, "
    "service-stuck-bit@ADDR[:BIT], alloc";

namespace {

// A number in decimal or with a 0x prefix in hexadecimal; addresses are
// hexadecimal with or without the prefix.
std::optional<uint64_t> parse_number(std::string_view text, bool hex_default) {
    int base = hex_default ? 16 : 10;
    // from_chars does not accept a 0x prefix itself, so it is cut off here. A bare 0x is too short
    // for this test and fails below, because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text has to be digits: 12z stops early and a value past 64 bits reports an error,
    // and both come back as nothing.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

[[noreturn]] void refuse(std::string_view kind, const char* why) {
    throw FaultError("malformed fault '" + std::string(kind) + "': " + why +
                     " (known: " + fault_kinds_help + ")");
}

}  // namespace

// Numbers are checked before they are stored, so a refused flash, file or power fault changes no
// field. A repeated kind replaces the earlier value, except that locked blocks add up and the
// earliest power loss wins.
void Faults::add(std::string_view kind) {
    const size_t at = kind.find('@');
    const std::string_view name = kind.substr(0, at);
    const bool has_arg = at != std::string_view::npos;
    const std::string_view arg = has_arg ? kind.substr(at + 1) : std::string_view{};
    static constexpr std::string_view known[] = {
        "erase-hang",  "erase-not-blank", "stuck-bit",    "fwh-status", "locked-block", "file-read",
        "short-write", "power-loss",      "program-hang", "kbc-stuck",  "refresh-stuck"};
    bool is_known = false;
    for (std::string_view k : known) is_known = is_known || name == k;
    if (!is_known) {
        try {
            // Service kinds are handed over whole, with their argument. Their
            // std::invalid_argument becomes a FaultError, so callers have one type to catch.
            if (parse_service_fault(kind, service)) return;
        } catch (const std::invalid_argument& error) {
            throw FaultError(error.what());
        }
        refuse(kind, "unknown kind");
    }

    bool* const flag = name == "erase-hang"        ? &flash.erase_hang
                       : name == "erase-not-blank" ? &flash.erase_not_blank
                       : name == "program-hang"    ? &flash.program_hang
                       : name == "kbc-stuck"       ? &kbc_stuck
                       : name == "refresh-stuck"   ? &refresh_stuck
                                                   : nullptr;
    if (flag) {
        if (has_arg) refuse(kind, "takes no argument");
        *flag = true;
        return;
    }
    if (!has_arg) refuse(kind, "needs @ and a number");
    if (name == "stuck-bit") {
        // stuck-bit@FFFC0010:3 gives address FFFC0010h and bit 3. Without a colon the whole
        // argument is the address and the bit stays 0; a colon with nothing after it is refused.
        const size_t colon = arg.find(':');
        const auto address = parse_number(arg.substr(0, colon), true);
        if (!address || *address > 0xFFFFFFFFu) refuse(kind, "ADDR must be a 32-bit hex address");
        uint64_t bit = 0;
        if (colon != std::string_view::npos) {
            const auto b = parse_number(arg.substr(colon + 1), false);
            if (!b || *b > 7) refuse(kind, "BIT must be 0 to 7");
            bit = *b;
        }
        flash.stuck_bit_address = static_cast<uint32_t>(*address);
        flash.stuck_bit = static_cast<uint8_t>(bit);
        return;
    }
    if (name == "fwh-status") {
        const auto bits = parse_number(arg, true);
        // Bit 7 is the ready bit the part drives itself.
        if (!bits || *bits == 0 || *bits > 0x7F) refuse(kind, "BITS must be a byte 01..7F");
        flash.fwh_status_bits = static_cast<uint8_t>(*bits);
        return;
    }
    // Decimal unless 0x is written, so locked-block@10 is block ten. Block 0 is valid, which is
    // why that kind is settled before the test for a count from 1.
    const auto n = parse_number(arg, false);
    if (name == "locked-block") {
        if (!n || *n > 255) refuse(kind, "K must be a block number 0..255");
        flash.locked_blocks.insert(static_cast<unsigned>(*n));
        return;
    }
    if (!n || *n == 0) refuse(kind, "N must be a count from 1");
    if (name == "file-read" || name == "short-write") {
        // These two counters are unsigned int, and the cast would cut a larger count down; the
        // power-loss cycle is 64 bits wide and needs no such limit.
        if (*n > 0xFFFFFFFFu) refuse(kind, "N is too large");
        (name == "file-read" ? file_read_at : short_write_at) = static_cast<unsigned>(*n);
        return;
    }
    // The power goes at the first cut; a later one never comes.
    if (power_loss_at_cycle == 0 || *n < power_loss_at_cycle) power_loss_at_cycle = *n;
}

void Faults::apply_to(FileFaults& faults) const {
    if (file_read_at) faults.read_error.at_call = file_read_at;
    if (short_write_at) {
        // Nothing of the block reaches the disk, as on a full disk.
        faults.short_write.at_call = short_write_at;
        faults.short_write.count = 0;
    }
}

std::optional<std::string> unfit_service_fault(const ServiceProfile& service,
                                               const std::vector<std::string>& kinds) {
    for (const std::string& kind : kinds) {
        // Fresh for each kind, so failing_calls holds only this kind's calls and the message names
        // the right fault.
        ServiceFaults faults;
        // A refused memory block is DOS's doing, with or without a service.
        if (kind == "alloc" || !parse_service_fault(kind, faults)) continue;
        if (service.mode == ServiceMode::none)
            return "fault '" + kind +
                   "' acts on the firmware's flash service, which this board does not offer "
                   "(--service area or register gives it one)";
        for (const ServiceFaults::NthCall& call : faults.failing_calls) {
            if (answers_function(call.function)) continue;
            std::string functions;
            // The counter is wider than a byte because a uint8_t would wrap from FFh to 0 and the
            // loop would not end.
            for (unsigned f = 0; f <= 0xFF; ++f)
                if (answers_function(static_cast<uint8_t>(f)))
                    functions += (functions.empty() ? "" : ", ") + std::to_string(f);
            return "fault '" + kind + "': the flash service has no function " +
                   std::to_string(call.function) + " (its functions: " + functions + ")";
        }
    }
    return std::nullopt;
}

Faults parse_faults(const std::vector<std::string>& kinds) {
    Faults faults;
    for (const std::string& kind : kinds) faults.add(kind);
    return faults;
}

}  // namespace sim
