// Every way the service update can end early: the message left and whether
// the firmware's service got its closing call.
#include <gtest/gtest.h>

#include <string>

#include "service_runs.h"

namespace {

using namespace service_runs;
using kovrom_test::run_scenario;

struct FailureCase {
    const char* what;
    std::vector<std::string> faults;
    sim::FileFaults file_faults;
    size_t image_size;  // 0: the part's size
    const char* message;
    bool closing_call;
    bool erased;  // whether the flash was touched at all
};

TEST(ServiceFailures, EachEndLeavesItsMessageAndMakesOrSkipsTheClosingCall) {
    sim::FileFaults first_read_fails;
    first_read_fails.read_error.at_call = 1;
    sim::FileFaults second_piece_short;  // the second 32 KiB of the first 64 KiB
    second_piece_short.short_read = {2, 0x7FFF};
    const FailureCase cases[] = {
        {"size mismatch", {}, {}, 0x40000, "File size not mach!", true, false},
        {"probe fails",
         {"check-buffer@0x1000"},
         {},
         0,
         "Can't allocate a buffer at sequence physical memory!",
         false,
         false},
        {"block allocation fails",
         {"alloc"},
         {},
         0,
         "Can't allocate a buffer at sequence physical memory!",
         true,
         false},
        {"image read fails", {}, first_read_fails, 0, "Read File Fail!", false, true},
        {"short image read", {}, second_piece_short, 0, "Read File Fail!", false, true},
        {"erase fails six times",
         {"service-status@1:1", "service-status@1:2", "service-status@1:3", "service-status@1:4",
          "service-status@1:5", "service-status@1:6"},
         {},
         0,
         "Erase flash part fail!",
         true,
         true},
        {"write fails six times",
         {"service-status@2:1", "service-status@2:2", "service-status@2:3", "service-status@2:4",
          "service-status@2:5", "service-status@2:6"},
         {},
         0,
         "Write flash part fail!",
         true,
         true},
        {"top 64 KiB cannot be read",
         {"service-status@3:5"},
         {},
         0,
         "Flash ROM cannot be correctly programmed....",
         true,
         false},
    };
    for (const FailureCase& c : cases) {
        const sim::Board board = board_with("via686_service_area_512k", c.faults);
        auto s = update(board);
        s.file_faults = c.file_faults;
        if (c.image_size != 0)
            s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(c.image_size));
        auto r = run_scenario(s);
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.what << "\n" << message_of(r);
        EXPECT_EQ(r.console.find("Flash Complete"), std::string::npos) << c.what;
        EXPECT_EQ(closed(r), c.closing_call) << c.what;
        EXPECT_EQ(!calls_of(r, 1).empty(), c.erased) << c.what;
        EXPECT_EQ(r.report.at("files_open_at_end"), 0) << c.what;
    }
}

// A short read of the image must not let the block's older bytes reach the
// flash: no unit is written after it.
TEST(ServiceFailures, ShortImageReadProgramsNothing) {
    const sim::Board board = board_with("via686_service_register_256k");
    auto s = update(board);
    s.file_faults.short_read = {1, 0x1000};
    auto r = run_scenario(s);
    EXPECT_NE(r.console.find("Read File Fail!"), std::string::npos) << message_of(r);
    EXPECT_TRUE(calls_of(r, 2).empty());
}

// "$RUP" only at F000:FFFC counts as no service: the direct path takes
// over, and its first step replaces the no-service message.
TEST(ServiceFailures, AbsentServiceLeavesTheUpdateToTheDirectPath) {
    const sim::Board board = board_with("via686_service_rup_at_end_256k");
    auto s = update(board);
    auto r = run_scenario(s);
    EXPECT_NE(r.console.find("\n\rChipset Vendor : "), std::string::npos) << message_of(r);
    EXPECT_EQ(r.console.find("KOV RUP"), std::string::npos) << message_of(r);
    EXPECT_TRUE(calls(r).empty());
    EXPECT_TRUE(kovrom_test::same_bytes(s.files.at("BIOS.ROM"), kovrom_test::as_string(r.flash)));
}

}  // namespace

namespace {

// A firmware that carries "$C7S" and "$HTS" but no service behind a
// parameter area, which stays write-protected: every call's status byte
// would read as what stands there. Nothing may pass as done, above all
// not a save of bytes no read delivered.
TEST(ServiceFailures, AParameterAreaThatKeepsNothingFailsEveryCall) {
    sim::Board board = board_with("via686_service_register_256k");
    const std::string signatures[] = {"$C7S", "$HTS"};
    const uint16_t places[] = {0xF510, 0xF520};
    for (int i = 0; i < 2; ++i) {
        for (uint16_t k = 0; k < 4; ++k)
            board.firmware_overrides[static_cast<uint16_t>(places[i] + k)] =
                static_cast<uint8_t>(signatures[i][k]);
    }
    for (uint16_t k = 0; k < 13; ++k) board.firmware_overrides[0xF524 + k] = 0x00;
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"SAVED.ROM", "/S"}, std::vector<std::string>{"BIOS.ROM"}}) {
        auto s = update(board);
        s.words = words;
        auto r = run_scenario(s);
        EXPECT_NE(r.console.find("Can't allocate a buffer at sequence physical memory!"),
                  std::string::npos)
            << message_of(r);
        EXPECT_EQ(r.files.count("SAVED.ROM"), 0u);
        EXPECT_EQ(r.flash, board.flash_image);
    }
}

}  // namespace
