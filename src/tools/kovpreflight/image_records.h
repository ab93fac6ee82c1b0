// The records in the top 64 KiB that the service path reads and carries:
// the board's MAC record ("$MA", a length byte counting the whole record,
// the code bytes) and, for firmware of class 38h, the boot block checksum
// behind "$BCS" (else at FF50h) that makes the boot block's 32-bit words add
// up to 0. Worked out from the records' format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kovpreflight {

struct MacRecordSeen {
    uint32_t address = 0;  // physical, were the image in the flash
    uint8_t length = 0;
    std::vector<uint8_t> code;
    bool placeholder = false;  // every code byte FFh, 00h or a blank, or no code
};

// The record in the top 64 KiB of a flash or image of `bytes.size()` bytes.
std::optional<MacRecordSeen> mac_record(std::span<const uint8_t> bytes);

struct RecordFindings {
    uint8_t firmware_class = 0;
    std::optional<MacRecordSeen> board_record;
    std::optional<MacRecordSeen> image_record;
    // The board's record is carried into the image: the service path, and a
    // record on the board and in the image.
    bool carried = false;
    // The service path with a record on the board and none in the image:
    // the utility warns and waits for Enter or Esc.
    bool asks_before_writing = false;
    // The checksum gate: class 38h, the service path and a record on the board.
    bool gate_applies = false;
    uint32_t checksum_field = 0;  // physical address in the image's top 64 KiB
    uint32_t checksum_covers = 0;
    bool checksum_holds = false;
    // The image as the update writes it: the board's record carried over
    // the image's and the checksum refreshed, or the image as it is.
    std::vector<uint8_t> written;
};

// `before`: the flash at power-on; `firmware_class`: F000:F409 as it runs;
// `boot_block_size`: the service's.
RecordFindings find_records(const std::vector<uint8_t>& before, const std::vector<uint8_t>& image,
                            uint8_t firmware_class, bool through_service, uint32_t boot_block_size);

std::string hex_bytes(std::span<const uint8_t> bytes);  // "0011AB"

}  // namespace kovpreflight
