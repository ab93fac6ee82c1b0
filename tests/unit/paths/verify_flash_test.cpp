// The verify after a direct update: the count printed at a difference, the
// reserved units skipped (also where a unit shares its 8 KiB chunk with one
// that is compared), and the file problems that must never let a verify pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kovrom/paths/verify_flash.h"
#include "support/rom_file_name.h"
#include "support/scripted_flash_fixture.h"

namespace kovrom_test {
namespace {

constexpr uint32_t size_256k = 0x40000;
constexpr uint32_t base_256k = 0xFFFC0000;
const std::string verify_line = "\r     Verify ROM data now...";

std::vector<uint8_t> image(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i >> 8) ^ (i * 13));
    return bytes;
}

struct VerifyCase {
    const char* what;
    std::vector<uint32_t> differing;  // physical addresses where the flash differs
    uint32_t reserved_start;
    uint32_t reserved_length;
    bool same;
    std::string count;  // printed after the verify line
};

TEST(VerifyFlash, PrintsTheBytesLeftInTheChunkAtTheFirstDifference) {
    const VerifyCase cases[] = {
        {"equal", {}, 0, 0, true, ""},
        {"first byte of a chunk", {base_256k + 0x6000}, 0, 0, false, "1FFF "},
        {"last byte of a chunk", {base_256k + 0x7FFF}, 0, 0, false, "0000 "},
        {"the first of two", {base_256k + 0x3001, base_256k + 0x3005}, 0, 0, false, "0FFE "},
        {"last byte of the part", {0xFFFFFFFF}, 0, 0, false, "0000 "},
        {"-B skips the boot block", {0xFFFFC000, 0xFFFFFFFF}, 0x4000, 0x4000, true, ""},
        {"-B compares below it", {0xFFFFBFFF}, 0x4000, 0x4000, false, "0000 "},
        {"-N skips the NVRAM area", {0xFFFF8000, 0xFFFFBFFF}, 0x8000, 0x4000, true, ""},
        {"-N compares the boot block above it", {0xFFFFC000}, 0x8000, 0x4000, false, "1FFF "},
        {"both skip both", {0xFFFF8000, 0xFFFFFFFF}, 0x8000, 0x8000, true, ""},
        // Areas of odd 4 KiB units: a chunk holds a reserved unit and one
        // that is compared.
        {"a 4 KiB boot block is skipped", {0xFFFFF000, 0xFFFFFFFF}, 0x1000, 0x1000, true, ""},
        {"the unit below a 4 KiB boot block is compared",
         {0xFFFFEFFF},
         0x1000,
         0x1000,
         false,
         "1000 "},
        {"two units across two chunks are skipped",
         {0xFFFFD000, 0xFFFFEFFF},
         0x3000,
         0x2000,
         true,
         ""},
        {"the unit above two across two chunks is compared",
         {0xFFFFF000},
         0x3000,
         0x2000,
         false,
         "0FFF "},
        {"the unit below two across two chunks is compared",
         {0xFFFFCFFF},
         0x3000,
         0x2000,
         false,
         "1000 "},
    };
    for (const VerifyCase& c : cases) {
        ScriptedFlashFixture bench(size_256k);
        const std::vector<uint8_t> file = image(size_256k);
        bench.put_file("BIOS.ROM", file);
        bench.part().cells = file;
        for (uint32_t address : c.differing) bench.part().cells[address - base_256k] ^= 0x80;
        name_rom_file("BIOS.ROM", size_256k);
        kovrom::run.reserved = kovrom::reserved_area_of(c.reserved_start, c.reserved_length);

        EXPECT_EQ(kovrom::verify_flash(), c.same) << c.what;
        EXPECT_EQ(bench.console(), verify_line + c.count) << c.what;
        if (!c.same) {
            EXPECT_EQ(kovrom::run.pending_message, kovrom::Message::flash_rom_cannot_be_programmed)
                << c.what;
        }
        // The area the passes were given stays for whatever runs after it.
        EXPECT_EQ(kovrom::run.reserved.reserved_start, c.reserved_start) << c.what;
        EXPECT_EQ(kovrom::run.reserved.reserved_length, c.reserved_length) << c.what;
        EXPECT_EQ(bench.pc().end_state().files_open, 0u) << c.what;
    }
}

TEST(VerifyFlash, AFileThatCannotBeOpenedOrReadWholeNeverPasses) {
    const struct {
        const char* what;
        uint32_t file_bytes;  // 0: no file
        std::function<void(sim::FileFaults&)> fault;
        kovrom::Message message;
    } cases[] = {
        {"no file", 0, {}, kovrom::Message::file_not_found},
        {"open fails", size_256k, [](sim::FileFaults& f) { f.open_error.at_call = 1; },
         kovrom::Message::file_not_found},
        {"a read fails", size_256k, [](sim::FileFaults& f) { f.read_error.at_call = 5; },
         kovrom::Message::read_file_fail},
        {"a read comes short", size_256k,
         [](sim::FileFaults& f) {
             f.short_read = {3, 0x1FFF};
         },
         kovrom::Message::read_file_fail},
        {"the file is shorter", size_256k - 0x1000, {}, kovrom::Message::read_file_fail},
    };
    for (const auto& c : cases) {
        sim::FileFaults faults;
        if (c.fault) c.fault(faults);
        ScriptedFlashFixture bench(size_256k, {}, faults);
        // The flash is all FFh, and so is every byte of the file, so only a
        // read that fails can make this verify fail.
        if (c.file_bytes != 0) bench.put_file("BIOS.ROM", std::vector<uint8_t>(c.file_bytes, 0xFF));
        name_rom_file("BIOS.ROM", size_256k);
        EXPECT_FALSE(kovrom::verify_flash()) << c.what;
        EXPECT_EQ(kovrom::run.pending_message, c.message) << c.what;
        EXPECT_EQ(bench.console(), verify_line) << c.what;
        EXPECT_EQ(bench.pc().end_state().files_open, 0u) << c.what;
    }
}

}  // namespace
}  // namespace kovrom_test
