// A profile made from what the utility shows on a board, as a user makes it
// on a real one (the save file of /S, the screen of /I, the update's first
// screen), behaves like that board: the update, the update keeping the boot
// block and the save end alike, leave the same flash, console, screen and
// report, and the same judgement of the board. Every expected value is the
// original board's own run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kovimg/image_make.h"
#include "kovprofile/profile_files.h"
#include "sim/board.h"
#include "support/images.h"
#include "support/scenario.h"
#include "verdict/board_verdict.h"

namespace {

namespace fs = std::filesystem;
using kovrom_test::Scenario;
using kovrom_test::ScenarioResult;

constexpr uint32_t k256 = 0x40000, k512 = 0x80000;
const std::vector<uint8_t> mac_code = {0x00, 0xE0, 0xC5, 0x11, 0x22, 0x33};

kovimg::ImageRecipe random_image(uint32_t size, uint32_t seed) {
    kovimg::ImageRecipe r;
    r.size = size;
    r.random_seed = seed;
    r.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF100};
    return r;
}

kovimg::ImageRecipe with_mac(kovimg::ImageRecipe r) {
    r.mac = kovimg::MacRecipe{mac_code, 0xF600, std::nullopt};
    return r;
}

// The service's signatures in the flash itself, where the board's firmware
// shows them too.
kovimg::ImageRecipe with_signatures(kovimg::ImageRecipe r, bool hts) {
    r.rup_port = 0xB2;
    r.hts = hts;
    return r;
}

kovimg::ImageRecipe with_size_code(kovimg::ImageRecipe r, uint8_t code) {
    r.size_code = code;
    return r;
}

kovimg::ImageRecipe with_checksum(kovimg::ImageRecipe r, uint32_t boot_block, bool wrong) {
    r.checksum = kovimg::ChecksumRecipe{std::nullopt, boot_block, wrong};
    return r;
}

struct Row {
    const char* label = nullptr;
    const char* board = nullptr;
    // Bytes its firmware shows in F000 over the flash's, besides the board's own.
    std::map<uint16_t, uint8_t> shows = {};
    // The board's flash at power-on; none: the board's own contents.
    std::optional<kovimg::ImageRecipe> flash = std::nullopt;
    kovimg::ImageRecipe image = {};  // what the compared updates write
    // The image a user runs to see the update's first screen on the service
    // path: the warning of an image without a MAC code (Esc cancels it) or a
    // refused image end the run before anything is erased.
    std::optional<kovimg::ImageRecipe> first_screen = std::nullopt;
    std::string first_screen_keys = {};
    kovprofile::BoardOptions options = {};  // what the user tells kovprofile beside the screen
};

std::string text_of(const std::vector<uint8_t>& bytes) {
    return kovrom_test::as_string(bytes);
}

class ProfileFromRuns : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kovprofile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    Scenario on(const sim::Board& board, const std::optional<std::vector<uint8_t>>& flash,
                std::vector<std::string> words) const {
        Scenario s;
        s.board_profile = board;
        s.flash = flash;
        s.words = std::move(words);
        return s;
    }

    fs::path folder_;
};

// What a user has after running the utility on the board in its read-only ways.
struct UserCopies {
    std::vector<uint8_t> save;
    std::vector<kovprofile::ScreenText> screens;
};

// The report's keys that a board profile may change though the board
// behaves the same: its name.
nlohmann::json comparable(nlohmann::json report) {
    report.erase("board");
    return report;
}

TEST_P(ProfileFromRuns, BehavesLikeTheBoardItWasMadeFrom) {
    const Row& row = GetParam();
    const std::optional<std::vector<uint8_t>> flash =
        row.flash ? std::optional(kovimg::make_image(*row.flash)) : std::nullopt;
    sim::Board original = sim::load_board(row.board);
    for (const auto& [offset, byte] : row.shows) original.firmware_overrides[offset] = byte;

    // 1. On the board, as a user would: the save, the identification, and
    //    the update's first screen where the service path shows one.
    UserCopies user;
    {
        const ScenarioResult saved = run_scenario(on(original, flash, {"SAVED.ROM", "/S"}));
        ASSERT_EQ(saved.report["end_kind"], "success") << saved.screen_text();
        ASSERT_TRUE(saved.files.contains("SAVED.ROM"));
        user.save = kovrom_test::as_bytes(saved.files.at("SAVED.ROM"));
        user.screens.push_back({"SAVE.TXT", saved.screen_text()});
        const ScenarioResult identified = run_scenario(on(original, flash, {"/I"}));
        user.screens.push_back({"IDENT.TXT", identified.screen_text()});
        if (row.first_screen) {
            Scenario first = on(original, flash, {"FIRST.ROM"});
            first.files["FIRST.ROM"] = text_of(kovimg::make_image(*row.first_screen));
            first.keys = row.first_screen_keys;
            const ScenarioResult shown = run_scenario(first);
            // Nothing was erased: the first screen cost the board nothing.
            ASSERT_EQ(shown.report["erase_operations"], 0) << shown.screen_text();
            user.screens.push_back({"UPDATE.TXT", shown.screen_text()});
        }
    }
    const std::vector<uint8_t> before = flash.value_or(original.flash_image);
    ASSERT_TRUE(kovrom_test::same_bytes(before, user.save)) << "the save is not the flash";

    // 2. The profile, from those copies alone.
    const fs::path save_file = folder_ / "SAVED.ROM";
    std::ofstream(save_file, std::ios::binary) << text_of(user.save);
    kovprofile::ProfileRequest request;
    request.save = save_file;
    request.screens = user.screens;
    request.options = row.options;
    request.out = folder_ / "myboard.toml";
    const kovprofile::WrittenProfile written = kovprofile::write_profile(request);
    const sim::Board profile = sim::load_board(written.profile.string());

    // 3. The same jobs on both: the expected values are the board's own run.
    const std::string image = text_of(kovimg::make_image(row.image));
    const std::vector<std::vector<std::string>> jobs = {
        {"NEW.ROM"}, {"NEW.ROM", "/-B"}, {"COPY.ROM", "/S"}};
    for (const auto& words : jobs) {
        std::string tail;
        for (const std::string& w : words) tail += " " + w;
        SCOPED_TRACE(row.label + std::string(":") + tail);
        Scenario board_job = on(original, flash, words);
        board_job.files["NEW.ROM"] = image;
        Scenario profile_job = on(profile, std::nullopt, words);
        profile_job.files["NEW.ROM"] = image;
        const ScenarioResult expected = run_scenario(board_job);
        const ScenarioResult got = run_scenario(profile_job);

        EXPECT_EQ(got.end, expected.end);
        EXPECT_EQ(got.report["end_message"], expected.report["end_message"]);
        EXPECT_EQ(got.report["end_kind"], expected.report["end_kind"]);
        EXPECT_TRUE(kovrom_test::same_bytes(expected.flash, got.flash)) << "the flash after";
        EXPECT_TRUE(kovrom_test::same_bytes(expected.console, got.console)) << "the console";
        EXPECT_EQ(got.screen, expected.screen);
        EXPECT_EQ(got.files, expected.files);
        const nlohmann::json want = comparable(expected.report), have = comparable(got.report);
        for (const auto& [key, value] : want.items())
            EXPECT_EQ(have.value(key, nlohmann::json()), value) << "report key " << key;

        const std::vector<uint8_t> written_image = kovrom_test::as_bytes(image);
        const bool update = words.front() == "NEW.ROM";
        const auto judged = [&](const sim::Board& b, const std::vector<uint8_t>& at_start,
                                const ScenarioResult& r) {
            return verdict::report_keys(verdict::judge_run(
                {b, at_start, r.flash, update ? written_image : std::vector<uint8_t>{}, tail}));
        };
        EXPECT_EQ(judged(profile, profile.flash_image, got), judged(original, before, expected));
    }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return info.param.label;
}

kovprofile::BoardOptions service_in(const char* mode) {
    kovprofile::BoardOptions o;
    o.service = mode;
    return o;
}
kovprofile::BoardOptions area_service() {
    return service_in("area");
}
kovprofile::BoardOptions register_service() {
    return service_in("register");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ProfileFromRuns,
    ::testing::Values(
        // The direct path: the chipset line and the ID trace name the hardware.
        Row{.label = "direct_via686_256k", .board = "via686", .image = random_image(k256, 11)},
        Row{.label = "direct_piix4_512k",
            .board = "piix4_am29f040",
            .image = random_image(k512, 12)},
        Row{.label = "direct_hub_512k",
            .board = "ich5_sst49lf004a",
            .image = random_image(k512, 13)},
        Row{.label = "direct_sis_super_io_512k",
            .board = "sis_hy29f040",
            .image = random_image(k512, 14)},
        // The service path. Its signatures are not in this flash: the firmware
        // places them over it, and the user names the calling mode.
        Row{.label = "service_area_256k",
            .board = "via686_service_area_256k",
            .flash = with_mac(random_image(k256, 21)),
            .image = with_mac(random_image(k256, 22)),
            .first_screen = random_image(k256, 23),
            .first_screen_keys = "\x1b",
            .options = area_service()},
        // Signatures in the flash: the mode and port come from the save file.
        Row{.label = "service_register_512k",
            .board = "via686_service_register_512k",
            .flash = with_signatures(with_mac(random_image(k512, 31)), false),
            .image = with_mac(random_image(k512, 32)),
            .first_screen = random_image(k512, 33),
            .first_screen_keys = "\x1b"},
        // Class 38h shown over a flash that holds another class: the refused
        // checksum on the first screen tells it, and with it the calling mode.
        Row{.label = "service_class38_512k",
            .board = "via686_service_class38_512k",
            .flash = with_signatures(with_mac(random_image(k512, 41)), true),
            .image = with_checksum(with_mac(random_image(k512, 42)), 0x10000, false),
            .first_screen = with_checksum(with_mac(random_image(k512, 43)), 0x10000, true)},
        // The firmware shows a size code the flash does not hold: the first
        // screen went past the size check with an image of the flash's size.
        Row{.label = "service_size_code_shown_256k",
            .board = "via686_service_register_256k",
            .shows = {{0xF479, '2'}},
            .flash = with_size_code(with_mac(random_image(k256, 61)), '3'),
            .image = with_mac(random_image(k256, 62)),
            .first_screen = random_image(k256, 63),
            .first_screen_keys = "\x1b",
            .options = register_service()},
        // Get info fails: the first screen goes on without the part name and
        // the areas, and so does the profile's service.
        Row{.label = "service_info_fails_256k",
            .board = "via686_service_info_fails_256k",
            .flash = with_signatures(with_mac(random_image(k256, 51)), false),
            .image = with_mac(random_image(k256, 52)),
            .first_screen = random_image(k256, 53),
            .first_screen_keys = "\x1b"}),
    row_name);

}  // namespace
