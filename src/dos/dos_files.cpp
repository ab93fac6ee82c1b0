// DOS handle file services (INT 21h). Names and near buffers are DS offsets;
// the carry flag tells success from failure and AX holds the result or the
// DOS error code.
#include "kovrom/machine.h"

namespace kovrom::machine {

namespace {

uint16_t near_offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uint32_t>(p));
}

// AH=3Fh (read) and AH=40h (write) take the same registers: BX = handle,
// CX = count, DS:DX = buffer; AX = the bytes moved.
DosResult transfer(uint16_t ax, uint16_t handle, const void* buffer, uint16_t count) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(near_offset(buffer))
                 : "memory");
    return {!failed, ax};
}

}  // namespace

DosResult dos_create(const char* name) {
    uint16_t ax = 0x3C00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "c"(static_cast<uint16_t>(0)), "d"(near_offset(name))
                 : "memory");
    return {!failed, ax};
}

DosResult dos_open(const char* name, uint8_t mode) {
    uint16_t ax = static_cast<uint16_t>(0x3D00 | mode);
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(near_offset(name)) : "memory");
    return {!failed, ax};
}

DosResult dos_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
    return {!failed, ax};
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count) {
    return transfer(0x3F00, handle, buffer, count);
}

// The far form borrows DS for the call and puts it back at once.
DosResult dos_read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    uint16_t ax = 0x3F00;
    bool failed;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w[segment], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(ax), "=@ccc"(failed)
        : "b"(handle), "c"(count), "d"(offset), [segment] "S"(segment)
        : "memory");
    return {!failed, ax};
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count) {
    return transfer(0x4000, handle, buffer, count);
}

// CX:DX = the signed offset; the new position comes back in DX:AX.
bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    uint32_t distance = static_cast<uint32_t>(offset);
    uint16_t ax = static_cast<uint16_t>(0x4200 | origin);
    uint16_t dx = static_cast<uint16_t>(distance);
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed)
                 : "b"(handle), "c"(static_cast<uint16_t>(distance >> 16))
                 : "memory");
    if (failed) return false;
    *position = (static_cast<uint32_t>(dx) << 16) | ax;
    return true;
}

}  // namespace kovrom::machine
