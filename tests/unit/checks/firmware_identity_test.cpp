// The K option's check on a simulated board: the running firmware's "_TG_"
// block in segment F000 against the identity and version digits in the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kovrom/checks/firmware_identity.h"
#include "support/bound_machine.h"
#include "support/images.h"
#include "support/rom_file_name.h"

namespace kovrom_test {
namespace {

using kovrom::Message;
using kovrom::run;

constexpr uint16_t tag_offset = 0x8000;

// A board whose F000 holds "_TG_", the identity, one byte and `digits` at
// `at`, cut at the end of the segment.
sim::Board board_with_tag(std::string_view digits, uint32_t at = tag_offset) {
    sim::Board board = sim::default_board();
    const std::string block = std::string("_TG_") + "KB7X" + "-" + std::string(digits);
    for (size_t i = 0; i < block.size() && at + i < 0x10000; ++i)
        board.firmware_overrides[static_cast<uint16_t>(at + i)] = static_cast<uint8_t>(block[i]);
    return board;
}

// A file of `size` bytes (no identity of its own) with the identity, one
// byte and `digits` written at `at`, cut at the end of the file.
std::string file_with_identity(size_t size, size_t at, std::string_view digits,
                               std::string_view identity = "KB7X") {
    std::vector<uint8_t> bytes = make_image(size, 0x5A);
    const std::string block = std::string(identity) + "." + std::string(digits);
    for (size_t i = 0; i < block.size() && at + i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(block[i]);
    return as_string(bytes);
}

struct Outcome {
    bool accepted;
    Message pending;
};

Outcome check(const sim::Board& board, const std::string& file) {
    BoundMachine machine(board);
    machine.put_file("BIOS.ROM", file);
    name_rom_file("BIOS.ROM");
    run.rom_file.file_size = static_cast<uint32_t>(file.size());
    const bool accepted = kovrom::check_firmware_identity();
    // The check's own handle is closed on every outcome.
    EXPECT_EQ(machine.pc().dos().files_open(), 0u);
    return {accepted, run.pending_message};
}

TEST(FirmwareIdentity, VersionOfTheFileAgainstTheRunningFirmware) {
    struct Case {
        const char* name;
        std::string running;
        size_t size;
        size_t at;
        std::string digits;
        bool accepted;
        Message pending;
    };
    const Case cases[] = {
        {"equal", "105", 0x40000, 0x3F000, "105", true, Message::bios_file_older},
        {"higher", "105", 0x40000, 0x3F000, "106", true, Message::bios_file_older},
        {"hundreds count", "199", 0x40000, 0x100, "200", true, Message::bios_file_older},
        {"lower", "105", 0x40000, 0x3F000, "104", false, Message::bios_file_older},
        {"at offset 0", "105", 0x40000, 0, "099", false, Message::bios_file_older},
        {"unaligned", "105", 0x40000, 0x3F002, "105", false, Message::bios_version_id_not_found},
        // The digits of an identity in the last four bytes of a piece come
        // from the next piece.
        {"piece end, higher", "105", 0x40000, 0x1FFC, "106", true, Message::bios_file_older},
        {"piece end, lower", "105", 0x40000, 0x1FFC, "104", false, Message::bios_file_older},
        // A file that is no multiple of 8 KiB is searched to its last byte.
        {"short last piece", "105", 0x2100, 0x20F0, "105", true, Message::bios_file_older},
        {"digits end the file", "105", 0x2100, 0x20F8, "105", true, Message::bios_file_older},
        {"in the last word", "105", 0x2100, 0x20FC, "105", false,
         Message::bios_version_id_not_found},  // its digits would lie past the end
        // Digits are bytes minus '0' modulo 256: a blank is 240.
        {"blank digit high", "999", 0x40000, 0x100, " 00", true, Message::bios_file_older},
        {"blank digit running", " 00", 0x40000, 0x100, "999", false, Message::bios_file_older},
    };
    for (const Case& c : cases) {
        Outcome outcome =
            check(board_with_tag(c.running), file_with_identity(c.size, c.at, c.digits));
        EXPECT_EQ(outcome.accepted, c.accepted) << c.name;
        EXPECT_EQ(outcome.pending, c.pending) << c.name;
    }
}

TEST(FirmwareIdentity, TheFirstAlignedMatchDecides) {
    std::string file = file_with_identity(0x40000, 0x200, "104");
    const std::string later = file_with_identity(0x40000, 0x30000, "200");
    std::copy(later.begin() + 0x30000, later.begin() + 0x30008, file.begin() + 0x30000);
    Outcome outcome = check(board_with_tag("105"), file);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.pending, Message::bios_file_older);
}

TEST(FirmwareIdentity, AnotherBoardsImageIsNotFound) {
    Outcome outcome =
        check(board_with_tag("105"), file_with_identity(0x40000, 0x100, "105", "KB7Y"));
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.pending, Message::bios_version_id_not_found);
}

TEST(FirmwareIdentity, FirmwareWithoutAUsableTag) {
    struct Case {
        const char* name;
        sim::Board board;
    };
    const Case cases[] = {
        {"no tag", sim::default_board()},
        {"unaligned tag", board_with_tag("105", 0x8002)},
        {"only at FFFC", board_with_tag("105", 0xFFFC)},
        {"block past the segment", board_with_tag("105", 0xFFF8)},
    };
    const std::string file = file_with_identity(0x40000, 0x100, "105");
    for (const Case& c : cases) {
        Outcome outcome = check(c.board, file);
        EXPECT_FALSE(outcome.accepted) << c.name;
        EXPECT_EQ(outcome.pending, Message::bios_tag_not_found) << c.name;
    }
}

TEST(FirmwareIdentity, AFileReadErrorEndsTheSearch) {
    sim::FileFaults faults;
    faults.read_error.at_call = 1;  // the first read fails
    BoundMachine machine(board_with_tag("105"), faults);
    const std::string file = file_with_identity(0x40000, 0x100, "105");
    machine.put_file("BIOS.ROM", file);
    name_rom_file("BIOS.ROM");
    run.rom_file.file_size = static_cast<uint32_t>(file.size());
    EXPECT_FALSE(kovrom::check_firmware_identity());
    EXPECT_EQ(run.pending_message, Message::bios_version_id_not_found);
}

}  // namespace
}  // namespace kovrom_test
