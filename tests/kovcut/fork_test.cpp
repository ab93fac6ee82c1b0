// The cuts forked from one uninterrupted run against the same cuts each
// simulated again from power-on with a power-loss fault at its cycle: every
// field of every cut must agree, on either path, for updates and for the MAC
// code update, and for the shipped binary on the emulated 386.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kovcut/campaign.h"
#include "kovcut/campaign_image.h"
#include "kovcut/scratch_drive.h"
#include "kovimg/image_make.h"
#include "sim/board.h"
#include "sim/session.h"
#include "simlink/binding.h"
#include "verdict/board_verdict.h"

namespace {

struct Case {
    const char* what;
    const char* board;
    const char* part = nullptr;  // nullptr: the board's
    std::vector<std::string> options = {};
    unsigned cuts = 0;
    unsigned jobs = 1;
    std::optional<uint32_t> boot_block = {}, nvram = {};
    bool mac_flash = false;  // the board's flash with a MAC record, for /M
    bool com = false;        // the built KOVROM.COM on the emulated 386
};

// The set-up as kovcut's command line makes it: the sizes the options keep,
// from the command line or else the board's.
kovcut::CampaignSetup campaign_setup(const Case& c) {
    kovcut::CampaignSetup setup;
    setup.board = sim::load_board(c.board);
    if (c.part) sim::set_board_part(setup.board, c.part);
    if (c.mac_flash) {
        kovimg::ImageRecipe recipe;
        recipe.size = setup.board.flash_size;
        recipe.random_seed = 11;
        recipe.mac = kovimg::MacRecipe{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xE600, {}};
        setup.board.flash_image = kovimg::make_image(recipe);
    }
    setup.options = c.options;
    setup.random_cuts = c.cuts;
    setup.seed = 5;
    setup.jobs = c.jobs;
    std::vector<std::string> words;
    if (!kovcut::mac_option_digits(c.options)) words.push_back("BIOS.ROM");
    words.insert(words.end(), c.options.begin(), c.options.end());
    const verdict::TailRequest request = verdict::read_tail_request(
        sim::CommandTail::from_words(words).characters(), setup.board.dos_oem_number);
    const std::optional<verdict::AreaSizes> known = verdict::area_sizes(setup.board, request);
    setup.sizes_given = c.boot_block || c.nvram;
    setup.boot_block = c.boot_block.value_or(known ? known->boot_block : 0);
    setup.nvram = c.nvram.value_or(known ? known->nvram : 0);
    return setup;
}

void expect_same_cuts(const kovcut::Campaign& forked, const kovcut::Campaign& again) {
    EXPECT_EQ(forked.plan_size, again.plan_size);
    EXPECT_EQ(forked.run_cycles, again.run_cycles);
    EXPECT_EQ(forked.run_us, again.run_us);
    ASSERT_EQ(forked.cuts.size(), again.cuts.size());
    for (size_t i = 0; i < forked.cuts.size(); ++i) {
        const kovcut::CutResult& a = forked.cuts[i];
        const kovcut::CutResult& b = again.cuts[i];
        SCOPED_TRACE("cut " + std::to_string(b.index) + " at bus cycle " + std::to_string(b.cycle));
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.cycle, b.cycle);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.boundary, b.boundary);
        EXPECT_EQ(a.unit, b.unit);
        EXPECT_EQ(a.cut_us, b.cut_us);
        EXPECT_EQ(a.end, b.end);
        EXPECT_EQ(a.kept_intact, b.kept_intact);
        EXPECT_EQ(a.untouched_intact, b.untouched_intact);
        EXPECT_EQ(a.firmware_readable, b.firmware_readable);
        EXPECT_EQ(a.completed_after, b.completed_after);
        EXPECT_EQ(a.record, b.record);
        EXPECT_EQ(a.detail, b.detail);
    }
}

TEST(ForkedCuts, EqualTheCutsSimulatedAgainFromPowerOn) {
    // clang-format off
    std::vector<Case> cases = {
        {.what = "direct 256 KiB board, no option: cuts that lose the firmware",
         .board = "default", .cuts = 10, .jobs = 1},
        {.what = "direct 256 KiB board, /-B, three jobs", .board = "default",
         .options = {"/-B"}, .cuts = 12, .jobs = 3},
        {.what = "service board, /-B /-N", .board = "via686_service_area_256k",
         .options = {"/-B", "/-N"}, .cuts = 12, .jobs = 2},
        {.what = "firmware hub 512 KiB, /-B", .board = "ich5", .part = "SST49LF004A",
         .options = {"/-B"}, .cuts = 10, .jobs = 4, .boot_block = 0x10000, .nvram = 0x20000},
        {.what = "MAC code update on the register service",
         .board = "via686_service_register_256k", .options = {"/M0A0B0C0D0E0F"}, .cuts = 8,
         .jobs = 2, .mac_flash = true},
    };
    // clang-format on
#ifdef KOVCUT_TEST_COM_FILE
    cases.push_back({.what = "KOVROM.COM on the emulated 386, /-B",
                     .board = "default",
                     .options = {"/-B"},
                     .cuts = 1,
                     .jobs = 4,
                     .com = true});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kovcut::CampaignSetup setup = campaign_setup(c);
#ifdef KOVCUT_TEST_COM_FILE
        if (c.com) setup.com_file = KOVCUT_TEST_COM_FILE;
#endif
        const kovcut::Campaign forked = kovcut::run_campaign(setup);
        setup.resimulate = true;
        const kovcut::Campaign again = kovcut::run_campaign(setup);
        expect_same_cuts(forked, again);
        // The table must hold cuts that differ, or it shows little.
        EXPECT_GT(forked.cuts.size(), c.cuts);
    }
}

#ifdef KOVCUT_TEST_COM_FILE
// The shipped binary makes the same bus cycles as the host build of the
// same core, so its cuts land where the host build's do and must end alike.
TEST(ForkedCuts, OfTheShippedBinaryEqualTheHostBuilds) {
    const Case c = {
        .what = "", .board = "via686_service_area_256k", .options = {"/-B"}, .cuts = 2, .jobs = 4};
    kovcut::CampaignSetup setup = campaign_setup(c);
    const kovcut::Campaign host = kovcut::run_campaign(setup);
    setup.com_file = KOVCUT_TEST_COM_FILE;
    const kovcut::Campaign com = kovcut::run_campaign(setup);
    expect_same_cuts(com, host);
}
#endif

// The simulator's checkpoints: asked once each, before their cycle; a run
// they all let go on is the run without them, and power failing at one is
// a power-loss fault at that cycle, to the message and the microsecond.
TEST(Checkpoints, LetTheRunGoOnOrFailAsAPowerLossAtTheirCycle) {
    const sim::Board board = sim::load_board("default");
    const std::vector<uint8_t> image = kovcut::campaign_image(board.flash_image, 2);
    const auto run = [&](const std::vector<std::string>& faults, std::vector<uint64_t> cycles,
                         const sim::Pc::CheckpointHandler& handler) {
        kovcut::ScratchDrive drive("BIOS.ROM", image);
        sim::SessionSetup s;
        s.board = board;
        s.drive = drive.path();
        s.tail = sim::CommandTail::from_words({"BIOS.ROM", "/-B"});
        s.faults = faults;
        if (handler)
            s.prepare = [&](sim::Pc& pc) {
                pc.set_checkpoints(cycles, [&pc, &handler](uint64_t cycle) {
                    EXPECT_LT(pc.bus_cycles(), cycle);
                    EXPECT_LE(cycle - pc.bus_cycles(), sim::Pc::checkpoint_lead);
                    return handler(cycle);
                });
            };
        return sim::run_session(s, simlink::run_utility);
    };
    const sim::SessionResult plain = run({}, {}, nullptr);
    const uint64_t last = plain.machine.bus_cycles;
    // The first cycle, two next to each other, one in the middle, the last.
    const std::vector<uint64_t> cycles = {1, 2, 3, last / 3, last / 3 + 1, last / 2, last};
    std::vector<uint64_t> asked;
    const sim::SessionResult on = run({}, cycles, [&](uint64_t cycle) {
        asked.push_back(cycle);
        return false;
    });
    EXPECT_EQ(asked, cycles);
    EXPECT_EQ(on.machine.bus_cycles, last);
    EXPECT_EQ(on.machine.simulated_us, plain.machine.simulated_us);
    EXPECT_EQ(on.console, plain.console);
    EXPECT_TRUE(on.flash == plain.flash);
    for (const uint64_t at : {uint64_t{1}, last / 3 + 1, last / 2, last}) {
        SCOPED_TRACE("power fails at bus cycle " + std::to_string(at));
        const sim::SessionResult fault = run({"power-loss@" + std::to_string(at)}, {}, nullptr);
        asked.clear();
        const sim::SessionResult cut = run({}, cycles, [&](uint64_t cycle) {
            asked.push_back(cycle);
            return cycle == at;
        });
        EXPECT_EQ(asked.back(), at) << "a checkpoint asked after the power failed";
        EXPECT_EQ(cut.outcome.end, sim::RunEnd::power_loss);
        EXPECT_EQ(cut.outcome.message, fault.outcome.message);
        EXPECT_EQ(cut.machine.bus_cycles, at);
        EXPECT_EQ(cut.machine.simulated_us, fault.machine.simulated_us);
        EXPECT_EQ(cut.console, fault.console);
        EXPECT_TRUE(cut.flash == fault.flash);
    }
}

}  // namespace
