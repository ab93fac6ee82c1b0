// MACHCHK.COM, a test-only DOS program: exercises the real-PC machine layer
// on the machine it runs on and prints one line per check, "PASS name" or
// "FAIL name". The DOSBox tests run it and require every check to pass.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

extern "C" {
void* memcpy(void*, const void*, unsigned);
void* memmove(void*, const void*, unsigned);
void* memset(void*, int, unsigned);
int memcmp(const void*, const void*, unsigned);
}

// Placed by the linker script.
extern "C" uint8_t __stack_bottom[];
extern "C" uint8_t __stack_top[];

namespace {

using namespace kovrom::machine;

// The test reads it back as the DOS error level.
constexpr uint8_t kReturnCode = 0x5A;

// Called through volatile pointers, so the compiler cannot expand them in
// place and the routines of the program are the ones tested.
void* (*volatile copy_routine)(void*, const void*, unsigned) = memcpy;
void* (*volatile move_routine)(void*, const void*, unsigned) = memmove;
void* (*volatile fill_routine)(void*, int, unsigned) = memset;
int (*volatile compare_routine)(const void*, const void*, unsigned) = memcmp;

void report(const char* name, bool passed) {
    dos_print_string(passed ? "PASS $" : "FAIL $");
    for (; *name; ++name) dos_print_char(*name);
    dos_print_string("\r\n$");
}

bool same(const uint8_t* a, const uint8_t* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

uint16_t es_value() {
    uint16_t es;
    asm volatile("movw %%es, %w0" : "=r"(es));
    return es;
}
uint16_t ss_value() {
    uint16_t ss;
    asm volatile("movw %%ss, %w0" : "=r"(ss));
    return ss;
}

bool interrupt_flag() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return (flags & 0x200) != 0;
}

bool segments_intact() {
    return es_value() == data_segment() && ss_value() == data_segment() &&
           data_segment() == psp_segment();
}

// A descriptor table of the flat-memory layout: null, the pseudo-descriptor
// entry, 64 KiB and 4 GiB data segments.
alignas(8) uint8_t flat_table[32] = {0, 0, 0,    0,    0, 0,    0,    0,    0x20, 0, 0,
                                     0, 0, 0x93, 0,    0, 0xFF, 0xFF, 0,    0,    0, 0x93,
                                     0, 0, 0xFF, 0xFF, 0, 0,    0,    0x93, 0x8F, 0};

void load_flat_limits() {
    uint32_t linear = data_segment() * 16u + data_offset(flat_table);
    flat_table[10] = static_cast<uint8_t>(linear);
    flat_table[11] = static_cast<uint8_t>(linear >> 8);
    flat_table[12] = static_cast<uint8_t>(linear >> 16);
    disable_interrupts();
    out8(0x70, 0x8D);
    load_data_segment_limits(flat_table + 8, 0x18);
    enable_interrupts();
}

uint8_t pattern[64];
uint8_t back[64];
char names[] = "MCHK.TMP";

void check_flat_memory() {
    load_flat_limits();
    report("flat limits leave the segments", segments_intact());
    // The table register holds what the pseudo-descriptor gave, and the
    // processor is back in real mode.
    uint8_t table_register[6] = {};
    asm volatile("sgdtw %0" : "=m"(table_register));
    report("descriptor table loaded, PE clear again",
           same(table_register, flat_table + 8, 5) && (read_msw() & 1) == 0);
    phys_write_block(0x00200000, pattern, sizeof pattern);
    phys_read_block(0x00200000, back, sizeof back);
    report("physical block round trip above 1 MiB", same(pattern, back, sizeof back));
    phys_write8(0x00300001, 0xC3);
    report("physical byte above 1 MiB",
           phys_read8(0x00300001) == 0xC3 && phys_read8(0x00200005) == pattern[5]);
    // The same byte through a segment and through its physical address.
    far_write8(0x9000, 0x0123, 0x6B);
    report("physical and far addressing agree", phys_read8(0x90123) == 0x6B);
    report("segments intact after flat access", segments_intact());
}

// A .COM program owns all free memory at start: it gives back what lies
// beyond its segment before it can allocate.
void check_own_block() {
    report("resize own block to 64 KiB", dos_resize_block(psp_segment(), 0x1000).ok);
}

void check_far_memory() {
    DosResult block = dos_allocate(0x1000);
    report("allocate 64 KiB", block.ok);
    if (!block.ok) return;
    far_write_block(block.value, 0xFFC0, pattern, 64);
    far_read_block(block.value, 0xFFC0, back, 64);
    report("far block round trip", same(pattern, back, 64));
    far_write8(block.value, 0x0002, 0x99);
    report("far byte",
           far_read8(block.value, 0x0002) == 0x99 && far_read8(block.value, 0xFFC3) == pattern[3]);
    DosResult huge = dos_allocate(0xFFFF);
    report("allocation beyond memory fails", !huge.ok && huge.value == 8);
    // DOS gives out the first free block that fits: what a resize or a free
    // released is where the next allocation lands.
    DosResult shrunk = dos_resize_block(block.value, 0x100);
    DosResult next = dos_allocate(0x100);
    report("resize the named block",
           shrunk.ok && next.ok && next.value == block.value + 0x101 && dos_free(next.value).ok);
    report("free the block", dos_free(block.value).ok);
    DosResult again = dos_allocate(0x1000);
    report("a freed block is given out again", again.ok && again.value == block.value);
    if (again.ok) dos_free(again.value);
    report("segments intact after far access", segments_intact());
}

void check_files() {
    DosResult created = dos_create(names);
    DosResult written = dos_write(created.value, pattern, 10);
    report("create and write", created.ok && written.ok && written.value == 10);
    uint32_t position = 0xFFFFFFFF;
    bool at_end = dos_seek(created.value, 2, 0, &position);
    report("seek to the end", at_end && position == 10);
    bool back4 = dos_seek(created.value, 2, -4, &position);
    DosResult read = dos_read(created.value, back, 8);
    report("seek back from the end and read",
           back4 && position == 6 && read.ok && read.value == 4 && same(back, pattern + 6, 4));
    report("close", dos_close(created.value).ok);
    report("close an unknown handle fails", !dos_close(created.value).ok);

    DosResult opened = dos_open(names, 0);
    DosResult refused = dos_write(opened.value, pattern, 1);
    report("a file opened for reading refuses writes",
           opened.ok && !refused.ok && refused.value == 5);
    DosResult block = dos_allocate(0x100);
    DosResult far_read = dos_read_far(opened.value, block.value, 0x20, 10);
    report("read into a far block", opened.ok && block.ok && far_read.ok && far_read.value == 10 &&
                                        far_read8(block.value, 0x29) == pattern[9]);
    dos_free(block.value);
    // Past the end is a valid position; the high word comes back in DX.
    bool far_seek = dos_seek(opened.value, 0, 0x12345, &position);
    report("seek beyond 64 KiB", far_seek && position == 0x12345);
    dos_close(opened.value);
    DosResult missing = dos_open("NO_SUCH.FIL", 0);
    report("open a missing file fails", !missing.ok && missing.value == 2);
    report("segments intact after file calls", segments_intact());
}

void check_service_image() {
    // Written to 3C6h, a word gives the DAC pixel mask AL and the DAC read
    // index AH (DAC state 3). The DAC changes no register, so the image must
    // come back exactly as it went out.
    out8(0x3C8, 0x00);
    ServiceRegisters r{0x112203A7, 0x24525550, 0x00002000, 0x000003C6, 0x00000123, 0x000FF000};
    uint32_t kept = pattern[1] + 0x10000u * pattern[2];
    service_port_write(&r);
    bool written = in8(0x3C6) == 0xA7 && in8(0x3C7) == 0x03;
    out8(0x3C6, 0xFF);
    report("service port write is a word from EAX to the port in EDX", written);
    report("service image comes back", r.eax == 0x112203A7 && r.ebx == 0x24525550 &&
                                           r.ecx == 0x00002000 && r.edx == 0x000003C6 &&
                                           r.esi == 0x00000123 && r.edi == 0x000FF000);
    report("service call keeps the caller's state",
           kept == pattern[1] + 0x10000u * pattern[2] && segments_intact());
}

void check_memory_routines() {
    uint8_t a[16];
    uint8_t b[16];
    for (unsigned i = 0; i < 16; ++i) a[i] = static_cast<uint8_t>(i);
    bool copy_ok = copy_routine(b, a, 16) == b && same(a, b, 16);
    bool up_ok = move_routine(a + 2, a, 10) == a + 2 &&  // overlapping, destination above
                 a[2] == 0 && a[11] == 9 && a[12] == 12;
    for (unsigned i = 0; i < 16; ++i) a[i] = static_cast<uint8_t>(i);
    move_routine(a, a + 3, 10);  // overlapping, destination below
    bool down_ok = a[0] == 3 && a[9] == 12 && a[10] == 10;
    bool fill_ok = fill_routine(b + 4, 0xEE, 5) == b + 4 && b[3] == 3 && b[4] == 0xEE &&
                   b[8] == 0xEE && b[9] == 9;
    report("memcpy, memmove both ways, memset", copy_ok && up_ok && down_ok && fill_ok);
    // Bytes compare as unsigned: 80h is above 04h.
    uint8_t x[3] = {1, 2, 4};
    uint8_t y[3] = {1, 2, 0x80};
    report("memcmp", compare_routine(x, y, 3) < 0 && compare_routine(y, x, 3) > 0 &&
                         compare_routine(x, y, 2) == 0 && compare_routine(x, y, 0) == 0);
}

void check_processor_and_bios() {
    report("real mode (machine status word PE clear)", (read_msw() & 1) == 0);
    report("OEM number FFh", dos_oem_number() == 0xFF);
    bios_set_cursor(5, 7);
    uint8_t row = 0;
    uint8_t column = 0;
    bios_get_cursor(&row, &column);
    report("cursor set and read back", row == 5 && column == 7);
    out8(0x70, 0x0E);  // diagnostic status byte, kept across the read
    uint8_t cmos_once = in8(0x71);
    out8(0x70, 0x0E);
    report("port I/O (CMOS index and data)", in8(0x71) == cmos_once);
    // No PCI mechanism on this machine: an unanswered read returns all ones
    // across the whole width of the access.
    report("16- and 32-bit port reads", in16(0x0CFC) == 0xFFFF && in32(0x0CFC) == 0xFFFFFFFF);
    // A wide access reaches the following ports byte by byte, lowest byte
    // first. CRTC 3D4h/3D5h: index 0Fh, the cursor location's low byte.
    out8(0x3D4, 0x0F);
    uint8_t cursor_low = in8(0x3D5);
    out16(0x3D4, 0xA50F);
    out8(0x3D4, 0x0F);
    bool word_ok = in8(0x3D5) == 0xA5;
    out8(0x3D4, 0x0F);
    out8(0x3D5, cursor_low);
    // 3C4h-3C7h: sequencer index and data (the map mask, written back
    // unchanged), DAC pixel mask, DAC read index (which turns the DAC state
    // that 3C7h reads to 3, read mode).
    out8(0x3C4, 0x02);
    uint8_t map_mask = in8(0x3C5);
    out8(0x3C8, 0x00);
    out32(0x3C4, 0x00C30002u | (map_mask << 8));
    bool dword_ok = in8(0x3C4) == 0x02 && in8(0x3C6) == 0xC3 && in8(0x3C7) == 0x03;
    bool wide_reads =
        in16(0x3C4) == (0x0002 | (map_mask << 8)) && in32(0x3C4) == (0x03C30002u | (map_mask << 8));
    out8(0x3C6, 0xFF);
    report("16- and 32-bit port writes", word_ok && dword_ok);
    report("16- and 32-bit port reads of answered ports", wide_reads);
    io_pause();
    disable_interrupts();
    bool cleared = !interrupt_flag();
    enable_interrupts();
    report("interrupt flag cleared and set", cleared && interrupt_flag());
    // With interrupts enabled the next timer tick ends the halt, and its
    // handler counts the tick in the BIOS data area (0040:006Ch).
    uint8_t tick = far_read8(0x0040, 0x006C);
    halt();
    report("halt waits for the next interrupt", far_read8(0x0040, 0x006C) != tick);
    report("command tail in the PSP", psp_read8(0x80) == 4 && psp_read8(0x81) == ' ' &&
                                          psp_read8(0x82) == 'A' && psp_read8(0x85) == 0x0D);
}

// The delay counts level changes of port 61h bit 4 and the A20 sequence
// polls the keyboard controller's input buffer (64h bit 1): both must move.
void check_platform_ports() {
    bool high = false;
    bool low = false;
    for (uint32_t i = 0; i < 1000000 && !(high && low); ++i)
        (in8(0x61) & 0x10) ? high = true : low = true;
    report("refresh toggle changes level", high && low);
    bool ready = false;
    for (uint32_t i = 0; i < 1000000 && !ready; ++i) ready = (in8(0x64) & 0x02) == 0;
    report("keyboard controller input buffer empties", ready);
}

// The break vectors through DOS: the program's handler goes into INT 1Bh
// (where DOS's table at 0000:006Ch shows it, offset first) and is an IRET in
// the program's code; what was there goes back in place.
void check_break_vectors() {
    const uint32_t before = dos_get_vector(0x1B);
    const uint32_t handler = break_handler();
    dos_set_vector(0x1B, handler);
    const bool read_back = dos_get_vector(0x1B) == handler;
    bool in_table = true;
    for (uint16_t i = 0; i < 4; ++i)
        in_table = in_table && far_read8(0, static_cast<uint16_t>(0x6C + i)) ==
                                   static_cast<uint8_t>(handler >> (8 * i));
    const bool iret =
        far_read8(static_cast<uint16_t>(handler >> 16), static_cast<uint16_t>(handler)) == 0xCF &&
        (handler >> 16) == data_segment();
    dos_set_vector(0x1B, before);
    report("break handler set through DOS, an IRET of the program's",
           read_back && in_table && iret);
    report("break vector put back as it was", dos_get_vector(0x1B) == before);
    report("segments intact after the vector calls", segments_intact());
}

}  // namespace

// Run as "MACHCHK ABC"; ends with DONE and return code 5Ah when every check
// ran.
void kovrom::program_main() {
    report("start-up: segments", segments_intact());
    uint8_t local = 0;
    uint32_t stack_at = reinterpret_cast<uint32_t>(&local);
    report("start-up: the stack lies above the BSS, in the program's own area",
           stack_at >= reinterpret_cast<uint32_t>(__stack_bottom) &&
               stack_at < reinterpret_cast<uint32_t>(__stack_top));
    for (unsigned i = 0; i < sizeof pattern; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + 1);
    check_memory_routines();
    check_processor_and_bios();
    check_own_block();
    check_files();
    check_service_image();
    check_far_memory();
    check_flat_memory();
    check_platform_ports();
    check_break_vectors();
    dos_print_string("DONE\r\n$");
    dos_terminate(kReturnCode);
}
