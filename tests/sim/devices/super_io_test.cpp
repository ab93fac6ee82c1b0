// The Super I/O's configuration mode: the entry key at 2Eh, index and data,
// and the exit.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/devices/super_io.h"

namespace sim {
namespace {

TEST(SuperIoConfiguration, EntryKeyIndexDataAndExit) {
    SuperIo sio;
    sio.preset({{0x20, 0x87}});
    EXPECT_EQ(sio.io_read(0x2F, 1), 0xFFu) << "asleep until the key";
    for (uint8_t b : {0x87, 0x01, 0x55, 0x55}) sio.io_write(0x2F, b, 1);
    EXPECT_FALSE(sio.in_configuration()) << "the key counts only at 2Eh";
    // An incomplete or disordered key leaves it asleep; a restarted one counts.
    for (uint8_t b : {0x87, 0x01, 0x55, 0x87, 0x01, 0x55}) sio.io_write(0x2E, b, 1);
    EXPECT_FALSE(sio.in_configuration());
    sio.io_write(0x2E, 0x55, 1);
    ASSERT_TRUE(sio.in_configuration());
    sio.io_write(0x2E, 0x20, 1);
    EXPECT_EQ(sio.io_read(0x2E, 1), 0x20u) << "the index reads back";
    EXPECT_EQ(sio.io_read(0x2F, 1), 0x87u);
    sio.io_write(0x2E, 0x24, 1);
    sio.io_write(0x2F, 0x04, 1);
    EXPECT_TRUE(sio.flash_write_enabled());
    sio.io_write(0x2E, 0x02, 1);
    sio.io_write(0x2F, 0x02, 1);
    EXPECT_FALSE(sio.in_configuration());
    sio.io_write(0x2E, 0x24, 1);  // asleep again: ignored
    sio.io_write(0x2F, 0x00, 1);
    EXPECT_TRUE(sio.flash_write_enabled());
}
}  // namespace
}  // namespace sim
