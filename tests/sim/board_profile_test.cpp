// Board profiles: the built-in default, every field a profile may set, and
// the refusal of profiles with mistakes in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sim/board.h"
#include "sim/firmware/demo_firmware.h"
#include "support/profile_refusal.h"
#include "support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own for the image files a profile names.
class ProfileDir : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& bytes) { folder_.put(name, bytes); }
    sim::Board parse(const std::string& text) { return sim::parse_board(text, dir_, "test.toml"); }
    const kovrom_test::TempDrive folder_{"board"};
    const fs::path dir_ = folder_.path();
};

TEST(DefaultBoard, IsAClassicBoardWithTheDemoFirmware) {
    const sim::Board board = sim::default_board();
    EXPECT_EQ(board.name, "default");
    EXPECT_FALSE(board.description.empty());
    EXPECT_EQ(board.flash_size, 256u * 1024);
    EXPECT_EQ(board.flash_image, sim::make_demo_firmware(256 * 1024, sim::demo_board_revision));
    EXPECT_EQ(board.dos_oem_number, 0xFF);
    EXPECT_FALSE(board.memory_manager);
    EXPECT_TRUE(board.firmware_overrides.empty());
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += board.cmos[i];
    // The sum of bytes 10h to 2Dh is stored high byte first, at 2Eh and then 2Fh. Thirty bytes add
    // up to at most 7650, so the sum fits 16 bits and needs no masking.
    EXPECT_EQ(board.cmos[0x2E] * 256 + board.cmos[0x2F], sum) << "CMOS checksum valid";
    EXPECT_EQ(board.cmos[0x0E], 0x00);
    // Loading by name has to give the same board as the direct call, compared as a whole.
    EXPECT_EQ(sim::load_board("default"), board);
}

TEST(BoardList, NamesTheDefaultBoardWithItsDescription) {
    const auto boards = sim::list_boards();
    auto it = std::find_if(boards.begin(), boards.end(),
                           [](const sim::BoardSummary& b) { return b.name == "default"; });
    // A fatal check, because the next line dereferences the iterator.
    ASSERT_NE(it, boards.end());
    EXPECT_EQ(it->description, sim::default_board().description);
}

TEST(BoardList, EveryProfileInTheBoardsFolderLoads) {
    for (const sim::BoardSummary& b : sim::list_boards()) {
        // Nothing is loaded here directly: the test relies on list_boards putting "(unusable" into
        // the description of a profile it cannot use.
        EXPECT_EQ(b.description.find("(unusable"), std::string::npos)
            << b.name << ": " << b.description;
        EXPECT_FALSE(b.description.empty()) << b.name;
    }
}

TEST_F(ProfileDir, ReadsEveryField) {
    std::string image(512 * 1024, '\x11');
    // Marks offset F479h of the last 64 KiB: 80000h - 10000h + F479h = 7F479h. The byte is '3'
    // (33h), while the profile below overrides the same address with 35h.
    image[image.size() - 0x10000 + 0xF479] = '3';
    write("board.rom", image);
    const sim::Board b = parse(R"(
        name = "custom"
        description = "A test board"
        [flash]
        size_kib = 512
        contents = "board.rom"
        [firmware]
        overrides = { "F479" = 0x35, "0xF409" = 0x38 }
        [dos]
        oem_number = 0x00
        psp_segment = 0x1234
        [cpu]
        memory_manager = true
        a20_open = true
        [cmos]
        values = { "0E" = 0x40, "7F" = 0x01 }
        [timing]
        io_ns = 900
        rom_lpc_ns = 600
        kbc_busy_ns = 5000
        [watchdog]
        simulated_ms = 1500
        steps = 12345
    )");
    EXPECT_EQ(b.name, "custom");
    EXPECT_EQ(b.description, "A test board");
    EXPECT_EQ(b.flash_size, 512u * 1024);
    // The image must equal the file byte for byte, so 7F479h still holds 33h: overrides are kept
    // beside the image, not patched into it.
    EXPECT_EQ(b.flash_image, std::vector<uint8_t>(image.begin(), image.end()));
    // Keys are hexadecimal with or without the 0x prefix.
    EXPECT_EQ(b.firmware_overrides, (std::map<uint16_t, uint8_t>{{0xF479, 0x35}, {0xF409, 0x38}}));
    EXPECT_EQ(b.dos_oem_number, 0x00);
    EXPECT_EQ(b.psp_segment, 0x1234);
    EXPECT_TRUE(b.memory_manager);
    EXPECT_TRUE(b.a20_open);
    EXPECT_EQ(b.cmos[0x0E], 0x40);
    EXPECT_EQ(b.cmos[0x7F], 0x01);
    EXPECT_EQ(b.cmos[0x0D], sim::default_board().cmos[0x0D]) << "unlisted bytes keep their value";
    EXPECT_EQ(b.timings.io_ns, 900u);
    EXPECT_EQ(b.timings.rom_lpc_ns, 600u);
    // The profile sets two of the bus timings; this one is absent and must keep the default of
    // BusTimings.
    EXPECT_EQ(b.timings.rom_isa_ns, sim::BusTimings{}.rom_isa_ns);
    EXPECT_EQ(b.kbc_busy_ns, 5000u);
    // Profiles give milliseconds and the board holds nanoseconds: 1500 * 1,000,000.
    EXPECT_EQ(b.watchdog.virtual_ns, 1'500'000'000u);
    EXPECT_EQ(b.watchdog.steps, 12345u);
}

TEST_F(ProfileDir, ErasedContentsAndNameFromTheFile) {
    // The word "erased" stands for an image of FFh bytes in the size given, with no file read.
    const sim::Board b = parse("[flash]\nsize_kib = 128\ncontents = \"erased\"\n");
    EXPECT_EQ(b.name, "test");
    EXPECT_EQ(b.flash_image, std::vector<uint8_t>(128 * 1024, 0xFF));
}

TEST_F(ProfileDir, RefusesMistakes) {
    write("small.rom", std::string(1000, '\0'));
    struct Case {
        const char* profile;
        // Ties a refusal to the intended rule, so that a profile refused for some other reason
        // does not count.
        const char* message_part;
    };
    // Values sit close to the limits so that one rule is hit at a time. 16448 is 257 * 64, which
    // passes the multiple-of-64 rule and fails on the range; 10000h is one past the last 16-bit
    // address. The path "." exists but is a directory, so it fails as an image just as a missing
    // file does.
    const Case cases[] = {
        {"[flsh]\nsize_kib = 256\n", "unknown section or key 'flsh'"},
        {"nmae = \"x\"\n", "unknown section or key 'nmae'"},
        {"[flash]\nsize = 256\n", "unknown key 'size'"},
        {"[flash]\nsize_kib = 100\n", "multiple of 64"},
        {"[flash]\nsize_kib = 0\n", "multiple of 64"},
        {"[flash]\nsize_kib = 16448\n", "out of range"},
        {"[flash]\nsize_kib = \"256\"\n", "must be an integer"},
        {"[[pci]]\ndevice = 4e20\n", "must be an integer"},
        {"[[pci]]\ndevice = 7.0\n", "must be an integer"},
        {"[flash]\ncontents = \"small.rom\"\n", "holds 1000 bytes"},
        {"[flash]\ncontents = \"missing.rom\"\n", "cannot read image file"},
        {"[flash]\ncontents = \".\"\n", "cannot read image file"},
        {"[flash]\ncontents = \"../outside.rom\"\n", "inside the boards folder"},
        {"[flash]\ncontents = \"/etc/passwd\"\n", "inside the boards folder"},
        {"[firmware]\noverrides = { \"F479\" = 256 }\n", "must be a byte"},
        {"[firmware]\noverrides = { \"10000\" = 1 }\n", "out of range"},
        {"[firmware]\noverrides = { \"F4G9\" = 1 }\n", "not a hexadecimal address"},
        {"[dos]\noem_number = 300\n", "out of range"},
        {"[dos]\npsp_segment = 0x10\n", "at least 0x0060"},
        {"[dos]\npsp_segment = 0x9001\n", "out of range"},
        {"[dos]\ndrive_letter = \"c\"\n", "one upper-case letter"},
        {"[dos]\ndrive_letter = \"AB\"\n", "one upper-case letter"},
        {"[firmware]\noverrides = { \"0x\" = 1 }\n", "not a hexadecimal address"},
        {"[firmware]\noverrides = { \"\" = 1 }\n", "not a hexadecimal address"},
        {"[watchdog]\nsimulated_ms = 0\n", "budget of 0"},
        {"[cpu]\nmemory_manager = 1\n", "true or false"},
        {"[cmos]\nvalues = { \"80\" = 0 }\n", "out of range"},
        {"[watchdog]\nsteps = 0\n", "budget of 0"},
        {"[timing]\nio_ns = -1\n", "out of range"},
        {"cpu = 3\n", "must be a table"},
        {"[flash\n", "line 1"},
    };
    for (const Case& c : cases) sim_test::expect_profile_refused(c.profile, dir_, c.message_part);
}

TEST(BoardLookup, RefusesUnknownAndMalformedNames) {
    // The first name is well formed but has no profile; the others are malformed. Both kinds must
    // end in the same BoardError.
    for (const char* name : {"no-such-board", "..", "a b", ""})
        EXPECT_THROW(sim::load_board(name), sim::BoardError) << name;
}

}  // namespace
