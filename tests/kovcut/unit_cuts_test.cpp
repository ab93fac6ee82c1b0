// The cuts at every 4 KiB unit's erase and program boundaries: each unit an
// update changes has them, and the power cut at each leaves the unit in the
// state that boundary names, as a power-loss fault at that cycle shows it:
// before an erase as it was, after the erase blank, before the first program
// still blank, and at the last program all but its last byte written (on the
// service path, whose write calls are done whole, after the last call all
// of it). A unit that is blank already needs no erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kovcut/campaign.h"
#include "kovcut/scratch_drive.h"
#include "sim/board.h"
#include "sim/session.h"
#include "simlink/binding.h"
#include "verdict/board_verdict.h"

namespace {

constexpr uint32_t unit = 0x1000;

std::vector<uint8_t> flash_after_cut(const kovcut::CampaignSetup& setup,
                                     const std::vector<uint8_t>& image, uint64_t cycle) {
    kovcut::ScratchDrive drive("BIOS.ROM", image);
    sim::SessionSetup s;
    s.board = setup.board;
    s.drive = drive.path();
    std::vector<std::string> words = {"BIOS.ROM"};
    words.insert(words.end(), setup.options.begin(), setup.options.end());
    s.tail = sim::CommandTail::from_words(words);
    s.faults = {"power-loss@" + std::to_string(cycle)};
    const sim::SessionResult r = sim::run_session(s, simlink::run_utility);
    EXPECT_EQ(r.outcome.end, sim::RunEnd::power_loss) << "at bus cycle " << cycle;
    return r.flash;
}

std::vector<uint8_t> unit_of(const std::vector<uint8_t>& flash, uint32_t offset) {
    return {flash.begin() + offset, flash.begin() + offset + unit};
}

TEST(UnitCuts, LeaveEachChangedUnitAsTheirBoundaryNamesIt) {
    struct Case {
        const char* board;
        bool service;  // the service's write calls are done whole
    };
    const Case cases[] = {
        {"default", false},
        {"via686_service_area_256k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        kovcut::CampaignSetup setup;
        setup.board = sim::load_board(c.board);
        setup.options = {"/-B"};
        setup.random_cuts = 0;
        setup.seed = 3;
        // The boot block /-B keeps: the service's, or the part's layout.
        const std::optional<verdict::AreaSizes> sizes = verdict::area_sizes(
            setup.board, verdict::read_tail_request(
                             sim::CommandTail::from_words({"BIOS.ROM", "/-B"}).characters(),
                             setup.board.dos_oem_number));
        ASSERT_TRUE(sizes);
        setup.boot_block = sizes->boot_block;
        setup.at_units = true;
        const std::vector<uint8_t> before = setup.board.flash_image;
        const std::vector<uint8_t> image = kovcut::update_image(setup);
        const uint32_t kept_from = setup.board.flash_size - setup.boot_block;
        const kovcut::Campaign plan = kovcut::plan_campaign(setup);

        std::map<uint32_t, std::vector<uint64_t>> erases, programs;
        for (const kovcut::CutResult& cut : plan.cuts) {
            ASSERT_EQ(cut.unit.has_value(), cut.kind == kovcut::CutKind::unit_erase ||
                                                cut.kind == kovcut::CutKind::unit_program);
            if (!cut.unit) continue;
            EXPECT_EQ(*cut.unit % unit, 0u);
            EXPECT_LT(*cut.unit, kept_from) << "a cut in the kept area";
            auto& cycles = cut.kind == kovcut::CutKind::unit_erase ? erases : programs;
            cycles[*cut.unit].push_back(cut.cycle);
        }
        const std::vector<uint8_t> blank(unit, 0xFF);
        for (uint32_t u = 0; u < kept_from; u += unit) {
            SCOPED_TRACE("unit at offset " + std::to_string(u));
            if (unit_of(before, u) == unit_of(image, u)) continue;
            // A unit whose new bytes want a 1 where it holds a 0 needs an
            // erase: one, its start and the cycle after it.
            bool needs_erase = false;
            for (uint32_t o = u; o < u + unit; ++o)
                needs_erase = needs_erase || (image[o] & ~before[o]) != 0;
            if (needs_erase) {
                EXPECT_FALSE(erases[u].empty());
            }
            ASSERT_TRUE(erases[u].empty() || erases[u].size() == 2u);
            ASSERT_EQ(programs[u].size(), 2u);
            std::sort(erases[u].begin(), erases[u].end());
            std::sort(programs[u].begin(), programs[u].end());
            if (!erases[u].empty()) {
                EXPECT_TRUE(unit_of(flash_after_cut(setup, image, erases[u][0]), u) ==
                            unit_of(before, u));
                EXPECT_TRUE(unit_of(flash_after_cut(setup, image, erases[u][1]), u) == blank);
            }
            EXPECT_TRUE(unit_of(flash_after_cut(setup, image, programs[u][0]), u) ==
                        (erases[u].empty() ? unit_of(before, u) : blank));
            const std::vector<uint8_t> last =
                unit_of(flash_after_cut(setup, image, programs[u][1]), u);
            const std::vector<uint8_t> wanted = unit_of(image, u);
            unsigned differ = 0;
            for (uint32_t o = 0; o < unit; ++o)
                if (last[o] != wanted[o]) {
                    ++differ;
                    EXPECT_EQ(last[o], 0xFF) << "byte " << o << " neither written nor blank";
                }
            EXPECT_EQ(differ, c.service ? 0u : 1u);
        }
    }
}

}  // namespace

namespace {

// A unit whose bytes the image keeps but whose 64 KiB sector the update
// erases is erased and written again with it: a cut in between leaves it
// blank, which the firmware-start and second-run judgements weigh, but it
// is not a unit the update leaves alone.
TEST(UnitCuts, AnUnchangedUnitInAnErasedSectorIsNoUntouchedUnit) {
    kovcut::CampaignSetup setup;
    setup.board = sim::load_board("piix4_am29f040");
    setup.options = {"/-B"};
    // /-B keeps the Am29F040's top sector, 64 KiB, which it erases as one.
    setup.boot_block = 0x10000;
    setup.random_cuts = 0;
    setup.at_units = true;
    setup.jobs = 4;
    std::vector<uint8_t> image = kovcut::update_image(setup);
    const std::vector<uint8_t>& board = setup.board.flash_image;
    // The sixth unit of the second 64 KiB sector, outside the kept top 64 KiB.
    constexpr uint32_t same = 0x15000;
    std::copy(board.begin() + same, board.begin() + same + unit, image.begin() + same);
    ASSERT_NE(std::vector<uint8_t>(board.begin() + same + unit, board.begin() + same + 2 * unit),
              std::vector<uint8_t>(image.begin() + same + unit, image.begin() + same + 2 * unit))
        << "the sector's other units change, so the update erases it";
    setup.image = image;
    const kovcut::Campaign campaign = kovcut::run_campaign(setup);
    // One cut leaves the unit blank: it was erased with its sector.
    bool blank_once = false;
    for (const kovcut::CutResult& cut : campaign.cuts) {
        EXPECT_TRUE(cut.untouched_intact) << "cut at " << cut.cycle << ": " << cut.detail;
        if (cut.unit == same && cut.kind == kovcut::CutKind::unit_program)
            blank_once = blank_once || unit_of(flash_after_cut(setup, image, cut.cycle), same) ==
                                           std::vector<uint8_t>(unit, 0xFF);
    }
    EXPECT_TRUE(blank_once) << "no cut caught the unit erased with its sector";
    EXPECT_EQ(campaign.violations(), 0u);
}

}  // namespace
