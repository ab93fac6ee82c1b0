// MEMDUMP.COM, a test-only DOS helper: copies a range of real-mode memory
// into a file, so a test can look at the text screen (B800h) or the firmware
// segment (F000h) of the machine it ran on.
//   MEMDUMP SEGMENT OFFSET LENGTH FILE      (numbers in hexadecimal)
// Prints nothing on success; a one-line reason and return code 1 otherwise.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

namespace {

using namespace kovrom::machine;

constexpr uint8_t kTailLength = 0x80;
constexpr uint8_t kTailStart = 0x81;

uint8_t chunk[512];
char file_name[64];

[[noreturn]] void fail(const char* reason) {
    dos_print_string(reason);
    dos_terminate(1);
}

uint8_t tail_end() {
    return static_cast<uint8_t>(kTailStart + psp_read8(kTailLength));
}

uint8_t skip_blanks(uint8_t at) {
    while (at < tail_end() && psp_read8(at) == ' ') ++at;
    return at;
}

// Reads one hexadecimal word; advances `at` past it.
uint16_t read_hex(uint8_t& at) {
    at = skip_blanks(at);
    uint16_t value = 0;
    int digits = 0;
    for (; at < tail_end() && psp_read8(at) != ' '; ++at, ++digits) {
        uint8_t c = psp_read8(at) | 0x20;
        uint8_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
        if (digit == 16 || digits == 4) fail("MEMDUMP: bad number\r\n$");
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    if (digits == 0) fail("MEMDUMP SEGMENT OFFSET LENGTH FILE\r\n$");
    return value;
}

}  // namespace

void kovrom::program_main() {
    uint8_t at = kTailStart;
    uint16_t segment = read_hex(at);
    uint16_t offset = read_hex(at);
    uint16_t length = read_hex(at);
    at = skip_blanks(at);
    unsigned n = 0;
    for (; at < tail_end() && psp_read8(at) != ' ' && n + 1 < sizeof file_name; ++at)
        file_name[n++] = static_cast<char>(psp_read8(at));
    if (n == 0) fail("MEMDUMP: no file name\r\n$");

    DosResult file = dos_create(file_name);
    if (!file.ok) fail("MEMDUMP: cannot create the file\r\n$");
    while (length > 0) {
        uint16_t piece = length < sizeof chunk ? length : sizeof chunk;
        far_read_block(segment, offset, chunk, piece);
        DosResult written = dos_write(file.value, chunk, piece);
        if (!written.ok || written.value != piece) fail("MEMDUMP: write failed\r\n$");
        offset = static_cast<uint16_t>(offset + piece);
        length = static_cast<uint16_t>(length - piece);
    }
    dos_close(file.value);
    dos_terminate(0);
}
