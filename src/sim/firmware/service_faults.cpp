/*
 * Turns the written form of a service fault into fields of a ServiceFaults and merges two such
 * sets into one. parse_service_fault finds the branch whose word or prefix fits and hands the text
 * after the prefix to strict readers, which throw std::invalid_argument with the full fault in the
 * message. A kind that fits no branch comes back as false with the faults unchanged, so the caller
 * can report it in its own way.
 */
#include "sim/firmware/service_faults.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

// A decimal or 0x-prefixed hexadecimal number, the whole of `text`.
uint32_t number(std::string_view text, std::string_view kind, uint32_t max) {
    int base = 10;
    // The length test leaves a bare "0x" to the decimal reading, which stops at the x and is
    // refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max)
        throw std::invalid_argument("fault '" + std::string(kind) + "': '" + std::string(text) +
                                    "' is not a number up to " + std::to_string(max));
    return static_cast<uint32_t>(value);
}

bool has_prefix(std::string_view kind, std::string_view prefix, std::string_view& rest) {
    if (kind.substr(0, prefix.size()) != prefix) return false;
    rest = kind.substr(prefix.size());
    return true;
}

// A physical address: hexadecimal, with or without 0x.
uint32_t address(std::string_view text, std::string_view kind) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    uint64_t value = 0;
    // The base is 16 with or without the prefix: "100" is 256 here, where number() would read 100.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        value > 0xFFFFFFFFu)
        throw std::invalid_argument("fault '" + std::string(kind) + "': '" + std::string(text) +
                                    "' is not a physical address");
    return static_cast<uint32_t>(value);
}

unsigned call_number(std::string_view text, std::string_view kind) {
    const uint32_t n = number(text, kind, 1'000'000'000);
    // Zero would pass for "never" in stale_read_at, so it is refused here for both faults that
    // take a call number.
    if (n == 0)
        throw std::invalid_argument("fault '" + std::string(kind) + "': calls count from 1");
    return n;
}

}  // namespace

bool parse_service_fault(std::string_view kind, ServiceFaults& faults) {
    std::string_view rest;
    if (kind == "service-info") {
        faults.info_fails = true;
    } else if (kind == "alloc") {
        faults.alloc = true;
    } else if (kind == "service-silent") {
        faults.silent = true;
    } else if (has_prefix(kind, "service-status@", rest)) {
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            throw std::invalid_argument("fault '" + std::string(kind) +
                                        "': write it service-status@FUNCTION:CALL");
        // Each such fault adds an entry, where the other numbered faults overwrite their field:
        // "service-status@2:3" and "service-status@2:5" list both the third and the fifth call of
        // function 2.
        faults.failing_calls.push_back(
            {static_cast<uint8_t>(number(rest.substr(0, colon), kind, 0xFF)),
             call_number(rest.substr(colon + 1), kind)});
    } else if (has_prefix(kind, "check-buffer-aaaa@", rest)) {
        // The @ belongs to the prefix, so "check-buffer@" does not match "check-buffer-aaaa@K" and
        // the two tests could stand in either order.
        faults.check_buffer_aaaa_from = number(rest, kind, 0xFFFF);
    } else if (has_prefix(kind, "check-buffer@", rest)) {
        faults.check_buffer_from = number(rest, kind, 0xFFFF);
    } else if (has_prefix(kind, "service-stale-read@", rest)) {
        faults.stale_read_at = call_number(rest, kind);
    } else if (has_prefix(kind, "service-stuck-bit@", rest)) {
        const size_t colon = rest.find(':');
        // Without a colon, substr takes the whole rest as the address and the bit is 0;
        // "FFFF0000:3" gives bit 3 at FFFF0000h.
        faults.stuck_bit_address = address(rest.substr(0, colon), kind);
        faults.stuck_bit = colon == std::string_view::npos
                               ? 0
                               : static_cast<uint8_t>(number(rest.substr(colon + 1), kind, 7));
    } else {
        return false;
    }
    return true;
}

void add_service_faults(ServiceFaults& faults, const ServiceFaults& more) {
    faults.failing_calls.insert(faults.failing_calls.end(), more.failing_calls.begin(),
                                more.failing_calls.end());
    faults.info_fails = faults.info_fails || more.info_fails;
    // An optional counts as given when it holds a value, so "check-buffer@0" in `more` still
    // replaces an earlier limit.
    if (more.check_buffer_from) faults.check_buffer_from = more.check_buffer_from;
    if (more.check_buffer_aaaa_from) faults.check_buffer_aaaa_from = more.check_buffer_aaaa_from;
    if (more.stale_read_at) faults.stale_read_at = more.stale_read_at;
    if (more.stuck_bit_address) {
        // Address and bit move as a pair, so an old bit number does not end up with a new address.
        faults.stuck_bit_address = more.stuck_bit_address;
        faults.stuck_bit = more.stuck_bit;
    }
    faults.alloc = faults.alloc || more.alloc;
    faults.silent = faults.silent || more.silent;
}

}  // namespace sim
