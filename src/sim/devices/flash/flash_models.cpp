#include "sim/devices/flash/flash_model.h"

#include "sim/devices/flash/datasheet_times.h"

namespace sim {

namespace {

constexpr uint32_t K = 1024;

// Erase layouts, low address first.
constexpr EraseRegion t_boot_256[] = {{64 * K, 3}, {32 * K, 1}, {8 * K, 2}, {16 * K, 1}, {0, 0}};
constexpr EraseRegion w_boot_256[] = {{128 * K, 1}, {96 * K, 1}, {8 * K, 2}, {16 * K, 1}, {0, 0}};
constexpr EraseRegion t_boot_512[] = {{64 * K, 7}, {32 * K, 1}, {8 * K, 2}, {16 * K, 1}, {0, 0}};
constexpr EraseRegion uniform_4k_256[] = {{4 * K, 64}, {0, 0}};
constexpr EraseRegion uniform_4k_512[] = {{4 * K, 128}, {0, 0}};
constexpr EraseRegion uniform_16k_256[] = {{16 * K, 16}, {0, 0}};
constexpr EraseRegion uniform_64k_512[] = {{64 * K, 8}, {0, 0}};
constexpr EraseRegion uniform_64k_1m[] = {{64 * K, 16}, {0, 0}};
constexpr EraseRegion uniform_2k_256[] = {{2 * K, 128}, {0, 0}};
constexpr EraseRegion uniform_2k_512[] = {{2 * K, 256}, {0, 0}};
constexpr EraseRegion sectors_512b[] = {{512, 512}, {0, 0}};
constexpr EraseRegion sectors_1k[] = {{1 * K, 512}, {0, 0}};
constexpr EraseRegion sectors_256b[] = {{256, 2048}, {0, 0}};
constexpr EraseRegion pages_128b[] = {{128, 2048}, {0, 0}};

// Typical busy times, from the table of datasheet times.
constexpr BusyTimes sst39_times = datasheet::sst39.busy;
constexpr BusyTimes sst28_times = datasheet::sst28.busy;
constexpr BusyTimes pm49_times = datasheet::pm49.busy;
constexpr BusyTimes winbond_times = datasheet::winbond.busy;
constexpr BusyTimes winbond_v002_times = datasheet::w49v002.busy;
constexpr BusyTimes amd_5v_times = datasheet::amd_5v.busy;
constexpr BusyTimes fwh_times = datasheet::fwh.busy;
constexpr BusyTimes st_lpc_times = datasheet::st_lpc.busy;
constexpr BusyTimes page_write_times = datasheet::page_write.busy;

constexpr uint16_t full_mask = 0x7FFF;  // 5555/2AAA on A14-A0
constexpr uint16_t a10_mask = 0x07FF;   // 555/2AA on A10-A0
constexpr uint16_t a11_mask = 0x0FFF;   // 555/AAA or AAA/555 on A11-A0

using C = CommandSet;
using R = ResetKind;
using L = IdLayout;
using F = FailedProgram;

// clang-format off
#define JEDEC_FULL(mfr, dev, kib) mfr, dev, (kib) * K, C::jedec, 0x5555, 0x2AAA, full_mask
#define JEDEC_2AA(mfr, dev, kib) mfr, dev, (kib) * K, C::jedec, 0x555, 0x2AA, a10_mask
#define JEDEC_AAA(mfr, dev, kib) mfr, dev, (kib) * K, C::jedec, 0x555, 0xAAA, a11_mask
// clang-format on

}  // namespace

// Columns: name; mfr, dev, size, command set, unlock offsets, decode mask;
// reset; ID layout; offset 3; sectors; blocks; chip erase; lock step,
// register select bit, power-up lock; boot status offset; GTK cycles;
// busy times; description; how a failed byte program ends (JEDEC parts).
//
// The failed program is from the datasheets for the AMD-type parts (Am29F,
// MX29F, HY29F, A29, EN29F, M29F, MBM29F: DQ5 then toggling until reset)
// and for the SST 39SF/VF/LF and 49LF parts and the W49F002U (a fixed
// program time, then the byte as it took). Rows that say "failed program:
// no source" are a choice; a profile's `failed_program` changes it.
constexpr FlashModel flash_models[] = {
    {"AM29F002T", JEDEC_2AA(0x01, 0xB0, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "AMD Am29F002T, 5 V, top boot block", F::dq5_until_reset},
    // No datasheet for this ID: modelled as the Am29F002T.
    {"AM29F002BXT", JEDEC_2AA(0x01, 0xDC, 256), R::either, L::plain, 0x00, t_boot_256, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "29F002BXT (no source: as Am29F002T)",
     F::dq5_until_reset},
    {"M29F002T", JEDEC_AAA(0x20, 0xB0, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "ST M29F002T, 555/AAA addressing", F::dq5_until_reset},
    {"SST39SF020", JEDEC_FULL(0xBF, 0xB6, 256), R::either, L::plain, 0x00, uniform_4k_256, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "SST39SF020A, 4 KiB sectors", F::reads_back_wrong},
    {"SST39VF020", JEDEC_FULL(0xBF, 0xD6, 256), R::either, L::plain, 0x00, uniform_4k_256, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "SST39VF020, 4 KiB sectors", F::reads_back_wrong},
    // No datasheet for this ID: a 256 KiB part of the SST39 kind.
    {"SST39LF020", JEDEC_FULL(0xBF, 0x76, 256), R::either, L::plain, 0x00, uniform_4k_256, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "SST 256 KiB, ID BF/76 (no source)",
     F::reads_back_wrong},
    {"SST39SF040", JEDEC_FULL(0xBF, 0xB7, 512), R::either, L::plain, 0x00, uniform_4k_512, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "SST39SF040, 4 KiB sectors", F::reads_back_wrong},
    {"SST39VF040", JEDEC_FULL(0xBF, 0xD7, 512), R::either, L::plain, 0x00, uniform_4k_512, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "SST39VF040, 4 KiB sectors", F::reads_back_wrong},
    {"SST49LF020", JEDEC_FULL(0xBF, 0x61, 256), R::either, L::plain, 0x00, uniform_4k_256,
     uniform_16k_256, true, 0, 22, 0, 0, false, sst39_times,
     "SST49LF020 LPC, 4 KiB sectors, 16 KiB blocks, no lock registers", F::reads_back_wrong},
    // Power-up lock value: no source; write-locked as its 512 KiB sibling
    // (a profile can change it). No chip erase in FWH mode.
    {"SST49LF002A", JEDEC_FULL(0xBF, 0x57, 256), R::either, L::plain, 0x00, uniform_4k_256,
     uniform_16k_256, false, 16 * K, 22, 0x01, 0, false, sst39_times,
     "SST49LF002A FWH, one lock register per 16 KiB block", F::reads_back_wrong},
    {"SST49LF004A", JEDEC_FULL(0xBF, 0x60, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, false, 64 * K, 22, 0x01, 0, false, sst39_times,
     "SST49LF004A/B FWH, lock register per 64 KiB block", F::reads_back_wrong},
    // No datasheet for this ID: modelled as the SST49LF004A.
    {"SST49LF004", JEDEC_FULL(0xBF, 0x58, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, false, 64 * K, 22, 0x01, 0, false, sst39_times,
     "SST49LF004 (no source: as SST49LF004A)", F::reads_back_wrong},
    {"SST49LF040", JEDEC_FULL(0xBF, 0x51, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, true, 0, 22, 0, 0, false, sst39_times, "SST49LF040 LPC, no lock registers",
     F::reads_back_wrong},
    {"SST49LF040B", JEDEC_FULL(0xBF, 0x50, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, false, 64 * K, 22, 0x01, 0, false, sst39_times,
     "SST49LF040B LPC, lock register per 64 KiB block", F::reads_back_wrong},
    // No datasheet for this ID: a 512 KiB LPC part of the SST49 kind.
    {"SST49LF080-53", JEDEC_FULL(0xBF, 0x53, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, true, 0, 22, 0, 0, false, sst39_times, "SST 512 KiB, ID BF/53 (no source)",
     F::reads_back_wrong},
    {"SST28SF040A",
     0xBF,
     0x04,
     512 * K,
     C::sst28,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     sectors_256b,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     sst28_times,
     "SST28SF040A, 256 B sectors, software data protection"},
    // Failed program: no source; DQ7 and DQ6 only, timed, as the SST kind.
    {"AT49F002T", JEDEC_FULL(0x1F, 0x08, 256), R::either, L::plain, 0x00, w_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "Atmel AT49F002(N)T", F::reads_back_wrong},
    {"MX29F002T", JEDEC_2AA(0xC2, 0xB0, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "MXIC MX29F002T", F::dq5_until_reset},
    {"MX29F022T", JEDEC_2AA(0xC2, 0x36, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "MXIC MX29F022T", F::dq5_until_reset},
    // A11 is decoded for commands, and offset 3 reads the 7F continuation.
    {"A29002T",
     0x37,
     0x8C,
     256 * K,
     C::jedec,
     0x555,
     0x2AA,
     a11_mask,
     R::either,
     L::plain,
     0x7F,
     t_boot_256,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     amd_5v_times,
     "AMIC A29002T",
     F::dq5_until_reset},
    {"A29040B", JEDEC_2AA(0x37, 0x86, 512), R::short_only, L::plain, 0x00, uniform_64k_512, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "AMIC A29040B", F::dq5_until_reset},
    // Failed program: no source; timed, as the SST kind (a choice for PMC's parts).
    {"PM29F002T", JEDEC_2AA(0x9D, 0x1D, 256), R::either, L::plain, 0x00, w_boot_256, nullptr, true,
     0, 22, 0, 0, false, pm49_times, "PMC Pm29F002T", F::reads_back_wrong},
    // No datasheet for this ID: a 256 KiB PMC part with the Pm29F002T layout
    // and failed program.
    {"PM29F002B-5D", JEDEC_FULL(0x9D, 0x5D, 256), R::either, L::plain, 0x00, w_boot_256, nullptr,
     true, 0, 22, 0, 0, false, pm49_times, "PMC 256 KiB, ID 9D/5D (no source)",
     F::reads_back_wrong},
    // Failed program: no source; timed, as the SST49LF004A it is built like.
    {"PM49FL004", JEDEC_FULL(0x9D, 0x6E, 512), R::either, L::plain, 0x00, uniform_4k_512,
     uniform_64k_512, true, 64 * K, 22, 0x01, 0, false, pm49_times,
     "PMC Pm49FL004 FWH, lock register per 64 KiB block", F::reads_back_wrong},
    // Failed program: no source; DQ5, as the AMD-type parts it is built like.
    {"F49B002UA", JEDEC_FULL(0x8C, 0x00, 256), R::either, L::plain, 0x00, w_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "ESMT F49B002UA", F::dq5_until_reset},
    {"HY29F002T", JEDEC_FULL(0xAD, 0xB0, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, amd_5v_times, "Hyundai HY29F002T", F::dq5_until_reset},
    {"HY29F040A", JEDEC_2AA(0xAD, 0xA4, 512), R::either, L::plain, 0x00, uniform_64k_512, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "Hyundai HY29F040A", F::dq5_until_reset},
    // Failed program: no source; DQ5, as the AMD-type 29F040 parts.
    {"BM29F040", JEDEC_FULL(0xAD, 0x40, 512), R::either, L::plain, 0x00, uniform_64k_512, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "Bright BM29F040", F::dq5_until_reset},
    {"AM29F040", JEDEC_FULL(0x01, 0xA4, 512), R::either, L::plain, 0x00, uniform_64k_512, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "AMD Am29F040, 5555/2AAA", F::dq5_until_reset},
    {"AM29F040B", JEDEC_2AA(0x01, 0xA4, 512), R::short_only, L::plain, 0x00, uniform_64k_512,
     nullptr, true, 0, 22, 0, 0, false, amd_5v_times, "AMD Am29F040B, 555/2AA", F::dq5_until_reset},
    {"MX29F040", JEDEC_2AA(0xC2, 0xA4, 512), R::short_only, L::plain, 0x00, uniform_64k_512,
     nullptr, true, 0, 22, 0, 0, false, amd_5v_times, "MXIC MX29F040", F::dq5_until_reset},
    {"MBM29F040C",
     0x04,
     0xA4,
     512 * K,
     C::jedec,
     0xAAA,
     0x555,
     a11_mask,
     R::either,
     L::plain,
     0x00,
     uniform_64k_512,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     amd_5v_times,
     "Fujitsu MBM29F040C, AAA/555 addressing",
     F::dq5_until_reset},
    // x16 part strapped for byte mode: the device code sits at byte address 2.
    {"MBM29F400TC",
     0x04,
     0xD2,
     512 * K,
     C::jedec,
     0xAAA,
     0x555,
     a11_mask,
     R::either,
     L::x16_byte,
     0x00,
     t_boot_512,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     amd_5v_times,
     "x16 part in byte mode, ID 04/D2 (no source for the ID)",
     F::dq5_until_reset},
    {"EN29F002T", JEDEC_AAA(0x1C, 0x92, 256), R::either, L::eon, 0x00, t_boot_256, nullptr, true, 0,
     22, 0, 0, false, amd_5v_times, "EON EN29F002T, 7F continuation codes", F::dq5_until_reset},
    // Layout and addressing: no source; the AMD-type 8 x 64 KiB guess and
    // the EN29F002T's addressing.
    {"EN29F040A", JEDEC_AAA(0x1C, 0x04, 512), R::either, L::eon, 0x00, uniform_64k_512, nullptr,
     true, 0, 22, 0, 0, false, amd_5v_times, "EON EN29F040A (layout: no source)",
     F::dq5_until_reset},
    // Failed program: no source; timed, as their sibling W49F002U.
    {"W49V002FA", JEDEC_FULL(0xDA, 0x32, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, winbond_v002_times, "Winbond W49V002FA FWH", F::reads_back_wrong},
    {"W49V002A", JEDEC_FULL(0xDA, 0xB0, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, winbond_v002_times, "Winbond W49V002A LPC", F::reads_back_wrong},
    {"W49F002U", JEDEC_FULL(0xDA, 0x0B, 256), R::either, L::plain, 0x00, w_boot_256, nullptr, true,
     0, 22, 0, 0, false, winbond_times, "Winbond W49F002U", F::reads_back_wrong},
    // 4 KiB pages erase with 50, 64 KiB sectors with 30: the reverse of SST.
    // Failed program: no source; timed, as the W49F002U.
    {"W39V040FA", JEDEC_FULL(0xDA, 0x34, 512), R::either, L::plain, 0x00, uniform_64k_512,
     uniform_4k_512, true, 64 * K, 22, 0x01, 0x7FFF2, false, winbond_times,
     "Winbond W39V040FA FWH, lock register per 64 KiB block", F::reads_back_wrong},
    {"W29C020",
     0xDA,
     0x45,
     256 * K,
     C::page_write,
     0x5555,
     0x2AAA,
     full_mask,
     R::long_only,
     L::plain,
     0x00,
     pages_128b,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     page_write_times,
     "Winbond W29C020, 128 B page write"},
    {"W29C040",
     0xDA,
     0x46,
     512 * K,
     C::page_write,
     0x5555,
     0x2AAA,
     full_mask,
     R::long_only,
     L::plain,
     0x00,
     sectors_256b,
     nullptr,
     true,
     0,
     22,
     0,
     0,
     false,
     page_write_times,
     "Winbond W29C040, 256 B page write"},
    // Failed program: no source for the Mosel parts; timed, as the SST kind.
    {"V29C51002T", JEDEC_FULL(0x40, 0x02, 256), R::either, L::plain, 0x00, sectors_512b, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "Mosel Vitelic V29C51002T / SyncMOS S29C51002T",
     F::reads_back_wrong},
    {"V29LC51002", JEDEC_FULL(0x40, 0x82, 256), R::either, L::plain, 0x00, sectors_512b, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "Mosel Vitelic V29LC51002", F::reads_back_wrong},
    {"V29C51004T", JEDEC_FULL(0x40, 0x03, 512), R::either, L::plain, 0x00, sectors_1k, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "Mosel Vitelic V29C51004T", F::reads_back_wrong},
    // No datasheet for this ID: as the V29C51004T.
    {"S29C51004T", JEDEC_FULL(0x42, 0x03, 512), R::either, L::plain, 0x00, sectors_1k, nullptr,
     true, 0, 22, 0, 0, false, sst39_times, "512 KiB, ID 42/03 (no source: as V29C51004T)",
     F::reads_back_wrong},
    // No datasheet: a top-boot layout, as the "T" of the name has it on the
    // AMD-type top-boot parts, and their failed program (DQ5).
    {"IM29F002T", JEDEC_FULL(0x7F, 0xA1, 256), R::either, L::plain, 0x00, t_boot_256, nullptr, true,
     0, 22, 0, 0, false, sst39_times, "IMT 29F002T, ID 7F/A1 (no source)", F::dq5_until_reset},
    // Layout, addressing and failed program: no source; as the IM29F002T.
    {"IM29F004T", JEDEC_FULL(0x1F, 0xAF, 512), R::either, L::imt, 0x00, t_boot_512, nullptr, true,
     0, 22, 0, 0, false, sst39_times, "IMT IM29F004T, 7F continuation (layout: no source)",
     F::dq5_until_reset},
    // No datasheet: a 512 KiB 5 V part with eight 64 KiB sectors and the
    // AMD-type failed program (DQ5).
    {"MEGAWIN-9794", JEDEC_FULL(0x97, 0x94, 512), R::either, L::plain, 0x00, uniform_64k_512,
     nullptr, true, 0, 22, 0, 0, false, amd_5v_times, "Megawin 512 KiB, ID 97/94 (no source)",
     F::dq5_until_reset},
    // No datasheet: 2 KiB sectors and a protection register behind the GTK
    // cycles (B0, B8, 50/51 then a write, C0 then a read); a timed program
    // with DQ7 and DQ6 only, as the 3 V SST39VF parts.
    {"GTK35LV020", JEDEC_FULL(0x9B, 0x01, 256), R::either, L::plain, 0x00, uniform_2k_256, nullptr,
     true, 0, 22, 0, 0, true, sst39_times, "GTK 35LV020 (no source)", F::reads_back_wrong},
    {"GTK35LV040", JEDEC_FULL(0x9B, 0x84, 512), R::either, L::plain, 0x00, uniform_2k_512, nullptr,
     true, 0, 22, 0, 0, true, sst39_times, "GTK 35LV040 (no source)", F::reads_back_wrong},
    {"82802AB",
     0x89,
     0xAD,
     512 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_512,
     nullptr,
     false,
     64 * K,
     22,
     0x01,
     0,
     false,
     fwh_times,
     "Intel 82802AB firmware hub, 512 KiB"},
    {"82802AC",
     0x89,
     0xAC,
     1024 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_1m,
     nullptr,
     false,
     64 * K,
     22,
     0x01,
     0,
     false,
     fwh_times,
     "Intel 82802AC firmware hub, 1 MiB"},
    {"M50FW040",
     0x20,
     0x2C,
     512 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_512,
     nullptr,
     false,
     64 * K,
     22,
     0x01,
     0,
     false,
     fwh_times,
     "ST M50FW040 firmware hub, 512 KiB"},
    {"M50FW080",
     0x20,
     0x2D,
     1024 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_1m,
     nullptr,
     false,
     64 * K,
     22,
     0x01,
     0,
     false,
     fwh_times,
     "ST M50FW080 firmware hub, 1 MiB"},
    {"M50LPW040",
     0x20,
     0x26,
     512 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_512,
     nullptr,
     false,
     64 * K,
     22,
     0x01,
     0,
     false,
     st_lpc_times,
     "ST M50LPW040 LPC, firmware-hub commands"},
    // No datasheet: a 512 KiB firmware hub that selects its registers with
    // A23, so its lock registers sit at FF780002h + k * 10000h.
    {"ST-FWH-3C",
     0x20,
     0x3C,
     512 * K,
     C::firmware_hub,
     0,
     0,
     0,
     R::either,
     L::plain,
     0x00,
     uniform_64k_512,
     nullptr,
     false,
     64 * K,
     23,
     0x01,
     0,
     false,
     fwh_times,
     "ST 512 KiB firmware hub, ID 20/3C, registers on A23 (no source)"},
    {nullptr, 0,       0,     0, C::jedec, 0, 0, 0,     R::either,    L::plain, 0,
     nullptr, nullptr, false, 0, 0,        0, 0, false, {0, 0, 0, 0}, nullptr},
};

const FlashModel* find_flash_model(std::string_view name) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (const FlashModel* m = flash_models; m->name; ++m) {
        const std::string_view model = m->name;
        if (model.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size(); ++i) same = same && upper(name[i]) == model[i];
        if (same) return m;
    }
    return nullptr;
}

bool find_erase_unit(const EraseRegion* regions, uint32_t offset, EraseUnit& unit) {
    if (!regions) return false;
    uint32_t first = 0;
    for (const EraseRegion* r = regions; r->size; ++r) {
        const uint32_t end = first + r->size * r->count;
        if (offset < end) {
            unit.first = first + (offset - first) / r->size * r->size;
            unit.size = r->size;
            return true;
        }
        first = end;
    }
    return false;
}

}  // namespace sim
