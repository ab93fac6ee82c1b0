// The utility's one door to the outside world: ports, memory, CPU, DOS,
// video BIOS and the firmware's flash service. Three implementations exist:
// src/dos (a real PC under DOS), src/simlink (the simulated PC) and
// fuzz/light (a light machine for the fuzzing harnesses, whose service and
// DOS answer at once).
// Nothing else in src/kovrom touches hardware or the operating system.
#pragma once

#include <stdint.h>

namespace kovrom::machine {

// ---- I/O ports -----------------------------------------------------------
uint8_t in8(uint16_t port);
uint16_t in16(uint16_t port);
uint32_t in32(uint16_t port);
void out8(uint16_t port, uint8_t value);
void out16(uint16_t port, uint16_t value);
void out32(uint16_t port, uint32_t value);
// A short I/O recovery pause: one jump to the next instruction.
void io_pause();

// ---- Physical memory at 32-bit addresses ---------------------------------
// Reached through a zero segment with 32-bit offsets. Addresses above 1 MiB
// are valid only after load_data_segment_limits gave DS/ES 4 GiB limits.
uint8_t phys_read8(uint32_t address);
void phys_write8(uint32_t address, uint8_t value);
void phys_read_block(uint32_t address, void* destination, uint16_t count);
void phys_write_block(uint32_t address, const void* source, uint16_t count);

// ---- Far memory (real-mode segment:offset) --------------------------------
// DOS memory blocks, the text screen at B800h, the firmware at F000h.
uint8_t far_read8(uint16_t segment, uint16_t offset);
void far_write8(uint16_t segment, uint16_t offset, uint8_t value);
void far_read_block(uint16_t segment, uint16_t offset, void* destination, uint16_t count);
void far_write_block(uint16_t segment, uint16_t offset, const void* source, uint16_t count);

// ---- Processor ------------------------------------------------------------
uint16_t read_msw();  // low 16 bits of CR0; bit 0 set under a memory manager
void disable_interrupts();
void enable_interrupts();
void halt();
// Paragraph of the program's segment (CS = DS = SS in the tiny model).
uint16_t data_segment();
// Offset of an object of the program's data inside the data segment.
uint16_t data_offset(const void* object);
// The brief protected-mode switch: load GDTR from the 6-byte pseudo-descriptor
// (limit, 24-bit linear base of the table), set CR0.PE, load DS and ES with
// `selector` so their hidden limits come from that descriptor, clear CR0.PE,
// load DS and ES with 0, then restore the caller's DS and ES values.
void load_data_segment_limits(const void* pseudo_descriptor, uint16_t selector);

// ---- DOS (INT 21h) ----------------------------------------------------------
// Carry clear = ok; value = AX (a handle, a byte count, a segment, or the
// DOS error code when the carry was set).
struct DosResult {
    bool ok;
    uint16_t value;
};

void dos_print_string(const char* text);  // AH=09h: prints up to the "$"
void dos_print_char(char c);              // AH=02h
uint8_t dos_read_key();                   // AH=08h: no echo
uint8_t dos_oem_number();                 // AH=30h AL=00h: BH
// File names are NUL-terminated.
DosResult dos_create(const char* name);                                     // AH=3Ch, CX=0
DosResult dos_open(const char* name, uint8_t mode);                         // AH=3Dh, AL=mode
DosResult dos_close(uint16_t handle);                                       // AH=3Eh
DosResult dos_read(uint16_t handle, void* buffer, uint16_t count);          // AH=3Fh, DS:DX
DosResult dos_read_far(uint16_t handle, uint16_t segment, uint16_t offset,  // AH=3Fh, seg:DX
                       uint16_t count);
DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count);  // AH=40h
// AH=42h, AL=origin (0 start, 1 current, 2 end); on success *position = DX:AX.
bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position);
DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs);  // AH=4Ah
DosResult dos_allocate(uint16_t paragraphs);                        // AH=48h: AX = segment
DosResult dos_free(uint16_t segment);                               // AH=49h
[[noreturn]] void dos_terminate(uint8_t return_code);               // AH=4Ch
// Interrupt vectors as segment:offset, the segment in the high word.
uint32_t dos_get_vector(uint8_t number);                // AH=35h: ES:BX
void dos_set_vector(uint8_t number, uint32_t handler);  // AH=25h: DS:DX
// The program's own INT 23h and INT 1Bh handler, as a vector: a bare IRET,
// so a break makes DOS start the interrupted call again and a Ctrl-Break
// leaves no break behind.
uint32_t break_handler();
// A byte of the program segment prefix (the command tail is at 80h..FFh).
uint8_t psp_read8(uint8_t offset);
uint16_t psp_segment();

// ---- Video BIOS (INT 10h) -------------------------------------------------
void bios_set_video_mode(uint8_t mode);               // AH=00h
void bios_get_cursor(uint8_t* row, uint8_t* column);  // AH=03h, page 0
void bios_set_cursor(uint8_t row, uint8_t column);    // AH=02h, page 0

// ---- Firmware flash service -------------------------------------------------
// The register image in place at the port write, and what the service leaves.
struct ServiceRegisters {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;  // DX = the service port
    uint32_t esi;
    uint32_t edi;
};
// One 16-bit write of AX to port DX with every register in place and DS = the
// program's data segment; on return `registers` holds what the service left.
void service_port_write(ServiceRegisters* registers);

}  // namespace kovrom::machine
