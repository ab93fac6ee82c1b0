// The results of a call to the firmware's flash service, in either calling
// mode.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/service/service_call.h"
#include "kovrom/service/service_link.h"
#include "sim/firmware/service_faults.h"
#include "sim/firmware/service_profile.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

// Get info in area mode reports success whatever the service did, with the
// sizes taken from offsets 1 and 5 of the area; other functions report the
// status byte. In register mode the status is AX.
TEST(ServiceDiscovery, CallResultsInBothModes) {
    for (const char* mode : {"register", "area"}) {
        sim::Board board = sim::default_board();
        sim::override_service_mode(board.service, mode);
        board.service.boot_block_size = 0x2000;
        board.service.nvram_size = 0x3000;
        EXPECT_TRUE(sim::parse_service_fault("service-info", board.service.faults));
        EXPECT_TRUE(sim::parse_service_fault("service-status@3:1", board.service.faults));
        BoundMachine machine({}, board);
        kovrom::FlashServiceLink link;
        ASSERT_TRUE(kovrom::discover_flash_service('A', &link)) << mode;
        const bool area = std::string(mode) == "area";

        const auto info = kovrom::service_call(link, kovrom::service_get_info, 0x1111, 0x2222, 0);
        // In parameter-area mode the area has no status for get info: the
        // size fields left as they were stored tell the failure.
        EXPECT_NE(info.status, 0) << mode;
        if (area) {
            EXPECT_EQ(info.ebx, 0x1111u) << "offset 1 still holds ESI";
            EXPECT_EQ(info.ecx, 0x2222u) << "offset 5 still holds EDI";
        }
        EXPECT_NE(
            kovrom::service_call(link, kovrom::service_read, kovrom::window_esi(), 0x1000, 0x1000)
                .status,
            0)
            << mode;
        EXPECT_EQ(
            kovrom::service_call(link, kovrom::service_read, kovrom::window_esi(), 0x1000, 0x1000)
                .status,
            0)
            << mode;
    }
}
}  // namespace
}  // namespace kovrom_test
