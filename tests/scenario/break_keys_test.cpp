// However a Ctrl-C or a Ctrl-Break falls in an update, the run either ends
// with the flash holding the image or is cancelled before anything was
// erased: never in between. The key is pressed at moments spread over the
// whole run, on both paths, and with DOS's BREAK on as well as off; every
// run also leaves the break vectors as DOS gave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direct_update_support.h"
#include "service_runs.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;
using kovrom_test::ScenarioResult;

std::vector<uint8_t> flash_before(const Scenario& s) {
    return s.flash ? *s.flash : s.board_profile->flash_image;
}

bool erased_nothing(const ScenarioResult& r) {
    return r.report.at("erase_operations") == 0 && service_runs::calls_of(r, 1).empty();
}

struct Path {
    const char* name;
    Scenario scenario;
};

std::vector<Path> paths() {
    Scenario direct = direct_update_test::update_of("SST39SF020", "default",
                                                    direct_update_test::image_for(0x40000));
    // Slower port and flash cycles: the same busy times in fewer polls.
    direct.board_profile->timings.io_ns *= 3;
    direct.board_profile->timings.rom_isa_ns *= 8;
    return {
        {"service", service_runs::update(service_runs::board_with("via686_service_register_256k"))},
        {"service with the parameter area",
         service_runs::update(service_runs::board_with("via686_service_area_512k"))},
        {"direct", direct},
    };
}

TEST(BreakKeys, AnUpdateEndsCompleteOrIsCancelledBeforeAnyErase) {
    constexpr unsigned moments = 24;
    const sim::TypedKey keys[] = {{0, 0, false, 0x03}, {0, 0, true, 0}};
    for (const Path& path : paths()) {
        const std::vector<uint8_t> before = flash_before(path.scenario);
        const std::vector<uint8_t> image =
            kovrom_test::as_bytes(path.scenario.files.at("BIOS.ROM"));
        const ScenarioResult quiet = kovrom_test::run_scenario(path.scenario);
        ASSERT_TRUE(kovrom_test::same_bytes(image, quiet.flash)) << path.name;
        unsigned complete = 0, cancelled = 0;
        for (const sim::TypedKey& pressed : keys) {
            for (bool break_on : {false, true}) {
                for (unsigned m = 0; m < moments; ++m) {
                    Scenario s = path.scenario;
                    s.break_on = break_on;
                    sim::TypedKey key = pressed;
                    key.output = quiet.console.size() * m / moments;
                    s.pressed_keys = {key};
                    SCOPED_TRACE(testing::Message()
                                 << path.name << (key.ctrl_break ? ": Ctrl-Break" : ": Ctrl-C")
                                 << " after " << key.output << " console bytes"
                                 << (break_on ? ", BREAK on" : ""));
                    const ScenarioResult r = kovrom_test::run_scenario(s);
                    EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
                    EXPECT_TRUE(r.report.at("vectors_into_program").empty());
                    if (r.console.find("Flash Complete .....") != std::string::npos) {
                        ++complete;
                        EXPECT_TRUE(kovrom_test::same_bytes(image, r.flash));
                    } else {
                        ++cancelled;
                        EXPECT_EQ(r.message, key.ctrl_break ? "the program was ended by Ctrl-Break"
                                                            : "the program was ended by Ctrl-C");
                        EXPECT_TRUE(erased_nothing(r)) << kovrom_test::escaped(r.console);
                        EXPECT_TRUE(kovrom_test::same_bytes(before, r.flash));
                    }
                }
            }
        }
        // The moments reach both sides of the first erase.
        EXPECT_GT(complete, 0u) << path.name;
        EXPECT_GT(cancelled, 0u) << path.name;
    }
}

}  // namespace
