// The ROM file on the simulated DOS: opening and sizing it, the size check,
// reads into the transfer buffer, the second handle and the save file.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/run/rom_file.h"
#include "support/bound_machine.h"
#include "support/rom_file_name.h"

namespace kovrom_test {
namespace {

using kovrom::Message;
using kovrom::run;

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string transfer_bytes(uint16_t offset, uint16_t count) {
    const uint8_t* start = run.transfer.transfer_buffer + run.transfer.window_offset + offset;
    return std::string(reinterpret_cast<const char*>(start), count);
}

struct SizeCase {
    uint8_t code;
    uint32_t file_size;
    bool matches;
    uint32_t flash_size;
    uint16_t mark_interval;
};

TEST(RomFile, SizeCheckComparesWithTheSizeOfTheCode) {
    const SizeCase cases[] = {
        {'2', 0x40000, true, 0x40000, 2},
        {'2', 0x3FFFF, false, 0x40000, 2},
        {'2', 0x40001, false, 0x40000, 2},
        {'3', 0x80000, true, 0x80000, 4},
        {'4', 0x100000, true, 0x100000, 8},
        {'5', 0x60000, true, 0x60000, 3},
        {'5', 0x40000, false, 0x60000, 3},
        {'2', 0, false, 0x40000, 2},
        // A code with no size never matches, not even an empty file.
        {'9', 0, false, 0, 1},
        {0xFF, 0, false, 0, 1},
        {'0', 0x10000, false, 0, 1},
    };
    for (const SizeCase& c : cases) {
        kovrom::reset_run_state();
        run.rom_size_code = c.code;
        run.rom_file.file_size = c.file_size;
        EXPECT_EQ(kovrom::check_rom_size(), c.matches) << c.code << " " << std::hex << c.file_size;
        EXPECT_EQ(run.rom_file.flash_size, c.flash_size) << c.code;
        EXPECT_EQ(run.progress.mark_interval, c.mark_interval) << c.code;
    }
}

TEST(RomFile, OpenTakesTheSizeShowsItAndLeavesTheFileAtItsStart) {
    BoundMachine machine;
    machine.put_file("BIOS.ROM", pattern(0x60000));
    name_rom_file("BIOS.ROM");
    ASSERT_TRUE(kovrom::open_rom_file());
    EXPECT_EQ(machine.console(), "\n\rROM Size : 00060000H");
    EXPECT_EQ(run.rom_file.file_size, 0x60000u);
    EXPECT_TRUE(run.rom_file.main_handle_open);
    ASSERT_TRUE(kovrom::read_rom_piece(0, 0x1000));
    EXPECT_EQ(transfer_bytes(0, 0x1000), pattern(0x1000));
}

// The image is only read, so a file with the read-only attribute is opened
// like any other, by the main handle and by the second one.
TEST(RomFile, ReadOnlyFileOpensForReading) {
    BoundMachine machine;
    machine.put_file("BIOS.ROM", pattern(0x40000));
    machine.make_read_only("BIOS.ROM");
    name_rom_file("BIOS.ROM");
    ASSERT_TRUE(kovrom::open_rom_file());
    uint16_t second = 0;
    ASSERT_TRUE(kovrom::open_second_handle(&second));
    ASSERT_TRUE(kovrom::read_second_piece(second, 0, 0x2000));
    EXPECT_EQ(transfer_bytes(0, 0x2000), pattern(0x2000));
    kovrom::close_second_handle(second);
}

// Offsets count from the transfer window, which the firmware-service path
// moves, and the piece must still end inside the buffer.
TEST(RomFile, PiecesLandInTheTransferWindow) {
    BoundMachine machine;
    machine.put_file("BIOS.ROM", pattern(0x40000));
    name_rom_file("BIOS.ROM");
    ASSERT_TRUE(kovrom::open_rom_file());
    run.transfer.window_offset = 0x0800;
    ASSERT_TRUE(kovrom::read_rom_piece(0x1000, 0x1000));
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(run.transfer.transfer_buffer + 0x1800), 0x1000),
        pattern(0x1000));
    EXPECT_EQ(run.transfer.transfer_buffer[0x17FF], 0) << "nothing before the piece";
    EXPECT_FALSE(kovrom::read_rom_piece(0x3000, 0x1000)) << "would end past the buffer";
    EXPECT_TRUE(kovrom::read_rom_piece(0x3000, 0x0800)) << "ends at the buffer's last byte";
}

TEST(RomFile, MissingFileLeavesFileNotFoundAndNoHandle) {
    BoundMachine machine;
    name_rom_file("NONE.ROM");
    EXPECT_FALSE(kovrom::open_rom_file());
    EXPECT_EQ(run.pending_message, Message::file_not_found);
    EXPECT_FALSE(run.rom_file.main_handle_open);
    EXPECT_EQ(machine.console(), "");
}

TEST(RomFile, ShortOrFailedReadsAndPiecesPastTheBufferAreFailures) {
    struct ReadCase {
        const char* what;
        sim::FileFaults faults;
        size_t file_size;
        uint16_t offset;
        uint16_t count;
    };
    sim::FileFaults short_read;
    short_read.short_read = {1, 0x800};
    sim::FileFaults read_error;
    read_error.read_error.at_call = 1;
    const ReadCase cases[] = {
        {"file shorter than the piece", {}, 0x1800, 0x1000, 0x2000},
        {"DOS moves fewer bytes", short_read, 0x40000, 0, 0x1000},
        {"DOS reports an error", read_error, 0x40000, 0, 0x1000},
        {"piece would leave the buffer", {}, 0x40000, 0x3000, 0x2000},
    };
    for (const ReadCase& c : cases) {
        BoundMachine machine(c.faults);
        machine.put_file("BIOS.ROM", pattern(c.file_size));
        name_rom_file("BIOS.ROM");
        ASSERT_TRUE(kovrom::open_rom_file()) << c.what;
        if (c.offset >= 0x1000) {
            ASSERT_TRUE(kovrom::read_rom_piece(0, 0x1000)) << c.what;
        }
        EXPECT_FALSE(kovrom::read_rom_piece(c.offset, c.count)) << c.what;
    }
}

TEST(RomFile, SecondHandleHasItsOwnPosition) {
    BoundMachine machine;
    machine.put_file("BIOS.ROM", pattern(0x40000));
    name_rom_file("BIOS.ROM");
    ASSERT_TRUE(kovrom::open_rom_file());
    ASSERT_TRUE(kovrom::read_rom_piece(0, 0x1000));

    uint16_t second = 0;
    ASSERT_TRUE(kovrom::open_second_handle(&second));
    EXPECT_NE(second, run.rom_file.main_handle);
    ASSERT_TRUE(kovrom::read_second_piece(second, 0x2000, 0x2000));
    EXPECT_EQ(transfer_bytes(0x2000, 0x2000), pattern(0x2000));
    kovrom::close_second_handle(second);

    ASSERT_TRUE(kovrom::read_rom_piece(0, 0x1000));
    EXPECT_EQ(transfer_bytes(0, 0x1000), pattern(0x2000).substr(0x1000));
    EXPECT_EQ(machine.pc().end_state().files_open, 1u) << "only the main handle stays open";
}

TEST(RomFile, SecondOpenOfAMissingFileFails) {
    BoundMachine machine;
    name_rom_file("GONE.ROM");
    uint16_t second = 0xBEEF;
    EXPECT_FALSE(kovrom::open_second_handle(&second));
    EXPECT_EQ(second, 0xBEEF);
}

TEST(RomFile, SaveFileReplacesAnOldOneAndBecomesTheMainHandle) {
    BoundMachine machine;
    machine.put_file("SAVE.ROM", std::string(0x5000, 'x'));
    name_rom_file("SAVE.ROM");
    ASSERT_TRUE(kovrom::create_save_file());
    EXPECT_EQ(run.pending_message, Message::cannot_create_file);
    EXPECT_TRUE(run.rom_file.main_handle_open);
    const std::string piece = pattern(0x2000);
    ASSERT_TRUE(kovrom::write_save_piece(piece.data(), 0x2000));
    EXPECT_EQ(machine.file("SAVE.ROM"), piece);
}

TEST(RomFile, SaveFailuresAreCreateWriteAndShortWrite) {
    struct SaveCase {
        const char* what;
        sim::FileFaults faults;
        bool created;
    };
    sim::FileFaults create_error;
    create_error.create_error.at_call = 1;
    sim::FileFaults write_error;
    write_error.write_error.at_call = 2;
    sim::FileFaults short_write;
    short_write.short_write = {2, 0x1000};
    const SaveCase cases[] = {
        {"create refused", create_error, false},
        {"write error", write_error, true},
        {"short write", short_write, true},
    };
    const std::string piece = pattern(0x2000);
    for (const SaveCase& c : cases) {
        BoundMachine machine(c.faults);
        name_rom_file("SAVE.ROM");
        ASSERT_EQ(kovrom::create_save_file(), c.created) << c.what;
        EXPECT_EQ(run.pending_message, Message::cannot_create_file) << c.what;
        if (!c.created) {
            EXPECT_FALSE(run.rom_file.main_handle_open) << c.what;
            continue;
        }
        EXPECT_TRUE(kovrom::write_save_piece(piece.data(), 0x2000)) << c.what;
        EXPECT_FALSE(kovrom::write_save_piece(piece.data(), 0x2000)) << c.what;
    }
}

}  // namespace
}  // namespace kovrom_test
