// The reading of a profile's PCI sections, and a board's chipset installed
// into its PC.
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/board_pci_parse.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"

namespace sim {
namespace {

// A board whose PCI bus holds just the one south bridge model.
Board board_with_bridge(uint8_t device, uint16_t vendor_id, uint16_t device_id, const char* model) {
    Board board = default_board();
    board.chipset = {};
    PciFunctionProfile bridge;
    bridge.device = device;
    bridge.vendor_id = vendor_id;
    bridge.device_id = device_id;
    bridge.class_code = 0x060100;
    bridge.model = model;
    board.chipset.functions = {bridge};
    return board;
}

uint32_t address_of(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) {
    return 0x80000000u | bus << 16 | device << 11 | function << 8 | (reg & 0xFC);
}

ChipsetProfile parse(std::string_view text) {
    const toml::table root = toml::parse(text);
    ChipsetProfile profile;
    if (const toml::node* pci = root.get("pci")) parse_pci_section(*pci, profile, "test.toml");
    if (const toml::node* chipset = root.get("chipset")) {
        parse_chipset_section(*chipset, profile, "test.toml");
    }
    return profile;
}

TEST(ChipsetProfileParse, ReadsFunctionsAndRegisterFiles) {
    const ChipsetProfile p = parse(R"(
        [[pci]]
        device = 31
        vendor_id = 0x8086
        device_id = 0x24D0
        class_code = 0x060100
        header_type = 0x80
        model = "ich"
        smi_clears_bioswe = false
        registers = { "4E" = 0x02, "e3" = 0xFF }
        [[pci]]
        device = 1
        vendor_id = 0x10DE
        device_id = 0x01B2
        class_code = 0x060100
        write_enable = { register = 0x6D, mask = 0x01 }
        decode = { lower_bios = 0x02 }
        [chipset]
        pci_host = true
        [chipset.port22]
        registers = { "51" = 0x08 }
        write_protect = { index = 0x52, mask = 0x01 }
    )");
    ASSERT_EQ(p.functions.size(), 2u);
    EXPECT_EQ(p.functions[1].write_enable_register, 0x6D);
    EXPECT_EQ(p.functions[1].lower_bios_decode, 0x02);
    EXPECT_EQ(p.functions[1].extended_bios_decode, 0x01) << "unset keys keep their default";
    const PciFunctionProfile& f = p.functions[0];
    EXPECT_EQ(f.device, 31);
    EXPECT_EQ(f.function, 0);
    EXPECT_EQ(f.device_id, 0x24D0);
    EXPECT_EQ(f.model, "ich");
    EXPECT_FALSE(f.smi_clears_bioswe);
    EXPECT_EQ(f.registers, (std::map<uint8_t, uint8_t>{{0x4E, 0x02}, {0xE3, 0xFF}}));
    ASSERT_TRUE(p.port22);
    EXPECT_EQ(p.port22->registers.at(0x51), 0x08);
    EXPECT_EQ(p.port22_protect_index, 0x52);
    EXPECT_FALSE(p.super_io);
}

TEST(ChipsetProfileParse, RefusesWhatItCannotModel) {
    const char* bad[] = {
        "[[pci]]\ndevice = 32\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\nclass_code = 0\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nmodel = \"i430\"\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nregisters = { "
        "\"100\" = 1 }\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nregisters = { \"4G\" "
        "= 1 }\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nregisters = { \"40\" "
        "= 256 }\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nvendorid = 2\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\n"
        "[[pci]]\ndevice = 7\nvendor_id = 2\ndevice_id = 2\nclass_code = 0\n",
        "[[pci]]\ndevice = 7\nvendor_id = 1\ndevice_id = 1\nclass_code = 0\nmodel = \"piix4\"\n"
        "[[pci]]\ndevice = 8\nvendor_id = 2\ndevice_id = 2\nclass_code = 0\nmodel = \"ich\"\n",
        "[chipset]\nsuper_io = { regs = {} }\n",
    };
    for (const char* text : bad) EXPECT_THROW(parse(text), BoardError) << text;
}

TEST(ChipsetProfileInstall, ABoardWithoutPciHostLeavesTheConfigurationPortsUnclaimed) {
    Board board = default_board();
    board.chipset = {};
    board.chipset.pci_host = false;
    Pc pc(board, DosConfig{});
    pc.io_write(0x0CF8, 0x80000000u, 4);
    EXPECT_EQ(pc.io_read(0x0CF8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(pc.io_read(0x0CFC, 4), 0xFFFFFFFFu);
    EXPECT_EQ(pc.chipset().rom_gate, nullptr);

    board.chipset.functions.push_back(PciFunctionProfile{});
    EXPECT_THROW(Pc(board, DosConfig{}), BoardError);
}

// The trace notes each change of the ROM write state once, not every
// configuration write.
TEST(ChipsetProfileInstall, TraceNotesEachChangeOfTheRomWriteState) {
    Board board = board_with_bridge(7, 0x8086, 0x7110, "piix4");
    Pc pc(board, DosConfig{});
    std::ostringstream out;
    pc.trace().set_sink(&out);
    pc.io_write(0x0CF8, address_of(0, 7, 0, 0x4E), 4);
    // XBCS: both BIOS windows and the write enable, written twice, then the
    // write enable cleared.
    for (const uint8_t xbcs : {0xC7, 0xC7, 0xC3, 0xC3}) pc.io_write(0x0CFE, xbcs, 1);
    std::vector<std::string> notes;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        if (const size_t at = line.find("-- "); at != std::string::npos) {
            notes.push_back(line.substr(at + 3));
        }
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"ROM writes enabled", "ROM writes disabled"}))
        << out.str();
    EXPECT_FALSE(pc.end_state().rom_writes_enabled);
}

// The VT8237 sends ROM cycles to LPC while Rx59 bit 7 is clear and to the
// ISA side while it is set; a configuration write that flips the bit moves
// the next ROM cycle to the other bus.
TEST(ChipsetProfileInstall, Vt8237RomCyclesFollowRx59) {
    Board board = board_with_bridge(17, 0x1106, 0x3227, "via_8233");
    board.chipset.functions[0].registers = {{0x59, 0x00}};
    board.timings.rom_isa_ns = 900;
    board.timings.rom_lpc_ns = 550;
    board.a20_open = true;
    Pc pc(board, DosConfig{});
    pc.cpu().ds_limit = 0xFFFFFFFF;
    const auto rom_read_ns = [&pc] {
        const uint64_t before = pc.clock().now_ns();
        pc.flat_read8(0xFFFF0000u);
        return pc.clock().now_ns() - before;
    };
    const auto write_rx59 = [&pc](uint8_t value) {
        pc.io_write(0x0CF8, address_of(0, 17, 0, 0x59), 4);
        pc.io_write(0x0CFD, value, 1);
    };
    EXPECT_EQ(rom_read_ns(), 550u) << "LPC at first";
    write_rx59(0x80);
    EXPECT_EQ(rom_read_ns(), 900u) << "ISA side after Rx59 bit 7 is set";
    write_rx59(0x00);
    EXPECT_EQ(rom_read_ns(), 550u) << "back on LPC";
}

}  // namespace
}  // namespace sim
