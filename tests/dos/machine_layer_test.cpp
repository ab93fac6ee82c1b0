// The real-PC machine layer on DOSBox's machine: MACHCHK.COM exercises every
// kind of access (ports, DOS calls, far and physical memory after the limit
// load, the service register image, the memory routines) and reports each.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dosbox_session.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

TEST(MachineLayer, EveryCheckPassesOnDosbox) {
    DosboxSession dosbox{DOSBOX_PROGRAM, fs::path(DOS_RUNS_DIR) / "machine_layer",
                         std::chrono::seconds(60)};
    dosbox.prepare();
    fs::copy_file(MACHCHK_COM_FILE, dosbox.drive() / "MACHCHK.COM");
    std::string failure;
    // IF ERRORLEVEL n holds for return codes of n and above.
    ASSERT_TRUE(
        dosbox.run({"MACHCHK ABC>CHECK.TXT", "IF ERRORLEVEL 90 ECHO RETURN CODE 90>>CHECK.TXT",
                    "IF ERRORLEVEL 91 ECHO RETURN CODE ABOVE 90>>CHECK.TXT"},
                   failure))
        << failure;

    std::ifstream in(dosbox.drive() / "CHECK.TXT", std::ios::binary);
    const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
    EXPECT_NE(report.find("PASS start-up: segments"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nDONE\r\n"), std::string::npos) << "did not run to the end:\n"
                                                              << report;
    EXPECT_NE(report.find("RETURN CODE 90"), std::string::npos) << report;
    EXPECT_EQ(report.find("ABOVE"), std::string::npos) << report;
}

}  // namespace
}  // namespace dostest
