// One input of the direct update harness: the board (its south bridge and
// flash part), the command tail, the flash's contents before the run, the
// image on the drive and one fault of the part. The input is a fixed header
// of fields at set offsets (see direct_case.cpp), so that a seed can be
// written by hand and a mutation changes one field; bytes past the header
// are a raw command tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "direct_board.h"
#include "direct_parts.h"
#include "sim/faults.h"

namespace kovrom_fuzz {

enum class PartFault : uint8_t {
    none,
    erase_hang,       // an erase never ends
    erase_not_blank,  // the first byte of an erased sector or block stays FEh
    program_hang,     // a program never ends
    stuck_bit,        // one bit of one byte will not program to 0
    fwh_status,       // every firmware-hub erase and program ends with these status bits
    locked_block,     // a block's write lock will not clear
};

// The command tail's job, when it is made of whole options.
enum class TailJob : uint8_t { update, save, identify, raw };

// Options of a tail made of whole options.
inline constexpr unsigned keep_boot_block = 0x01;  // "/-B"
inline constexpr unsigned keep_nvram = 0x02;       // "/-N"
inline constexpr unsigned clear_cmos = 0x04;       // "/C"
inline constexpr unsigned reset_after = 0x08;      // "/R"

struct DirectCase {
    const DirectPart* part = nullptr;
    const BridgeRow* bridge = nullptr;
    TailJob job = TailJob::update;
    unsigned options = 0;
    std::string tail;  // as COMMAND.COM leaves it at PSP:81h, its leading blank included
    uint32_t file_size = 0;
    uint8_t size_code = 0;  // the firmware's byte at F000:F479
    PartFault fault = PartFault::none;
    uint32_t stuck_offset = 0;  // in the part
    uint8_t stuck_bit = 0;
    uint8_t fwh_bits = 0;
    unsigned locked_block = 0;
    uint32_t board_seed = 0, image_seed = 0;
    // Runs of 4 KiB units that read FFh: first unit, count.
    std::vector<std::pair<unsigned, unsigned>> board_blank, image_blank;
};

DirectCase decode_direct_case(const uint8_t* data, size_t size);

// The flash as the board holds it before the run (the firmware's size code
// in place, the bytes an ID read at any flash base reaches erased so that
// no family reads an ID from the array), and the image file's bytes.
void board_flash(const DirectCase& input, std::vector<uint8_t>& flash);
void image_file(const DirectCase& input, std::vector<uint8_t>& image);

// The fault as the part model takes it.
sim::FlashFaults part_faults(const DirectCase& input);

// Bridges that can carry `part`: a part with lock registers needs a bridge
// that decodes its register space.
std::vector<const BridgeRow*> bridges_for(const sim::FlashModel& part);

void describe_direct_case(const DirectCase& input);

}  // namespace kovrom_fuzz
