// The same runs on the host build and on the shipped KOVROM.COM: console,
// screen, flash, CMOS, report, drive and bus trace must be the same. Each
// row also checks that its host run got where the row means to go, so a
// set-up slip cannot leave both builds agreeing on nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "direct_update_support.h"
#include "kovimg/image_make.h"
#include "service_runs.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;

struct Row {
    std::string name;
    std::function<Scenario()> scenario;
    // Text the host run's console must hold (empty: no condition).
    std::string console_holds;
    // Set while the builds are known to differ on this row: why, and where.
    std::string known_difference = {};
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::string test_name(std::string name) {
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

const std::string flash_complete = "Flash Complete .....";
const std::string rom_256k = kovrom_test::as_string(kovrom_test::make_image(256 * 1024, 3));

Scenario words_on(const std::string& board, std::vector<std::string> words) {
    Scenario s;
    s.board = board;
    s.words = std::move(words);
    s.files["BIOS.ROM"] = rom_256k;
    return s;
}

// ---- The driver's own runs ------------------------------------------------

std::vector<Row> driver_rows() {
    return {
        {"Lists", [] { return words_on("default", {"/L"}); }, "Flash Part Support List"},
        {"Help", [] { return words_on("default", {"/?"}); }, "Usage: KOVROM ROM_FILE"},
        {"MissingFile",
         [] {
             return words_on("default", {"NONE.ROM", "/C"});
         },
         "File not found!"},
        {"MemoryManager",
         [] {
             return words_on("via686_emm386", {"BIOS.ROM", "/O"});
         },
         "Due to EMM386....."},
    };
}

// ---- Every board: its chipset set-up and probe (I), and a save (S) ----------

std::vector<std::string> board_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KOVROM_TEST_BOARDS_DIR))
        if (entry.path().extension() == ".toml") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Row> board_rows() {
    std::vector<Row> rows;
    for (const std::string& board : board_names()) {
        rows.push_back({"Identify_" + board, [board] { return words_on(board, {"/I"}); }, ""});
        rows.push_back({"Save_" + board,
                        [board] {
                            return words_on(board, {"SAVE.ROM", "/S"});
                        },
                        ""});
    }
    return rows;
}

// ---- The direct update: every family, the reserved areas, faults -----------

// Slower flash and port cycles leave a part's busy times fewer polls to
// simulate: the same virtual time in fewer cycles and instructions. Port
// reads stay well under half a refresh toggle period, so delays still see
// every toggle.
void slow_bus(sim::Board& board) {
    sim::BusTimings& t = board.timings;
    t.io_ns *= 3;
    t.rom_isa_ns *= 8;
    t.rom_lpc_ns *= 8;
}

Scenario direct_update(const std::string& model, const std::string& board,
                       const std::vector<std::string>& options = {}) {
    Scenario s = direct_update_test::update_of(model, board, {}, options);
    slow_bus(*s.board_profile);
    const std::vector<uint8_t> image =
        direct_update_test::image_for(static_cast<uint32_t>(s.flash->size()));
    s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    return s;
}

std::vector<Row> direct_update_rows() {
    const struct {
        const char* model;
        const char* board;
    } families[] = {
        {"AM29F002T", "via686"},   {"MX29F002T", "piix4"},    {"SST39SF020", "default"},
        {"W49F002U", "sis"},       {"V29C51002T", "via8235"}, {"SST49LF002A", "ich"},
        {"GTK35LV020", "via8237"}, {"MBM29F400TC", "ich5"},   {"AM29F040", "ich5"},
        {"HY29F040A", "ich5"},     {"82802AB", "ich5"},       {"SST49LF004A", "ich5"},
        {"W39V040FA", "ich5"},     {"V29C51004T", "ich5"},    {"GTK35LV040", "ich5"},
        {"SST28SF040A", "ich5"},   {"W29C040", "ich5"},
    };
    std::vector<Row> rows;
    for (const auto& f : families) {
        const std::string model = f.model, board = f.board;
        rows.push_back({"Update_" + model, [model, board] { return direct_update(model, board); },
                        flash_complete});
    }
    const struct {
        const char* model;
        const char* board;
        std::vector<std::string> options;
    } reserved[] = {
        {"SST39SF020", "default", {"/-B"}},
        {"82802AB", "ich5", {"/-N"}},
        {"SST49LF004A", "ich5", {"/-B", "/-N"}},
        // The firmware locked its hub's top block down: "-B" keeps that
        // block out of the update, which goes on around it.
        {"M50FW040", "ich4_fwh_locked_down", {"/-B"}},
    };
    for (const auto& r : reserved) {
        std::string name = std::string("Reserved_") + r.model;
        for (const std::string& option : r.options) {
            name += '_';
            name += option.substr(2);
        }
        const std::string model = r.model, board = r.board;
        const std::vector<std::string> options = r.options;
        rows.push_back(
            {name, [=] { return direct_update(model, board, options); }, flash_complete});
    }
    const struct {
        const char* name;
        const char* model;
        const char* board;
        const char* fault;
        const char* message;
    } faults[] = {
        {"EraseNotBlank", "SST39SF020", "default", "erase-not-blank", "Erase flash part fail!"},
        {"HubEraseError", "82802AB", "ich5", "fwh-status@0x20", "Erase flash part fail!"},
        {"LockedBlock", "82802AB", "ich5", "locked-block@5", "Erase flash part fail!"},
        // A byte that will not program: the AMD kind keeps toggling with DQ5
        // until the program step's bound; the SST kind ends in its time and
        // the verify finds the byte (0DCB bytes of its chunk follow it).
        {"StuckBitAmdKind", "AM29F002T", "via686", "stuck-bit@0xFFFE1234",
         "Write flash part fail!"},
        {"StuckBitSstKind", "SST39SF020", "default", "stuck-bit@0xFFFE1234",
         "0DCB \n\r   - ERROR -    Flash ROM cannot be correctly programmed...."},
        {"FileRead", "SST39SF020", "default", "file-read@20", "Read File Fail!"},
    };
    for (const auto& f : faults) {
        const std::string model = f.model, board = f.board, fault = f.fault;
        rows.push_back({std::string("Fault_") + f.name,
                        [=] {
                            Scenario s = direct_update(model, board);
                            s.faults = {fault};
                            // A stuck bit shows only where the image wants it 0.
                            if (fault.rfind("stuck-bit@", 0) == 0)
                                s.files["BIOS.ROM"][0x21234] &= '\xFE';
                            return s;
                        },
                        f.message});
    }
    return rows;
}

// ---- The firmware's flash service and the image checks ----------------------

kovimg::ImageRecipe firmware_image(uint8_t seed, uint8_t firmware_class = 'A') {
    kovimg::ImageRecipe recipe;
    recipe.size = 0x40000;
    recipe.random_seed = seed;
    recipe.firmware_class = firmware_class;
    return recipe;
}

const std::vector<uint8_t> board_mac = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// An update on the class 38h service board: the running firmware with the
// board's MAC record at `mac_at`, the file with its own record there and the
// checksum field as `checksum` says.
Scenario class38_update(uint8_t running_seed, uint8_t file_seed, uint16_t mac_at,
                        kovimg::ChecksumRecipe checksum) {
    kovimg::ImageRecipe running = firmware_image(running_seed, 0x38);
    running.mac = kovimg::MacRecipe{board_mac, mac_at, std::nullopt};
    kovimg::ImageRecipe file = firmware_image(file_seed, 0x38);
    file.mac = kovimg::MacRecipe{{1, 2, 3, 4, 5, 6}, mac_at, std::nullopt};
    file.checksum = checksum;
    Scenario s = service_runs::update(service_runs::board_with("via686_service_class38_256k"));
    s.flash = kovimg::make_image(running);
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovimg::make_image(file));
    return s;
}

std::vector<Row> service_rows() {
    std::vector<Row> rows;
    for (const char* board : {"via686_service_register_256k", "via686_service_area_512k",
                              "via686_service_class38_256k"})
        rows.push_back({std::string("Service_") + board,
                        [board] { return service_runs::update(service_runs::board_with(board)); },
                        flash_complete});
    // A retried attempt: the first verification reads a bad chunk.
    rows.push_back({"Service_SecondAttempt",
                    [] {
                        return service_runs::update(service_runs::board_with(
                            "via686_service_register_256k", {"service-status@3:47"}));
                    },
                    flash_complete});

    // The identity check: another board's image, an older one, a newer one.
    const struct {
        const char* name;
        const char* identity;
        const char* version;
        const char* message;
    } identities[] = {
        {"IdentityMismatch", "KB7Y", "200", "BIOS veriosn ID not found"},
        {"IdentityOlder", "KB7X", "104", "older than the current system BIOS"},
        {"IdentityNewer", "KB7X", "106", "Flash Complete ....."},
    };
    for (const auto& id : identities) {
        const std::string identity = id.identity, version = id.version;
        rows.push_back({id.name,
                        [identity, version] {
                            kovimg::ImageRecipe running;
                            running.size = 0x40000;
                            running.random_seed = 1;
                            running.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF100};
                            kovimg::ImageRecipe file = running;
                            file.random_seed = 2;
                            file.identity = kovimg::IdentityRecipe{identity, version, 0xE000};
                            Scenario s = service_runs::update(
                                service_runs::board_with("via686_service_register_256k"), {"/K"});
                            s.flash = kovimg::make_image(running);
                            s.files["BIOS.ROM"] = kovrom_test::as_string(kovimg::make_image(file));
                            return s;
                        },
                        id.message});
    }
    // The boot block checksum gate refusing an image whose sum is wrong.
    rows.push_back({"BootBlockChecksumBad",
                    [] {
                        return class38_update(3, 4, 0xF600, {0x1000, 0x4000, true});
                    },
                    "BootBlock Checksum is bad."});
    // The board's MAC record carried into the image, the checksum refreshed.
    rows.push_back({"MacCarryOver",
                    [] {
                        return class38_update(5, 6, 0x2000, {0x0100, 0x4000, false});
                    },
                    flash_complete});
    return rows;
}

// ---- Keys, the other service jobs, the C and R options, silent hardware -----

// A board record, an image without one: the prompt reads `keys`.
Scenario missing_mac_record(const std::string& keys) {
    kovimg::ImageRecipe running = firmware_image(9);
    running.mac = kovimg::MacRecipe{board_mac, 0xF600, std::nullopt};
    Scenario s = service_runs::update(service_runs::board_with("via686_service_register_256k"));
    s.flash = kovimg::make_image(running);
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovimg::make_image(firmware_image(10)));
    s.keys = keys;
    return s;
}

std::vector<Row> other_rows() {
    std::vector<Row> rows;
    rows.push_back(
        {"MissingMacRecordEnter", [] { return missing_mac_record("x\r"); }, flash_complete});
    rows.push_back({"MissingMacRecordEsc", [] { return missing_mac_record("\x1b"); },
                    "[Enter] to continue Or [Esc] to cancel... "});
    rows.push_back({"MacUpdate",
                    [] {
                        kovimg::ImageRecipe running = firmware_image(11, 0x38);
                        running.mac = kovimg::MacRecipe{board_mac, 0xF600, std::nullopt};
                        running.checksum = kovimg::ChecksumRecipe{0x0100, 0x4000, false};
                        Scenario s;
                        s.board_profile = service_runs::board_with("via686_service_class38_256k");
                        s.flash = kovimg::make_image(running);
                        s.words = {"/M001122334455"};
                        return s;
                    },
                    "Update Complete ....."});
    // The M option's read-back finding a bit the service could not program
    // (the new code's first byte, 00h, at F000:F604), and its refusal of a
    // record in the boot block that -B keeps.
    const auto mac_update_on_register_board = [](std::vector<std::string> words,
                                                 std::vector<std::string> faults) {
        kovimg::ImageRecipe running = firmware_image(12);
        running.mac = kovimg::MacRecipe{board_mac, 0xF600, std::nullopt};
        Scenario s;
        s.board_profile = service_runs::board_with("via686_service_register_256k");
        s.flash = kovimg::make_image(running);
        s.words = std::move(words);
        s.faults = std::move(faults);
        return s;
    };
    rows.push_back({"MacUpdateReadBackDiffers",
                    [=] {
                        return mac_update_on_register_board({"/M001122334455"},
                                                            {"service-stuck-bit@0xFFFFF604"});
                    },
                    "Flash ROM cannot be correctly programmed...."});
    rows.push_back({"MacUpdateInTheKeptBootBlock",
                    [=] {
                        return mac_update_on_register_board({"/M001122334455", "/-B"}, {});
                    },
                    "Flash ROM cannot be correctly programmed...."});
    // Sizes the update refuses: a kept boot block of no bytes, and a GPNV
    // erase past the end of the flash.
    rows.push_back({"KeptBootBlockOfZero",
                    [] {
                        sim::Board board = service_runs::board_with("via686_service_register_256k");
                        board.service.boot_block_size = 0;
                        return service_runs::update(board, {"/-B"});
                    },
                    "Flash ROM cannot be correctly programmed...."});
    rows.push_back(
        {"GpnvBootBlockPastTheFlash",
         [] {
             return words_on("via686_service_boot_block_past_flash_256k", {"BIOS.ROM", "/G"});
         },
         "Flash ROM cannot be correctly programmed...."});
    rows.push_back({"GpnvErase",
                    [] {
                        sim::Board board = service_runs::board_with("via686_service_register_512k");
                        board.service.boot_block_size = 0x10000;
                        board.service.nvram_size = 0x10000;
                        Scenario s;
                        s.board_profile = board;
                        s.words = {"BIOS.ROM", "/G"};
                        return s;
                    },
                    "Erase GPNV Area OK"});
    // The CMOS cleared, then the reset through the keyboard controller.
    rows.push_back({"ClearCmosAndReset",
                    [] {
                        return service_runs::update(
                            service_runs::board_with("via686_service_register_256k"), {"/C", "/R"});
                    },
                    "Verify ROM data now..."});
    // A save whose probe finds no part leaves the file that was there.
    rows.push_back({"SaveFailedProbeKeepsTheFile",
                    [] {
                        Scenario s;
                        s.board_profile = sim::load_board("ich5");
                        sim::set_board_part(*s.board_profile, "EN29F040A");
                        s.words = {"SAVE.ROM", "/S"};
                        s.files["SAVE.ROM"] = rom_256k.substr(0, 0x3000);
                        return s;
                    },
                    "Flash Part not supported....."});
    // The bounded waits on hardware that never answers.
    rows.push_back({"KeyboardControllerStuck",
                    [] {
                        Scenario s = words_on("default", {"BIOS.ROM"});
                        s.faults = {"kbc-stuck"};
                        return s;
                    },
                    "Chipset Initialize failed....."});
    rows.push_back({"ResetIgnored",
                    [] {
                        Scenario s = service_runs::update(
                            service_runs::board_with("via686_service_register_256k"), {"/R"});
                        s.faults = {"kbc-stuck"};
                        return s;
                    },
                    "System reset failed"});
    rows.push_back({"ClearCmosAndResetIgnored",
                    [] {
                        Scenario s = service_runs::update(
                            service_runs::board_with("via686_service_register_256k"), {"/C", "/R"});
                        s.faults = {"kbc-stuck"};
                        return s;
                    },
                    "System reset failed"});
    rows.push_back({"RefreshStuckWhileTheEraseIsConfirmed",
                    [] {
                        Scenario s = direct_update("SST39SF020", "default");
                        s.faults = {"refresh-stuck", "erase-not-blank"};
                        return s;
                    },
                    "Erase flash part fail!"});
    // The service's faults: each ends or retries where its call is.
    const struct {
        const char* name;
        const char* board;
        std::vector<std::string> words;
        std::vector<std::string> faults;
        std::string message;
    } service_faults[] = {
        {"ProbeRefused",
         "via686_service_area_512k",
         {"BIOS.ROM"},
         {"check-buffer@0x1000"},
         "Can't allocate a buffer"},
        {"ProbeRefusedAaaa",
         "via686_service_register_256k",
         {"BIOS.ROM"},
         {"check-buffer-aaaa@0x1000"},
         "Can't allocate a buffer"},
        {"InfoFails",
         "via686_service_register_512k",
         {"BIOS.ROM"},
         {"service-info"},
         flash_complete},
        {"Silent", "via686_service_area_256k", {"BIOS.ROM"}, {"service-silent"}, ""},
        {"BlockAllocation",
         "via686_service_area_512k",
         {"BIOS.ROM"},
         {"alloc"},
         "Can't allocate a buffer"},
        {"EraseSixTimes",
         "via686_service_area_512k",
         {"BIOS.ROM"},
         {"service-status@1:1", "service-status@1:2", "service-status@1:3", "service-status@1:4",
          "service-status@1:5", "service-status@1:6"},
         "Erase flash part fail!"},
        {"VerifyStaleRead",
         "via686_service_area_512k",
         {"BIOS.ROM"},
         {"service-stale-read@20"},
         flash_complete},
        {"SaveStaleRead",
         "via686_service_register_256k",
         {"SAVE.ROM", "/S"},
         {"service-stale-read@9"},
         "Can't creat file !"},
        {"SaveShortWrite",
         "via686_service_area_256k",
         {"SAVE.ROM", "/S"},
         {"short-write@2"},
         "Can't creat file !"},
    };
    // In parameter-area mode a failed get info leaves the area's size fields
    // as the program stored them (its own window offset, which each build
    // lays out differently): the run must show no sizes taken from them.
    rows.push_back({"ServiceFault_InfoFailsInAreaMode",
                    [] {
                        Scenario s = service_runs::update(
                            service_runs::board_with("via686_service_area_512k"));
                        s.faults = {"service-info"};
                        return s;
                    },
                    flash_complete});
    for (const auto& f : service_faults) {
        const std::string board = f.board;
        const std::vector<std::string> words = f.words, faults = f.faults;
        rows.push_back({std::string("ServiceFault_") + f.name,
                        [=] {
                            Scenario s = service_runs::update(service_runs::board_with(board));
                            s.words = words;
                            s.faults = faults;
                            return s;
                        },
                        f.message});
    }
    return rows;
}

// ---- Ctrl-C and Ctrl-Break while the flash is rewritten ----------------------

// A key pressed once the host run of `s` without keys has written the k-th
// mark of its erase bar (or, with `after` "Programming Done!", of its
// program bar): the 32 marks stand right before the text that ends the bar.
sim::TypedKey pressed_after_mark(const Scenario& s, unsigned k, const std::string& after,
                                 sim::TypedKey key) {
    Scenario quiet = s;
    quiet.build = kovrom_test::Build::host;
    const std::string console = kovrom_test::run_scenario(quiet).console;
    const size_t bar_end = console.find("     " + after);
    EXPECT_NE(bar_end, std::string::npos) << kovrom_test::escaped(console);
    key.output = bar_end - 32 + k;
    return key;
}

constexpr sim::TypedKey ctrl_c{0, 0, false, 0x03};
constexpr sim::TypedKey ctrl_break{0, 0, true, 0};

std::vector<Row> break_rows() {
    std::vector<Row> rows;
    // Interrupts are enabled through the service's passes: DOS senses the
    // break at the next mark, prints "^C", and the program's handler lets
    // the pass go on.
    rows.push_back({"CtrlCDuringServiceErase",
                    [] {
                        Scenario s = service_runs::update(
                            service_runs::board_with("via686_service_register_256k"));
                        s.pressed_keys = {pressed_after_mark(s, 10, "Erasing Done!", ctrl_c)};
                        return s;
                    },
                    "\x10^C\r\n\x10"});
    rows.push_back(
        {"CtrlBreakDuringServiceProgram",
         [] {
             Scenario s =
                 service_runs::update(service_runs::board_with("via686_service_area_512k"));
             s.pressed_keys = {pressed_after_mark(s, 20, "Programming Done!", ctrl_break)};
             return s;
         },
         flash_complete});
    // With BREAK on the file reads between the marks look for it too.
    rows.push_back({"CtrlCDuringServiceProgramBreakOn",
                    [] {
                        Scenario s = service_runs::update(
                            service_runs::board_with("via686_service_register_256k"));
                        s.break_on = true;
                        s.pressed_keys = {pressed_after_mark(s, 5, "Programming Done!", ctrl_c)};
                        return s;
                    },
                    "^C\r\n"});
    // The direct passes run with interrupts disabled: the key never reaches
    // the buffer during the run.
    rows.push_back({"CtrlCDuringDirectErase",
                    [] {
                        Scenario s = direct_update("SST39SF020", "default");
                        s.pressed_keys = {pressed_after_mark(s, 10, "Erasing Done!", ctrl_c)};
                        return s;
                    },
                    flash_complete});
    // Before any erase the break still ends the run: Ctrl-C at the prompt
    // for an image without a MAC record, pressed while the program waits.
    rows.push_back({"CtrlCAtTheMacWarning",
                    [] {
                        Scenario s = missing_mac_record("");
                        sim::TypedKey key = ctrl_c;
                        key.output = uint64_t{1} << 40;
                        s.pressed_keys = {key};
                        return s;
                    },
                    "[Enter] to continue Or [Esc] to cancel... ^C\r\n"});
    return rows;
}

// ---- Command tails as COMMAND.COM leaves them --------------------------------

std::vector<Row> tail_rows() {
    const struct {
        const char* name;
        std::string tail;
        std::string console_holds;
    } tails[] = {
        {"LowerCaseOptions", " bios.rom /o /c", flash_complete},
        {"OptionsWithoutBlanks", " bios.rom/o/c", "Usage: KOVROM"},
        {"MinusBeforeAnotherLetter", " BIOS.ROM /-O /-C", flash_complete},
        {"UnknownOption", " BIOS.ROM /Z", "Usage: KOVROM"},
        {"OddMacDigits", " /M12345", "Incorrect MAC code."},
        {"MacTooLong", " /M" + std::string(58, '0'), "Incorrect MAC code."},
        {"NameInAFolder", " SUB\\X.ROM /O", "File not found!"},
        {"LongestTail", " BIOS.ROM /O" + std::string(114, ' '), ""},
        {"TabsAndControlBytes", " \tBIOS.ROM\t/O\x01", ""},
    };
    std::vector<Row> rows;
    for (const auto& t : tails) {
        const std::string tail = t.tail;
        rows.push_back({std::string("Tail_") + t.name,
                        [tail] {
                            Scenario s = direct_update("SST39SF020", "default");
                            s.words.clear();
                            s.raw_tail = tail;
                            return s;
                        },
                        t.console_holds});
    }
    return rows;
}

class TwoBuilds : public testing::TestWithParam<Row> {};

TEST_P(TwoBuilds, AgreeOnEverythingTheRunLeaves) {
    const Row& row = GetParam();
    if (const std::string why = kovrom_test::com_build_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const kovrom_test::BuildComparison both = kovrom_test::run_on_both_builds(row.scenario());
    if (!row.console_holds.empty()) {
        EXPECT_NE(both.host.console.find(row.console_holds), std::string::npos)
            << "the host run did not get where the row means to go:\n"
            << kovrom_test::escaped(both.host.console);
    }
    if (!row.known_difference.empty()) {
        ASSERT_FALSE(both.agree) << "no longer differs; unmark the row: " << row.known_difference;
        GTEST_SKIP() << "known difference: " << row.known_difference << "\n"
                     << both.agree.message();
    }
    EXPECT_TRUE(both.agree);
}

std::vector<Row> all_rows() {
    std::vector<Row> rows;
    for (auto part : {driver_rows(), board_rows(), direct_update_rows(), service_rows(),
                      other_rows(), tail_rows(), break_rows()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, TwoBuilds, testing::ValuesIn(all_rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return test_name(info.param.name);
                         });

}  // namespace
