// The bus trace: one line per cycle, only while it has a sink.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

TEST(BusTrace, RecordsOneLinePerCycleOnlyWhenOn) {
    auto pc = make_pc();
    std::ostringstream out;
    pc->io_write(0x80, 0x12, 1);
    EXPECT_FALSE(pc->trace().enabled());
    pc->trace().set_sink(&out);
    pc->io_write(0x80, 0x34, 1);
    pc->far_read8(0xF000, 0xFFF0);
    pc->io_read(0x300, 2);  // split into two byte cycles
    pc->trace().set_sink(nullptr);
    pc->io_write(0x80, 0x56, 1);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_NE(lines[0].find("us  io  W 0080  34"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("us  mem R 000FFFF0  EA"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("io  R 0300  FF"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("io  R 0301  FF"), std::string::npos) << lines[3];
}
}  // namespace
