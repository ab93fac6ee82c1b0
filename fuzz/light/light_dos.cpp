// The light machine's INT 21h: in-memory files, the console, the key queue,
// memory blocks and the program segment prefix.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kovrom/machine.h"
#include "light/light_state.h"

namespace light {

using namespace detail;

namespace {

constexpr uint16_t file_not_found = 2;
constexpr uint16_t too_many_open_files = 4;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t insufficient_memory = 8;
constexpr uint16_t invalid_block = 9;
constexpr uint16_t invalid_access_code = 12;

// The casts to unsigned char matter: std::toupper is undefined for a negative char other than EOF.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An empty name marks a free slot, so free slots are skipped and an empty name finds nothing.
File* find_file(std::string_view name) {
    for (File& file : state.files)
        if (!file.name.empty() && same_name(file.name, name)) return &file;
    return nullptr;
}

// Does not look for an existing file of that name; callers try find_file first, or a second entry
// would hide behind the first. Returns nullptr when all slots are taken.
File* new_file(std::string_view name) {
    for (File& file : state.files) {
        if (!file.name.empty()) continue;
        file.name.clear();
        for (char c : name)
            file.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        file.bytes.clear();
        return &file;
    }
    return nullptr;
}

// The flag tells how to read the value: a result after true, a DOS error code after false.
kovrom::machine::DosResult ok(uint16_t value) {
    return {true, value};
}
kovrom::machine::DosResult error(uint16_t code) {
    return {false, code};
}

// Takes the lowest free handle and starts it at position 0. Access is 0 for reading, 1 for
// writing, 2 for both. Handles on the same file share its bytes but keep separate positions.
kovrom::machine::DosResult install(File* file, uint8_t access) {
    for (unsigned h = first_handle; h < handle_count; ++h) {
        if (state.handles[h].file) continue;
        state.handles[h] = Handle{file, access, 0};
        return ok(static_cast<uint16_t>(h));
    }
    return error(too_many_open_files);
}

// The range test must come before the lookup, since the number comes from the caller and indexes
// the array.
Handle* find_handle(uint16_t handle) {
    if (handle < first_handle || handle >= handle_count || !state.handles[handle].file)
        return nullptr;
    return &state.handles[handle];
}

// Into `destination`, or with none into segment:offset of memory (wrapping
// inside the segment, as DOS's own copy does).
kovrom::machine::DosResult read_file(uint16_t handle, uint8_t* destination, uint16_t count,
                                     uint16_t segment = 0, uint16_t offset = 0) {
    Handle* open = find_handle(handle);
    if (!open) return error(invalid_handle);
    if (open->access == 1) return error(access_denied);
    const std::vector<uint8_t>& bytes = open->file->bytes;
    // A seek can leave the position past the end. The subtraction would then wrap, so nothing is
    // left and the read succeeds with 0 bytes.
    const uint32_t left = open->position < bytes.size() ? bytes.size() - open->position : 0;
    // Capped by count, the result fits 16 bits. In the wrapping case below, 4 bytes at offset
    // FFFEh go to FFFEh, FFFFh, 0 and 1.
    const uint16_t done = static_cast<uint16_t>(std::min<uint32_t>(count, left));
    // Into one stretch of memory at once, unless the offset wraps round.
    if (destination)
        std::copy_n(bytes.begin() + open->position, done, destination);
    else if (uint32_t{offset} + done <= 0x10000)
        light::copy_in(light::linear(segment, offset), bytes.data() + open->position, done);
    else
        for (uint16_t i = 0; i < done; ++i)
            store(linear(segment, static_cast<uint16_t>(offset + i)), bytes[open->position + i]);
    // Moves by the bytes delivered, not those asked for: 100 bytes requested from a 60-byte file
    // leave the position at 60, and the next read returns 0.
    open->position += done;
    return ok(done);
}

}  // namespace

// Replaces the whole contents of a file of that name, else takes a free slot. With no slot free it
// returns without storing anything.
void put_file(std::string_view name, const uint8_t* bytes, size_t count) {
    File* file = find_file(name);
    if (!file) file = new_file(name);
    if (!file) return;
    // A copy, not a move: the sanitizer's move goes byte by byte, and an
    // image is put in place for every input.
    file->bytes.resize(count);
    // A count of 0 may come with a null pointer, which std::memcpy does not allow even for no
    // bytes.
    if (count) std::memcpy(file->bytes.data(), bytes, count);
}

// The pointer leads to the live contents, so later writes show through it and a reset empties
// them.
const std::vector<uint8_t>* file(std::string_view name) {
    const File* found = find_file(name);
    return found ? &found->bytes : nullptr;
}

uint32_t vector(uint8_t number) {
    return get_vector(number);
}

// Counts handles, not files: one file opened twice counts as 2.
unsigned files_open() {
    return static_cast<unsigned>(std::count_if(state.handles.begin(), state.handles.end(),
                                               [](const Handle& h) { return h.file; }));
}

}  // namespace light

namespace kovrom::machine {

using namespace light;
using namespace light::detail;

void dos_print_string(const char* text) {
    // The DOS and PSP calls here count their step before touching any other state.
    step();
    // The '$' ends the text and is not printed: "AB$CD" prints AB. Without one, the text runs to
    // its terminating zero.
    const char* end = std::strchr(text, '$');
    state.console.append(text, end ? static_cast<size_t>(end - text) : std::strlen(text));
}

void dos_print_char(char c) {
    step();
    state.console += c;
}

uint8_t dos_read_key() {
    step();
    // The queue is read by index, and running out ends the run through an exception instead of
    // returning a made-up key.
    if (state.next_key >= state.keys.size()) throw Stop{End::no_key};
    return static_cast<uint8_t>(state.keys[state.next_key++]);
}

uint8_t dos_oem_number() {
    step();
    return state.oem_number;
}

// Create makes the file empty, or empties the one of that name.
DosResult dos_create(const char* name) {
    step();
    // Emptying an existing file leaves other handles on it where they were; their reads return 0
    // bytes while their position is at or past the end.
    File* file = find_file(name);
    if (file)
        file->bytes.clear();
    else
        file = new_file(name);
    if (!file) return error(access_denied);
    // Runs after the file was made or emptied, so that change stays even when no handle is free.
    return install(file, 2);
}

DosResult dos_open(const char* name, uint8_t mode) {
    step();
    // Mode 42h gives access 2; modes whose low three bits are 3 to 7 are refused before the name
    // is looked up.
    const uint8_t access = mode & 0x07;  // sharing and inheritance bits do not matter here
    if (access > 2) return error(invalid_access_code);
    File* file = find_file(name);
    if (!file) return error(file_not_found);
    return install(file, access);
}

DosResult dos_close(uint16_t handle) {
    step();
    // Closing frees the handle number for reuse; the file and its bytes stay.
    Handle* open = find_handle(handle);
    if (!open) return error(invalid_handle);
    *open = Handle{};
    return ok(0);
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count) {
    step();
    return read_file(handle, static_cast<uint8_t*>(buffer), count);
}

DosResult dos_read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    step();
    // The null destination selects the segment:offset path of read_file.
    return read_file(handle, nullptr, count, segment, offset);
}

// A write of no bytes sets the file's size to the position.
DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count) {
    step();
    Handle* open = find_handle(handle);
    if (!open) return error(invalid_handle);
    if (open->access == 0) return error(access_denied);
    std::vector<uint8_t>& bytes = open->file->bytes;
    if (count == 0) {
        // This can also lengthen the file, with zeros, when the position lies past the end.
        bytes.resize(open->position);
        return ok(0);
    }
    // Writing 4 bytes at position 16 of a 10-byte file makes it 20 bytes long, with zeros in bytes
    // 10 to 15.
    if (bytes.size() < open->position + count) bytes.resize(open->position + count);
    std::memcpy(bytes.data() + open->position, buffer, count);
    open->position += count;
    return ok(count);
}

bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    step();
    Handle* open = find_handle(handle);
    if (!open || origin > 2) return false;
    const uint32_t base = origin == 0   ? 0
                          : origin == 1 ? open->position
                                        : static_cast<uint32_t>(open->file->bytes.size());
    // Unsigned wraparound makes negative offsets work: origin 2 with offset -10 in a 100-byte file
    // gives 90. Moving past the end is allowed and does not change the file's size.
    open->position = base + static_cast<uint32_t>(offset);
    if (position) *position = open->position;
    return true;
}

// The program's block runs from its PSP; the blocks it allocates lie above
// it, each behind its one-paragraph control block, up to the top of memory.
DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    step();
    if (segment != program_segment) return error(invalid_block);
    // The limit is the paragraph of the lowest block's control block. With a block at 2001h it is
    // 2000h, so the program, starting at 0800h, may hold up to 1800h paragraphs.
    uint32_t limit = memory_top;
    for (const Block& block : state.blocks)
        if (block.segment) limit = std::min<uint32_t>(limit, block.segment - 1u);
    if (uint32_t{program_segment} + paragraphs > limit) return error(insufficient_memory);
    state.program_paragraphs = paragraphs;
    return ok(segment);
}

DosResult dos_allocate(uint16_t paragraphs) {
    step();
    // The extra paragraph is for the control block: a program of 1000h paragraphs at 0800h puts
    // the first block at 1801h. After a reset the program owns everything up to the top, so
    // allocation fails until it shrinks its block.
    uint32_t next = uint32_t{program_segment} + state.program_paragraphs + 1;
    Block* slot = nullptr;
    for (Block& block : state.blocks) {
        // Placement goes above the highest block, so a gap left by a freed lower block is not
        // reused.
        if (block.segment)
            next = std::max<uint32_t>(next, uint32_t{block.segment} + block.paragraphs + 1);
        else if (!slot)
            slot = &block;
    }
    // Passing this test also keeps the segment within 16 bits for the cast below.
    if (!slot || next + paragraphs > memory_top) return error(insufficient_memory);
    *slot = Block{static_cast<uint16_t>(next), paragraphs};
    return ok(slot->segment);
}

DosResult dos_free(uint16_t segment) {
    step();
    for (Block& block : state.blocks) {
        // Segment 0 marks a free slot, so without the second test freeing segment 0 would match
        // one and succeed.
        if (block.segment != segment || !segment) continue;
        block = Block{};
        return ok(0);
    }
    return error(invalid_block);
}

void dos_terminate(uint8_t return_code) {
    step();
    // Must be stored before the throw, because outcome_of reads it from the state once the run has
    // been unwound.
    state.return_code = return_code;
    throw Stop{End::exit};
}

uint32_t dos_get_vector(uint8_t number) {
    step();
    return get_vector(number);
}

void dos_set_vector(uint8_t number, uint32_t handler) {
    step();
    set_vector(number, handler);
}

uint32_t break_handler() {
    return uint32_t{program_segment} << 16 | 0x0100;
}

uint8_t psp_read8(uint8_t offset) {
    step();
    return load(linear(program_segment, offset));
}

uint16_t psp_segment() {
    step();
    return program_segment;
}

}  // namespace kovrom::machine
