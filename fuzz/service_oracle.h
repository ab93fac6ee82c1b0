// What a service-path run must leave, worked out from the input and from
// what the firmware reported, never from the program's state: the kept
// stretch of an update, the units the M option may rewrite, the GPNV
// stretch, and the flash every success message stands for. Shared by the
// whole-PC and the light harness.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flash_checks.h"
#include "kovrom/run/messages.h"
#include "service_answers.h"
#include "service_case.h"

namespace kovrom_fuzz {

// A MAC record as the hardware holds it: "$MA" at an even offset of the
// region, then its length byte N (the whole record; 0 counts as none).
struct RecordPlace {
    uint32_t offset = 0;
    uint8_t length = 0;
};
std::optional<RecordPlace> find_record(std::span<const uint8_t> region);

// Firmware class 38h keeps a 32-bit sum over the first boot_block_size
// bytes of the top 64 KiB (in whole words, at most the 64 KiB), stored
// after "$BCS" (at an offset divisible by 4 below FFFCh), or at FF50h
// without the tag. `boot_block_sum` is the two's complement of the sum:
// 0 when the field holds.
uint32_t checksum_field(std::span<const uint8_t> top);
uint32_t boot_block_sum(std::span<const uint8_t> top, uint32_t boot_block_size);

struct ServiceRun {
    const ServiceCase* input = nullptr;
    uint8_t firmware_class = 0;  // F000:F409 as the machine held it at the start
    const std::vector<uint8_t>* before = nullptr;
    const std::vector<uint8_t>* after = nullptr;
    const HostileAnswers* firmware = nullptr;
    bool cut = false;      // the run budget stopped it inside its work
    bool printed = false;  // the exit printed `message`
    kovrom::Message message = kovrom::Message::usage;
    bool quiet = false;  // ended through the exit with nothing printed
};

// Fails unless the run left the flash as its job and the firmware's
// answers allow (see service_oracle.cpp).
void check_service_run(const ServiceRun& run);

// Fails unless a save that reported success wrote the top of the flash as
// it is, as many bytes as the firmware's size code (F000:F479) names: '0'
// 64 KiB, '1' 128 KiB, '2' 256 KiB, '3' 512 KiB, '4' to '6' 1 MiB (a code
// outside those leaves the size open).
void check_saved_file(const std::string* saved, const std::vector<uint8_t>& flash,
                      uint8_t rom_size_code);

}  // namespace kovrom_fuzz
