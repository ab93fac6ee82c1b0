// Faults of a firmware flash service, injected into the service model: a
// call that fails, a buffer check that refuses low candidates, a read that
// leaves the window as it was. Kinds are written as for --fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

struct ServiceFaults {
    struct NthCall {
        uint8_t function;
        unsigned call;  // counted from 1 over the run

        bool operator==(const NthCall&) const = default;
    };
    std::vector<NthCall> failing_calls;              // service-status@F:N
    bool info_fails = false;                         // service-info
    std::optional<uint32_t> check_buffer_from;       // check-buffer@K
    std::optional<uint32_t> check_buffer_aaaa_from;  // check-buffer-aaaa@K
    unsigned stale_read_at = 0;                      // service-stale-read@N (0 = never)
    // service-stuck-bit@ADDR[:B]: bit B (default 0) of the byte at physical
    // ADDR stays 1 when the service programs it, and the write still reports
    // success: firmware that does not read back what it programmed.
    std::optional<uint32_t> stuck_bit_address;
    uint8_t stuck_bit = 0;
    bool alloc = false;  // alloc: DOS refuses the first memory block allocation
    // service-silent: the signatures are there, but a write to the port raises
    // nothing (no handler answers it), so the registers and the parameter area
    // stay as the caller left them.
    bool silent = false;

    bool operator==(const ServiceFaults&) const = default;
};

// Adds the fault `kind` ("service-status@2:3", "service-info",
// "check-buffer@0x100", "check-buffer-aaaa@K", "service-stale-read@N",
// "service-stuck-bit@ADDR[:B]", "alloc", "service-silent") to `faults`. Returns false for a kind
// that is not a service fault; throws std::invalid_argument for a service fault written wrongly.
bool parse_service_fault(std::string_view kind, ServiceFaults& faults);

// `more` added to `faults` (a board's own and those of the command line).
void add_service_faults(ServiceFaults& faults, const ServiceFaults& more);

}  // namespace sim
