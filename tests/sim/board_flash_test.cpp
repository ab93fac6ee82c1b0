// Board profiles that name their flash part and faults, the part override,
// and the DOS faults a board hands to its DOS.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/board.h"
#include "sim/dos/dos.h"
#include "support/model_pc.h"
#include "support/profile_refusal.h"
#include "support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

// The profile text is passed as a string, so a test can state a whole board in one literal.
sim::Board parse(const std::string& text) {
    return sim::parse_board(text, fs::temp_directory_path(), "test.toml");
}

TEST(FlashProfile, ThePartSetsTheSizeAndItsSettings) {
    // The sector list has to add up to the part's size: 7 x 65536 plus 2 x 32768 is 524288 bytes,
    // or 512 KiB. Lock keys are quoted in the profile and become block numbers, so "7" = 3 gives
    // block 7 the value 3.
    const sim::Board b = parse(
        "[flash]\npart = \"SST49LF004A\"\ncontents = \"demo\"\nlock_power_up = 0\n"
        "locks = { \"7\" = 3 }\ntbl_active = true\ngtk_register = 0x81\nid_settle_us = 0\n"
        "sectors = [[65536, 7], [32768, 2]]\nboot_block_locked = true\n"
        "failed_program = \"dq5-until-reset\"\n"
        "[faults]\nkinds = [\"erase-hang\", \"locked-block@2\"]\n");
    EXPECT_EQ(b.flash.part, "SST49LF004A");
    // The profile gives no size_kib, so the size can only come from the part.
    EXPECT_EQ(b.flash_size, 512u * 1024);
    EXPECT_EQ(b.flash_image.size(), 512u * 1024);
    EXPECT_EQ(b.flash.lock_power_up, 0);
    EXPECT_EQ(b.flash.locks, (std::map<unsigned, uint8_t>{{7, 3}}));
    EXPECT_TRUE(b.flash.tbl_active);
    EXPECT_TRUE(b.flash.boot_block_locked);
    EXPECT_EQ(b.flash.gtk_register, 0x81);
    EXPECT_EQ(b.flash.id_settle_us, 0u);
    EXPECT_EQ(b.flash.sectors, (std::vector<sim::EraseRegion>{{65536, 7}, {32768, 2}}));
    EXPECT_EQ(b.flash.failed_program, sim::FailedProgram::dq5_until_reset);
    EXPECT_EQ(parse("[flash]\nfailed_program = \"reads-back-wrong\"\n").flash.failed_program,
              sim::FailedProgram::reads_back_wrong);
    // A fault keeps its "@2" suffix as text here.
    EXPECT_EQ(b.faults, (std::vector<std::string>{"erase-hang", "locked-block@2"}));
    // An old profile without a part still gives a plain ROM of its size.
    const sim::Board old = parse("[flash]\nsize_kib = 128\ncontents = \"erased\"\n");
    EXPECT_TRUE(old.flash.part.empty());
    EXPECT_EQ(sim_test::make_pc(old)->end_state().flash_part_name, "ROM");
}

TEST(FlashProfile, RefusesMistakes) {
    struct Case {
        const char* profile;
        const char* message_part;
    };
    // Each profile holds one mistake, paired with a fragment its message must contain. The sector
    // list 4096 x 63 makes 258048 bytes and fails to cover its part, while [[4096]] lacks the
    // count. A wrong string and a wrong type for failed_program get different messages.
    const Case cases[] = {
        {"[flash]\npart = \"NOPE\"\n", "unknown part 'NOPE'"},
        {"[flash]\npart = \"SST39SF020\"\nsize_kib = 512\n", "has 256 KiB"},
        {"[flash]\nlock_power_up = 8\n", "out of range"},
        {"[flash]\nlocks = { \"x\" = 1 }\n", "block number"},
        {"[flash]\nlocks = { \"1\" = 9 }\n", "lock value"},
        {"[flash]\npart = \"IM29F002T\"\nsectors = [[4096, 63]]\n", "covering the part's"},
        {"[flash]\npart = \"IM29F002T\"\nsectors = [[4096]]\n", "[size, count] pairs"},
        {"[flash]\nfailed_program = \"dq5\"\n", "failed_program must be"},
        {"[flash]\nfailed_program = 5\n", "failed_program must be a string"},
        {"[faults]\nkinds = [\"stuck-bit@\"]\n", "malformed fault"},
        {"[faults]\nkinds = \"erase-hang\"\n", "list of fault names"},
        {"[faults]\nlist = []\n", "unknown key 'list'"},
    };
    for (const Case& c : cases)
        sim_test::expect_profile_refused(c.profile, fs::temp_directory_path(), c.message_part);
}

TEST(FlashProfile, APartOverrideRemakesMadeContentsAndRefusesAnImageOfAnotherSize) {
    sim::Board b = sim::default_board();
    sim::set_board_part(b, "am29f040");
    EXPECT_EQ(b.flash.part, "AM29F040") << "the model's own name, found in any case";
    EXPECT_EQ(b.flash_size, 512u * 1024);
    ASSERT_EQ(b.flash_image.size(), 512u * 1024);
    // Offset 0x7F479 is 0x70000 + 0xF479, inside the last 64 KiB of the image. The same byte
    // appears at F000:F479 on a running board, where the trap test below reads it.
    EXPECT_EQ(b.flash_image[0x7F479], '3') << "demo firmware made for 512 KiB";
    sim::set_board_part(b, "SST39SF040");  // same size: the contents stay
    EXPECT_EQ(b.flash.part, "SST39SF040");
    // Naming a source marks the contents as an image instead of made firmware. They cannot be
    // remade for another size, so going from 512 KiB to 256 KiB must throw.
    b.flash_source = "image.rom";
    EXPECT_THROW(sim::set_board_part(b, "SST39SF020"), sim::BoardError);
    EXPECT_THROW(sim::set_board_part(b, "NOPE"), sim::BoardError);
}

TEST(FlashProfile, EveryBoardProfileLoadsWithItsPart) {
    for (const sim::BoardSummary& s : sim::list_boards()) {
        const sim::Board b = sim::load_board(s.name);
        EXPECT_EQ(s.description.find("unusable"), std::string::npos) << s.name;
        auto pc = sim_test::make_pc(b);
        // DOSBox has no flash part at all.
        if (s.name != "dosbox") {
            // "ROM" is the name reported when a profile names no part, so a board that lost its
            // part setting fails here.
            EXPECT_NE(pc->end_state().flash_part_name, "ROM") << s.name;
        }
    }
}

TEST(FlashProfile, TheBoardsThatSetTrapsHoldThem) {
    auto pc_of = [](const char* name) {
        sim::Board board = sim::load_board(name);
        // The flat reads below go close to the 4 GiB top, which takes an open A20 line and segment
        // limits raised past 64 KiB. A20 is set on the board before the Pc is built from it, the
        // limits on the finished Pc.
        board.a20_open = true;
        auto pc = sim_test::make_pc(board);
        pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
        return pc;
    };
    auto mimic = pc_of("via686_id_mimic");
    // Rx43 bit 6 decodes FFF80000h-FFFDFFFFh, where the part's byte 0 lies.
    mimic->io_write(0xCF8, 0x80003840u, 4);
    // The address written to CF8h selects bus 0, device 7, function 0, register 40h. Port CFFh is
    // byte 3 of the data window at CFCh, so this byte lands in register 43h, and 0x40 is its bit
    // 6. The address must be written first.
    mimic->io_write(0xCFF, 0x40, 1);
    // A 256 KiB part ending at 4 GiB starts at 100000000h - 40000h = FFFC0000h. The plain contents
    // there begin 01 B0, with no ID command sent, although the fitted part is an SST39SF020.
    EXPECT_EQ(mimic->flat_read8(0xFFFC0000), 0x01);
    EXPECT_EQ(mimic->flash_contents()[1], 0xB0);
    EXPECT_EQ(mimic->end_state().flash_part_name, "SST39SF020");
    auto small_code = pc_of("via686_size_code_256k_on_512k_flash");
    // The digit at F479h follows the firmware's size, not the chip's: '2' goes with 256 KiB and
    // '3' with 512 KiB. Both boards pair a digit with a chip of the other size.
    EXPECT_EQ(small_code->far_read8(0xF000, 0xF479), '2');
    EXPECT_EQ(small_code->flash_contents().size(), 512u * 1024);
    auto large_code = pc_of("via686_size_code_512k_on_256k_flash");
    EXPECT_EQ(large_code->far_read8(0xF000, 0xF479), '3');
    EXPECT_EQ(large_code->flash_contents().size(), 256u * 1024);
    // Bit 0 of the machine status word is protection enable, which is set when the processor runs
    // under a memory manager such as EMM386.
    EXPECT_EQ(pc_of("via686_emm386")->read_msw() & 1, 1);
    auto locked = pc_of("ich4_fwh_locked_down");
    // Firmware hub lock registers sit 4 MiB below the blocks they control, so FFBF0002h belongs to
    // the block at FFFF0000h and FFB80002h to the one at FFF80000h. Bit 0 is the write lock and
    // bit 1 the lock-down: the top block has both (3), the lower one only the write lock (1).
    EXPECT_EQ(locked->flat_read8(0xFFBF0002), 0x03);
    EXPECT_EQ(locked->flat_read8(0xFFB80002), 0x01);
}

TEST(DosFaults, TheBoardsFileFaultsReachItsDos) {
    const kovrom_test::TempDrive drive("faults");
    sim::Board board = sim::default_board();
    // The number after @ picks the call that fails, so the order and count of reads and writes
    // below matter: an extra read before the first would move the fault.
    board.faults = {"file-read@2", "short-write@1"};
    sim::DosConfig config;
    config.drive_folder = drive.path();
    sim::Pc pc(board, config);
    // Seven letters and the terminating zero fill the 8 bytes.
    const char data[8] = "ABCDEFG";
    const sim::DosResult h = pc.dos().create("F.BIN");
    ASSERT_TRUE(h.ok);
    const sim::DosResult w = pc.dos().write(h.value, data, 8);
    EXPECT_TRUE(w.ok);
    // DOS reports a short write as success with a smaller count, so callers must compare the count
    // and not just check ok.
    EXPECT_LT(w.value, 8) << "short write";
    EXPECT_EQ(pc.dos().write(h.value, data, 8).value, 8);
    pc.dos().close(h.value);
    const sim::DosResult r = pc.dos().open("F.BIN", 0);
    ASSERT_TRUE(r.ok);
    char buffer[8];
    EXPECT_TRUE(pc.dos().read(r.value, buffer, 4).ok);
    // The full second write left at least 8 bytes in the file, so two reads of 4 stay inside it
    // and this failure comes from the fault, not from the end of the file.
    EXPECT_FALSE(pc.dos().read(r.value, buffer, 4).ok) << "the second read fails";
    pc.dos().close(r.value);
}

}  // namespace
