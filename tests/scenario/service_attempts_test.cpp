// The attempt loop of the service update: up to six attempts, each from the
// erase pass on, with the attempt rows blanked before each.
#include <gtest/gtest.h>

#include <string>

#include "service_runs.h"

namespace {

using namespace service_runs;
using kovrom_test::run_scenario;

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Reads 1 to 16 fill the block with the flash's top 64 KiB; the verification
// of each attempt starts with the next read, and a failed read ends it.
std::vector<std::string> failing_verify_reads(unsigned attempts) {
    std::vector<std::string> faults;
    for (unsigned i = 0; i < attempts; ++i)
        faults.push_back("service-status@3:" + std::to_string(17 + i));
    return faults;
}

TEST(ServiceAttempts, SixthAttemptDecides) {
    const std::string blank_block = std::string(65, ' ') + "\n\r";
    const struct {
        unsigned failing;
        const char* end_message;
        unsigned attempts;
    } cases[] = {
        {0, "Flash Complete .....", 1},
        {5, "Flash Complete .....", 6},
        {6, "Flash ROM cannot be correctly programmed....", 6},
    };
    for (const auto& c : cases) {
        const sim::Board board =
            board_with("via686_service_area_256k", failing_verify_reads(c.failing));
        auto s = update(board);
        auto r = run_scenario(s);
        const std::string what = std::to_string(c.failing) + " failing verifications";
        const std::string tail = r.console.substr(r.console.rfind("Verify ROM data now..."));
        EXPECT_NE(tail.find(c.end_message), std::string::npos) << what << "\n" << message_of(r);
        EXPECT_EQ(count(r.console, "     Erasing Done!"), c.attempts) << what;
        EXPECT_EQ(calls_of(r, 1).size(), c.attempts * 64u) << what << ": each attempt erases all";
        // Rows 10 to 13 are blanked before every attempt, and nothing of an
        // earlier attempt is left below the last one's lines.
        EXPECT_EQ(count(r.console, blank_block + blank_block + blank_block + blank_block),
                  c.attempts)
            << what;
        EXPECT_EQ(count(r.screen_text(), "Erasing Done!"), 1u) << what << "\n" << r.screen_text();
        EXPECT_TRUE(closed(r)) << what;
        EXPECT_TRUE(
            kovrom_test::same_bytes(s.files.at("BIOS.ROM"), kovrom_test::as_string(r.flash)))
            << what << ": every attempt writes the whole image";
    }
}

// A read that fails leaves the window as the previous transfer left it. On
// an image of equal 8 KiB chunks that window would match the next file
// chunk: the failed read must fail the attempt, not pass the comparison.
TEST(ServiceAttempts, StaleWindowOfAFailedReadNeverPassesTheVerification) {
    for (const char* fault : {"service-stale-read@20", "service-status@3:20"}) {
        const sim::Board board = board_with("via686_service_register_256k", {fault});
        auto s = update(board);
        s.files["BIOS.ROM"] = std::string(board.flash_size, '\x3C');
        auto r = run_scenario(s);
        EXPECT_EQ(count(r.console, "     Erasing Done!"), 2u) << fault << "\n" << message_of(r);
        EXPECT_NE(r.console.find("Flash Complete ....."), std::string::npos) << fault;
    }
}

// The file side of the verification: a second open that fails, or a read
// of it that fails, fails that attempt alone; the next one passes.
TEST(ServiceAttempts, FileSideFailureOfTheVerificationFailsOneAttempt) {
    sim::FileFaults open_fails;
    open_fails.open_error.at_call = 2;  // the first open is the ROM file's own
    sim::FileFaults read_fails;
    read_fails.read_error.at_call = 9;  // after the program pass's eight 32 KiB reads
    sim::FileFaults read_short;
    read_short.short_read = {9, 0x1000};
    const struct {
        const char* what;
        sim::FileFaults faults;
    } cases[] = {
        {"open fails", open_fails}, {"read fails", read_fails}, {"short read", read_short}};
    for (const auto& c : cases) {
        auto s = update(board_with("via686_service_register_256k"));
        s.file_faults = c.faults;
        s.files["BIOS.ROM"] = std::string(0x40000, '\x3C');
        auto r = run_scenario(s);
        EXPECT_EQ(count(r.console, "     Erasing Done!"), 2u) << c.what << "\n" << message_of(r);
        EXPECT_NE(r.console.find("Flash Complete ....."), std::string::npos) << c.what;
        EXPECT_EQ(r.report.at("files_open_at_end"), 0) << c.what;
    }
}

}  // namespace
