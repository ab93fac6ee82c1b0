// The GTK parts' identification on a scripted part: the maker code 9Bh is
// looked for at most three times, the ID takes the last maker byte read,
// only an accepted ID is followed by a reset to read-array mode, and the GTK
// 35LV020's command cycles follow its register.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kovrom/chipset/match_chipset.h"
#include "kovrom/flash/family_routines.h"
#include "kovrom/platform/flat_memory.h"
#include "kovrom/run/run_state.h"
#include "sim/devices/flash/flash_part.h"
#include "support/bound_machine.h"

namespace {

// A 5555/2AAA part (A14-A0 decoded) that answers the maker byte of its Nth
// autoselect from a script, logs every completed command, and keeps the
// argument bytes written at offset 4.
class ScriptedGtkPart final : public sim::FlashPart {
  public:
    ScriptedGtkPart(std::vector<uint8_t> makers, uint8_t device, uint8_t gtk_register)
        : makers_(std::move(makers)), device_(device), register_(gtk_register) {}

    uint8_t read(uint32_t offset) override {
        if (!id_mode_) return offset == 4 ? register_ : 0xEE;
        if ((offset & 0x7FFF) == 0) {
            const size_t i = autoselects_ - 1;
            return i < makers_.size() ? makers_[i] : makers_.back();
        }
        if ((offset & 0x7FFF) == 1) return device_;
        return 0x00;
    }
    void write(uint32_t offset, uint8_t value) override {
        const uint32_t a = offset & 0x7FFF;
        if (cycle_ == 0 && a == 0x5555 && value == 0xAA) {
            cycle_ = 1;
        } else if (cycle_ == 1 && a == 0x2AAA && value == 0x55) {
            cycle_ = 2;
        } else if (cycle_ == 2 && a == 0x5555) {
            cycle_ = 0;
            log.push_back(value);
            if (value == 0x90) {
                id_mode_ = true;
                ++autoselects_;
            } else if (value == 0xF0) {
                id_mode_ = false;
            }
        } else {
            cycle_ = 0;
            if (a == 4) log.push_back(0x100 | value);  // an argument byte
        }
    }

    std::vector<unsigned> log;  // command codes; 100h | byte for an argument
    bool id_mode() const { return id_mode_; }

  private:
    std::vector<uint8_t> makers_;
    uint8_t device_;
    uint8_t register_;
    int cycle_ = 0;
    bool id_mode_ = false;
    size_t autoselects_ = 0;
};

// The GTK rows of the family table: the 35LV020 among the 256 KiB parts,
// the 35LV040 among the 512 KiB ones.
const kovrom::FlashFamily& gtk_row(uint16_t id) {
    for (const kovrom::FlashFamily& f : kovrom::flash_families)
        if (f.id_read == kovrom::IdRead::gtk && f.accepted->id == id) return f;
    ADD_FAILURE() << "no GTK row accepts " << id;
    return kovrom::flash_families[0];
}

constexpr uint16_t gtk35lv020 = 0x019B;
constexpr uint16_t gtk35lv040 = 0x849B;

// The GTK reads print no trace line, so none is asked for.
bool identify_gtk(uint16_t id, kovrom::FamilyState* learnt) {
    return kovrom::identify_family(gtk_row(id), learnt, nullptr);
}

// The default board's bridge opened and flat addressing in force, with the
// scripted part behind the ROM window.
ScriptedGtkPart& install(kovrom_test::BoundMachine& m, std::unique_ptr<ScriptedGtkPart> part) {
    ScriptedGtkPart& ref = *part;
    m.pc().set_flash_part(std::move(part));
    EXPECT_TRUE(kovrom::set_up_chipset());
    EXPECT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_entered);
    return ref;
}

TEST(GtkIdentify, LooksForTheMakerCodeAtMostThreeTimes) {
    const struct {
        std::vector<uint8_t> makers;  // maker byte of the 1st, 2nd, ... autoselect
        bool accepted;
        unsigned autoselects;  // the tries and the device read
    } cases[] = {
        {{0x9B}, true, 2},
        {{0x00, 0x9B}, true, 3},
        {{0x00, 0x00, 0x9B}, true, 4},
        // The third try's maker byte is the one the ID is built from.
        {{0x00, 0x00, 0x00, 0x9B}, false, 4},
        {{0x9B, 0x9B, 0x9B, 0x9B}, true, 2},
    };
    for (const auto& c : cases) {
        for (const bool lv040 : {false, true}) {
            SCOPED_TRACE(std::to_string(c.makers.size()) + (lv040 ? " 35LV040" : " 35LV020"));
            kovrom_test::BoundMachine m;
            ScriptedGtkPart& part =
                install(m, std::make_unique<ScriptedGtkPart>(c.makers, lv040 ? 0x84 : 0x01, 0xFF));
            const uint16_t id = lv040 ? gtk35lv040 : gtk35lv020;
            kovrom::FamilyState learnt;
            EXPECT_EQ(identify_gtk(id, &learnt), c.accepted);
            EXPECT_EQ(learnt.identified_id, c.accepted ? id : 0xFFFF);
            EXPECT_EQ(learnt.sector_size, c.accepted ? 0x800 : 0);
            unsigned autoselects = 0;
            for (size_t i = 0; i < part.log.size() && part.log[i] == 0x90; ++i) ++autoselects;
            EXPECT_EQ(autoselects, c.autoselects);
            if (c.accepted) {
                // An accepted part goes back to read-array mode before
                // anything reads its contents.
                ASSERT_GT(part.log.size(), autoselects);
                EXPECT_EQ(part.log[autoselects], 0xF0u);
                EXPECT_FALSE(part.id_mode());
            } else {
                // A refused read sends nothing more: the next family's read
                // finds the part as this one left it.
                EXPECT_EQ(part.log.size(), autoselects);
                EXPECT_TRUE(part.id_mode());
            }
        }
    }
}

TEST(GtkIdentify, CommandCyclesOfThe35LV020FollowItsRegister) {
    for (const uint8_t reg : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0x7F}}) {
        SCOPED_TRACE(reg);
        kovrom_test::BoundMachine m;
        ScriptedGtkPart& part =
            install(m, std::make_unique<ScriptedGtkPart>(std::vector<uint8_t>{0x9B}, 0x01, reg));
        m.record_cycles();
        kovrom::FamilyState learnt;
        ASSERT_TRUE(identify_gtk(gtk35lv020, &learnt));
        std::vector<unsigned> expected = {0x90, 0x90, 0xF0, 0xB0, 0xB8, 0x50, 0x180, 0xC0};
        if (reg != 0xFF) expected.insert(expected.end(), {0x50, 0x181, 0x51, 0x100, 0x51, 0x101});
        EXPECT_EQ(part.log, expected);
        unsigned pauses = 0;
        for (const std::string& line : m.take_cycles()) pauses += line.rfind("io  W 00E0", 0) == 0;
        // Two writes per pause after each group, then the settling writes.
        EXPECT_EQ(pauses, (reg != 0xFF ? 7u : 4u) * 2 + 0xFFFF);
    }
    // The 35LV040 needs none of this.
    kovrom_test::BoundMachine m;
    ScriptedGtkPart& part =
        install(m, std::make_unique<ScriptedGtkPart>(std::vector<uint8_t>{0x9B}, 0x84, 0x00));
    kovrom::FamilyState learnt;
    ASSERT_TRUE(identify_gtk(gtk35lv040, &learnt));
    EXPECT_EQ(part.log, (std::vector<unsigned>{0x90, 0x90, 0xF0}));
}

}  // namespace
