// The firmware's flash service model: which port writes it answers, what it
// leaves in the registers or the parameter area, what it does to the flash
// and to the caller's window, its buffer check and its faults.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sim/board_parse.h"
#include "sim/faults.h"
#include "sim/firmware/flash_service.h"
#include "support/model_pc.h"

namespace {

using sim::ServiceRegisters;
using sim_test::make_pc;

constexpr uint32_t reversed_rup = 0x24525550;
constexpr uint16_t port = 0xB2;
constexpr uint32_t window_esi = 0x3000;  // in the program's segment

sim::Board service_board(sim::ServiceMode mode, const std::vector<std::string>& faults = {}) {
    sim::Board board = sim::default_board();
    sim::override_service_mode(board.service,
                               mode == sim::ServiceMode::parameter_area ? "area" : "register");
    board.service.port = port;
    board.service.boot_block_size = 0x8000;
    board.service.nvram_size = 0x6000;
    board.service.part_name = "PART X";
    for (const std::string& kind : faults)
        EXPECT_TRUE(sim::parse_service_fault(kind, board.service.faults));
    return board;
}

uint32_t window_at(const sim::Pc& pc) {
    return uint32_t{pc.program_segment()} * 16 + window_esi;
}

ServiceRegisters register_call(uint8_t function, uint32_t edi, uint32_t ecx) {
    return ServiceRegisters{
        0xABCD0088u | (uint32_t{function} << 8), reversed_rup, ecx, port, window_esi, edi};
}

// Calls in register mode; returns AX.
uint16_t call(sim::Pc& pc, uint8_t function, uint32_t edi, uint32_t ecx) {
    ServiceRegisters r = register_call(function, edi, ecx);
    pc.service_port_write(r);
    return static_cast<uint16_t>(r.eax);
}

TEST(FlashService, RegisterImageNeedsTheSignatureAndKeepsEveryOtherRegister) {
    auto pc = make_pc(service_board(sim::ServiceMode::register_image));
    ServiceRegisters wrong = register_call(0, 0, 0);
    wrong.ebx = 0x50555224;  // "$RUP" in memory order, not reversed
    const ServiceRegisters before = wrong;
    pc->service_port_write(wrong);
    EXPECT_EQ(wrong.eax, before.eax);
    EXPECT_EQ(wrong.ebx, before.ebx);
    EXPECT_TRUE(pc->end_state().service_calls.empty()) << "nothing happens without the signature";

    ServiceRegisters info = register_call(0, 0x11223344, 0x55667788);
    pc->service_port_write(info);
    EXPECT_EQ(info.eax, 0xABCD0000u) << "AX = status 0, the upper half as it was";
    EXPECT_EQ(info.ebx, 0x8000u);
    EXPECT_EQ(info.ecx, 0x6000u);
    EXPECT_EQ(info.edx, port);
    EXPECT_EQ(info.esi, window_esi);
    EXPECT_EQ(info.edi, 0x11223344u);
    std::string name;
    for (uint32_t i = 0; i < 7; ++i) name += static_cast<char>(pc->peek(window_at(*pc) + i));
    EXPECT_EQ(name, std::string("PART X\0", 7));

    ServiceRegisters read = register_call(3, 0x1000, 0x1000);
    pc->service_port_write(read);
    EXPECT_EQ(read.ebx, reversed_rup) << "only get info returns sizes";
    EXPECT_EQ(read.ecx, 0x1000u);
}

TEST(FlashService, ParameterAreaIsOpenedOnceAndCarriesArgumentsAndResults) {
    for (bool byte_writes : {false, true}) {
        auto pc = make_pc(service_board(sim::ServiceMode::parameter_area));
        const uint16_t area = sim::default_hts_offset + 4;
        auto store = [&](uint16_t offset, uint32_t value, unsigned bytes) {
            for (unsigned i = 0; i < bytes; ++i)
                pc->far_write8(0xF000, static_cast<uint16_t>(area + offset + i),
                               static_cast<uint8_t>(value >> (8 * i)));
        };
        auto area_dword = [&](uint16_t offset) {
            uint32_t v = 0;
            for (unsigned i = 0; i < 4; ++i)
                v |= uint32_t{pc->far_read8(0xF000, static_cast<uint16_t>(area + offset + i))}
                     << (8 * i);
            return v;
        };
        store(0, 0, 1);  // get info
        store(1, window_esi, 4);
        store(5, 0, 4);
        store(9, 0, 4);
        ServiceRegisters r{0x0088, area, 0x77, port, 0x99, 0xAA};
        const ServiceRegisters before = r;
        pc->service_port_write(r);
        EXPECT_TRUE(pc->end_state().service_calls.empty()) << "the area is not open yet";

        if (byte_writes) {
            pc->io_write(port, 0x8B, 1);
            pc->io_write(port + 1, 0x00, 1);
        } else {
            pc->io_write(port, 0x008B, 2);
        }
        pc->service_port_write(r);
        EXPECT_EQ(pc->far_read8(0xF000, area), 0) << "status";
        EXPECT_EQ(area_dword(1), 0x8000u) << "boot block size at offset 1";
        EXPECT_EQ(area_dword(5), 0x6000u) << "NVRAM size at offset 5";
        EXPECT_EQ(r.eax, before.eax);
        EXPECT_EQ(r.ebx, before.ebx);
        EXPECT_EQ(r.ecx, before.ecx);
        EXPECT_EQ(r.esi, before.esi);
        EXPECT_EQ(r.edi, before.edi);
        EXPECT_EQ(pc->peek(window_at(*pc)), 'P') << "the name went to DS:ESI from the area";

        store(0, 1, 1);  // erase past the part's bottom
        store(5, pc->flash_contents().size() + 0x1000, 4);
        store(9, 0x1000, 4);
        r.eax = 0x0188;
        pc->service_port_write(r);
        EXPECT_NE(pc->far_read8(0xF000, area), 0);

        const auto& calls = pc->end_state().service_calls;
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].command, 0x008B);
        EXPECT_EQ(calls[1].command, 0x0088);
        EXPECT_EQ(calls[2].edi, pc->flash_contents().size() + 0x1000);
        EXPECT_NE(calls[2].status, 0);

        // The rest of the shadow stays write-protected.
        const uint8_t kept = pc->far_read8(0xF000, static_cast<uint16_t>(area + 13));
        pc->far_write8(0xF000, static_cast<uint16_t>(area + 13), static_cast<uint8_t>(~kept));
        EXPECT_EQ(pc->far_read8(0xF000, static_cast<uint16_t>(area + 13)), kept);
    }
}

TEST(FlashService, ErasesWritesAndReadsTopDistanceRangesOfThePart) {
    auto pc = make_pc(service_board(sim::ServiceMode::register_image));
    std::vector<uint8_t>& flash = pc->flash_contents();
    const uint32_t size = static_cast<uint32_t>(flash.size());
    const std::vector<uint8_t> original = flash;
    const uint32_t w = window_at(*pc);

    ASSERT_EQ(call(*pc, 1, 0x3000, 0x2000), 0);
    for (uint32_t i = 0; i < size; ++i) {
        const bool erased = i >= size - 0x3000 && i < size - 0x1000;
        ASSERT_EQ(flash[i], erased ? 0xFF : original[i]) << std::hex << i;
    }

    // Programming clears bits only: 0F over an erased unit, then F3 on top.
    for (uint32_t i = 0; i < 0x1000; ++i) pc->poke(w + i, 0x0F);
    ASSERT_EQ(call(*pc, 2, 0x3000, 0x1000), 0);
    for (uint32_t i = 0; i < 0x1000; ++i) pc->poke(w + i, 0xF3);
    ASSERT_EQ(call(*pc, 2, 0x3000, 0x1000), 0);
    EXPECT_EQ(flash[size - 0x3000], 0x03);
    EXPECT_EQ(flash[size - 0x2000], 0xFF) << "the next unit is not written";

    ASSERT_EQ(call(*pc, 3, size, 0x2000), 0);
    for (uint32_t i = 0; i < 0x2000; ++i) ASSERT_EQ(pc->peek(w + i), flash[i]) << i;

    const struct {
        const char* what;
        uint8_t function;
        uint32_t edi, ecx;
    } refused[] = {
        {"erase below the part", 1, size + 0x1000, 0x1000},
        {"erase running past the top", 1, 0x1000, 0x2000},
        {"erase off a 4 KiB unit", 1, 0x1800, 0x1000},
        {"erase of nothing", 1, 0x1000, 0},
        {"write below the part", 2, size + 0x1000, 0x1000},
        {"read below the part", 3, size + 0x2000, 0x2000},
        {"read longer than 8 KiB", 3, 0x4000, 0x4000},
        {"unknown function", 5, 0x1000, 0x1000},
    };
    for (const auto& c : refused) {
        const std::vector<uint8_t> before = flash;
        EXPECT_NE(call(*pc, c.function, c.edi, c.ecx), 0) << c.what;
        EXPECT_EQ(flash, before) << c.what;
    }
    ServiceRegisters past_segment = register_call(3, 0x2000, 0x2000);
    past_segment.esi = 0xF000;
    pc->service_port_write(past_segment);
    EXPECT_NE(past_segment.eax & 0xFFFF, 0u) << "a window must stay inside DS";
}

// A bit that cannot be programmed to 0, and a service that does not look:
// the write reports success, the byte keeps the bit at 1, its neighbours are
// written as asked. An address outside the part is refused.
TEST(FlashService, StuckBitStaysOneUnderASuccessfulWrite) {
    auto pc =
        make_pc(service_board(sim::ServiceMode::register_image, {"service-stuck-bit@FFFFE010:3"}));
    std::vector<uint8_t>& flash = pc->flash_contents();
    const uint32_t size = static_cast<uint32_t>(flash.size());
    const uint32_t w = window_at(*pc);
    ASSERT_EQ(call(*pc, 1, 0x2000, 0x1000), 0);
    for (uint32_t i = 0; i < 0x1000; ++i) pc->poke(w + i, 0x00);
    EXPECT_EQ(call(*pc, 2, 0x2000, 0x1000), 0);
    EXPECT_EQ(flash[size - 0x2000 + 0x10], 0x08);
    EXPECT_EQ(flash[size - 0x2000 + 0x0F], 0x00);
    EXPECT_EQ(flash[size - 0x2000 + 0x11], 0x00);

    EXPECT_THROW(
        make_pc(service_board(sim::ServiceMode::register_image, {"service-stuck-bit@FFF00000"})),
        sim::BoardError);
}

TEST(FlashService, BufferCheckLooksForThePatternWhereTheCallerPutIt) {
    sim::Board board = service_board(sim::ServiceMode::register_image, {"check-buffer@0x20"});
    board.service.check_bytes = 0x100;
    board.service.check_alignment = 4;
    auto pc = make_pc(board);
    const uint32_t base = uint32_t{pc->program_segment()} * 16;
    auto check = [&](uint32_t si, uint16_t pattern) {
        ServiceRegisters r = register_call(4, pattern, 0);
        r.esi = si;
        pc->service_port_write(r);
        return static_cast<uint16_t>(r.eax) == 0;
    };
    for (uint32_t i = 0; i < 0x400; ++i) pc->poke(base + 0x1000 + i, 0x55);
    pc->poke(base + 0x1000 + 0x2FF, 0x00);

    EXPECT_FALSE(check(0x1000, 0x5555)) << "the first candidate offered counts as 0: below 20h";
    EXPECT_FALSE(check(0x101F, 0x5555)) << "candidate 1Fh: below 20h";
    EXPECT_TRUE(check(0x1020, 0x5555));
    EXPECT_FALSE(check(0x1022, 0x5555)) << "not on a 4-byte boundary";
    EXPECT_FALSE(check(0x1020, 0xAAAA)) << "another pattern";
    EXPECT_FALSE(check(0x1200, 0x5555)) << "the byte at 12FFh breaks the pattern";
    EXPECT_TRUE(check(0x1300, 0x5555)) << "the last 100h bytes of the fill";
    EXPECT_FALSE(check(0x1304, 0x5555)) << "runs past the fill";

    // A longer window of an odd length, the pattern's low byte first: every
    // byte of it counts, the first as much as the last.
    board.service.check_bytes = 0x301;
    board.service.faults = {};
    auto longer = make_pc(board);
    const uint32_t at = uint32_t{longer->program_segment()} * 16 + 0x2000;
    for (uint32_t i = 0; i < 0x301; ++i) longer->poke(at + i, i % 2 ? 0x12 : 0x34);
    auto check_longer = [&](uint16_t pattern) {
        ServiceRegisters r = register_call(4, pattern, 0);
        r.esi = 0x2000;
        longer->service_port_write(r);
        return static_cast<uint16_t>(r.eax) == 0;
    };
    EXPECT_TRUE(check_longer(0x1234));
    EXPECT_FALSE(check_longer(0x3412)) << "the bytes the other way round";
    for (uint32_t wrong : {0x000u, 0x011u, 0x1FFu, 0x300u}) {
        longer->poke(at + wrong, 0x00);
        EXPECT_FALSE(check_longer(0x1234)) << "a wrong byte at " << wrong;
        longer->poke(at + wrong, wrong % 2 ? 0x12 : 0x34);
    }
    EXPECT_TRUE(check_longer(0x1234));
}

TEST(FlashService, FaultsHitTheirOwnCallOnly) {
    auto pc = make_pc(service_board(sim::ServiceMode::register_image,
                                    {"service-status@3:2", "service-stale-read@4"}));
    const uint32_t w = window_at(*pc);
    std::vector<uint16_t> statuses;
    for (int i = 0; i < 5; ++i) {
        pc->poke(w, 0xEE);
        statuses.push_back(call(*pc, 3, 0x1000, 0x1000));
        if (i == 1 || i == 3) {
            EXPECT_EQ(pc->peek(w), 0xEE) << "a failed read leaves the window";
        }
    }
    EXPECT_EQ(statuses, (std::vector<uint16_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(call(*pc, 1, 0x1000, 0x1000), 0) << "the second call of another function";

    auto info = make_pc(service_board(sim::ServiceMode::register_image, {"service-info"}));
    ServiceRegisters r = register_call(0, 0, 0);
    info->service_port_write(r);
    EXPECT_NE(r.eax & 0xFFFF, 0u);
    EXPECT_EQ(r.ebx, reversed_rup) << "no sizes from a failed get info";
}

// The same kinds in the run's fault list (--fault, or a profile's [faults])
// reach the service beside those of its own section.
TEST(ServiceFaults, RunFaultListReachesTheService) {
    sim::Board board = service_board(sim::ServiceMode::register_image, {"service-status@3:2"});
    board.faults = {"service-status@3:1"};
    auto pc = make_pc(board);
    EXPECT_NE(call(*pc, 3, 0x1000, 0x1000), 0);
    EXPECT_NE(call(*pc, 3, 0x1000, 0x1000), 0);
    EXPECT_EQ(call(*pc, 3, 0x1000, 0x1000), 0);
    EXPECT_THROW(sim::parse_faults({"service-status@3"}), sim::FaultError);
    EXPECT_TRUE(sim::parse_faults({"alloc"}).service.alloc);
}

TEST(ServiceFaults, KindsParseIntoTheirFaultsAndMalformedOnesAreRefused) {
    sim::ServiceFaults f;
    EXPECT_TRUE(sim::parse_service_fault("service-status@2:3", f));
    EXPECT_TRUE(sim::parse_service_fault("service-status@0x3:0x10", f));
    EXPECT_TRUE(sim::parse_service_fault("service-info", f));
    EXPECT_TRUE(sim::parse_service_fault("check-buffer@0x100", f));
    EXPECT_TRUE(sim::parse_service_fault("check-buffer-aaaa@4094", f));
    EXPECT_TRUE(sim::parse_service_fault("service-stale-read@7", f));
    EXPECT_TRUE(sim::parse_service_fault("alloc", f));
    EXPECT_TRUE(sim::parse_service_fault("service-stuck-bit@FFFFE010:3", f));
    EXPECT_EQ(f.stuck_bit_address, 0xFFFFE010u);
    EXPECT_EQ(f.stuck_bit, 3);
    EXPECT_TRUE(sim::parse_service_fault("service-stuck-bit@0xFFFC0000", f));
    EXPECT_EQ(f.stuck_bit_address, 0xFFFC0000u);
    EXPECT_EQ(f.stuck_bit, 0);
    EXPECT_EQ(f.failing_calls, (std::vector<sim::ServiceFaults::NthCall>{{2, 3}, {3, 16}}));
    EXPECT_TRUE(f.info_fails);
    EXPECT_EQ(f.check_buffer_from, 0x100u);
    EXPECT_EQ(f.check_buffer_aaaa_from, 4094u);
    EXPECT_EQ(f.stale_read_at, 7u);
    EXPECT_TRUE(f.alloc);

    EXPECT_FALSE(sim::parse_service_fault("erase-stuck", f)) << "not a service fault";
    for (const char* bad :
         {"service-status@2", "service-status@2:0", "service-status@256:1", "check-buffer@",
          "check-buffer@12x", "service-stale-read@0", "check-buffer@0x10000", "service-stuck-bit@",
          "service-stuck-bit@FFFFE010:8", "service-stuck-bit@1FFFFFFFF"})
        EXPECT_THROW(sim::parse_service_fault(bad, f), std::invalid_argument) << bad;
}

TEST(ServiceProfile, SectionFillsTheServiceAndRefusesWhatNoServiceHas) {
    const sim::Board board = sim::parse_board(R"(
[service]
mode = "area"
port = 0x1234
signatures = { "$RUP" = 0xE000, "$HTS" = 0xFFF0 }
boot_block_size = 0x2000
nvram_size = 0x1000
part_name = "NAME"
check_bytes = 0x10
check_alignment = 16
faults = ["service-info"]
)",
                                              ".", "test");
    const sim::ServiceProfile& s = board.service;
    EXPECT_EQ(s.mode, sim::ServiceMode::parameter_area);
    EXPECT_EQ(s.port, 0x1234);
    EXPECT_EQ(s.rup_offset, 0xE000);
    EXPECT_FALSE(s.c7s_offset.has_value());
    EXPECT_EQ(s.hts_offset, 0xFFF0);
    EXPECT_EQ(s.boot_block_size, 0x2000u);
    EXPECT_EQ(s.part_name, "NAME");
    EXPECT_EQ(s.check_alignment, 16u);
    EXPECT_TRUE(s.faults.info_fails);

    for (const char* bad :
         {"[service]\nmode = \"smm\"\n", "[service]\ncheck_alignment = 0\n",
          "[service]\nfaults = [\"erase-stuck\"]\n", "[service]\nsignatures = { \"$XYZ\" = 0 }\n",
          "[service]\nsignatures = { \"$RUP\" = 0xFFFE }\n", "[service]\nspeed = 1\n"})
        EXPECT_THROW(sim::parse_board(bad, ".", "test"), sim::BoardError) << bad;
}

TEST(ServiceProfile, SignaturesStandInTheShadowWhereTheProfilePutsThem) {
    sim::Board board = service_board(sim::ServiceMode::parameter_area);
    board.service.rup_offset = 0xFFFC;
    auto pc = make_pc(board);
    std::string at_end;
    for (uint16_t i = 0; i < 4; ++i) at_end += static_cast<char>(pc->far_read8(0xF000, 0xFFFC + i));
    EXPECT_EQ(at_end, "$RUP");
    EXPECT_EQ(pc->far_read8(0xF000, 0x0000), board.flash_image[board.flash_size - 0x10000])
        << "the port word finds no room after FFFCh and does not wrap";
    std::string c7s;
    for (uint16_t i = 0; i < 4; ++i)
        c7s += static_cast<char>(pc->far_read8(0xF000, sim::default_c7s_offset + i));
    EXPECT_EQ(c7s, "$C7S");

    sim::ServiceProfile none = board.service;
    sim::override_service_mode(none, "none");
    EXPECT_EQ(none.mode, sim::ServiceMode::none);
    EXPECT_FALSE(none.rup_offset || none.c7s_offset || none.hts_offset);
    sim::ServiceProfile reg = board.service;
    sim::override_service_mode(reg, "register");
    EXPECT_EQ(reg.rup_offset, 0xFFFC) << "the board's offset is kept";
    EXPECT_FALSE(reg.c7s_offset || reg.hts_offset);
    EXPECT_THROW(sim::override_service_mode(reg, "smm"), std::invalid_argument);
}

// Signatures in place, nothing behind the port: every write goes unanswered,
// in either mode, and leaves the registers and the area as they were.
TEST(FlashService, ASilentServiceAnswersNoWrite) {
    for (const auto mode : {sim::ServiceMode::register_image, sim::ServiceMode::parameter_area}) {
        auto pc = make_pc(service_board(mode, {"service-silent"}));
        const uint16_t area = sim::default_hts_offset + 4;
        pc->io_write(port, 0x008B, 2);
        const uint8_t area_before = pc->far_read8(0xF000, area);
        ServiceRegisters r = register_call(0, 0, 0);
        if (mode == sim::ServiceMode::parameter_area) r.ebx = area;
        const ServiceRegisters before = r;
        pc->service_port_write(r);
        EXPECT_EQ(r.eax, before.eax);
        EXPECT_EQ(r.ebx, before.ebx);
        EXPECT_EQ(r.ecx, before.ecx);
        EXPECT_EQ(pc->far_read8(0xF000, area), area_before);
        EXPECT_TRUE(pc->end_state().service_calls.empty());
    }
}

}  // namespace
