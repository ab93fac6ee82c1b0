// One input of the service-path harnesses, decoded once and run on either
// machine (the whole simulated PC or the light one): the command line and
// its job, the firmware's service settings and F000 bytes, the answers of a
// hostile firmware, the board's MAC record, the firmware class and the keys.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service_answers.h"
#include "sim/firmware/service_profile.h"

namespace kovrom_fuzz {

enum class ServiceJob { update, save, mac_code, gpnv };

struct ServiceCommandLine {
    const char* tail;
    ServiceJob job;
    const char* image;  // the file the update writes (nullptr: none)
};

// The MAC record on the board: "$MA", the length byte, the code bytes, at
// an even offset of the top 64 KiB of its flash (and so of the F000 shadow).
struct BoardRecord {
    uint16_t offset = 0;
    std::string bytes;
};

struct ServiceCase {
    const ServiceCommandLine* line = nullptr;
    bool part_behind_service = false;  // the direct path finds a part (whole PC only)
    sim::ServiceProfile service;
    std::map<uint16_t, uint8_t> firmware_overrides;  // F000 bytes, applied before the signatures
    std::vector<Answer> answers;
    std::string keys;
    bool checksum_class = false;  // F000:F409 holds 38h
    std::optional<BoardRecord> board_record;
};

ServiceCase decode_service_case(FuzzedDataProvider& input);

// The flash of `flash_size` bytes a run starts from: the board's demo
// firmware (its size code at F479h telling the size) with the record of
// `input` placed in its top 64 KiB.
void board_flash(const ServiceCase& input, uint32_t flash_size, std::vector<uint8_t>& flash);
// The same in place: `flash` holds the board's flash with the record of the
// last input placed; `placed` says where, and is updated.
struct PlacedRecord {
    size_t first = 0, end = 0;
};
void board_flash_in_place(const ServiceCase& input, std::vector<uint8_t>& flash,
                          PlacedRecord& placed);

// The images on the drive for a flash of `flash_size` bytes, by file name:
// BIOS.ROM (the newer demo firmware), MACBIOS.ROM (the same with a MAC
// record and a boot block checksum that holds for the default 16 KiB boot
// block) and SHORT.ROM (a file of half the flash's size).
const std::map<std::string, std::string>& service_drive_files(uint32_t flash_size);
const std::vector<uint8_t>& service_image(const char* name, uint32_t flash_size);

// The tail as the program segment prefix holds it from 80h on.
void service_tail_prefix(const char* tail, uint8_t (&prefix)[0x80]);

// Prints what an input set up (KOVROM_FUZZ_VERBOSE=1).
void describe_service_case(const ServiceCase& input);

}  // namespace kovrom_fuzz
