#include "simcom/memory_bus.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sim/session.h"

namespace simcom {

namespace {

constexpr uint64_t four_gib = 0x1'0000'0000ull;
// FFFF:FFFF is 10FFEFh: above it no real-mode segment reaches, only a zero
// segment with a 32-bit offset, checked against the data segment limits.
constexpr uint32_t real_mode_reach = 0x110000;

constexpr uint32_t command_tail_first = 0x80;
constexpr uint32_t command_tail_last = 0xFF;

struct Range {
    EmulatedCpu* cpu;
    uint32_t first;
};

// Whether `address` lies in the 64 KiB window of a segment register now
// loaded: then a real-mode far access can reach it. Otherwise the access
// used an offset beyond 64 KiB, which only a 4 GiB limit allows.
bool in_a_segment_window(EmulatedCpu& cpu, uint32_t address) {
    if (address >= real_mode_reach) return false;
    static constexpr int ids[] = {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS,
                                  UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_CS};
    for (int id : ids) {
        const uint32_t base = uint32_t{cpu.reg16(id)} * 16;
        if (address >= base && address - base <= 0xFFFF) return true;
    }
    return false;
}

// A real-mode address as segment:offset; above 1 MiB only FFFF: reaches
// it, and the A20 gate decides where it lands.
struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};
FarAddress far_address(uint32_t address) {
    if (address >= 0x100000) return {0xFFFF, static_cast<uint16_t>(address - 0xFFFF0)};
    return {static_cast<uint16_t>(address >> 4), static_cast<uint16_t>(address & 0xF)};
}

uint8_t read_byte(EmulatedCpu& cpu, uint32_t address) {
    sim::Pc& pc = cpu.pc();
    if (!in_a_segment_window(cpu, address)) return pc.flat_read8(address);
    const FarAddress far = far_address(address);
    return pc.far_read8(far.segment, far.offset);
}

void write_byte(EmulatedCpu& cpu, uint32_t address, uint8_t value) {
    sim::Pc& pc = cpu.pc();
    if (!in_a_segment_window(cpu, address)) {
        pc.flat_write8(address, value);
        return;
    }
    const FarAddress far = far_address(address);
    pc.far_write8(far.segment, far.offset, value);
}

// The bytes of a wider access go out lowest address first, as the host
// build's byte loops issue them.
uint64_t mmio_read(uc_engine*, uint64_t offset, unsigned size, void* user) {
    Range& range = *static_cast<Range*>(user);
    EmulatedCpu& cpu = *range.cpu;
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
        uint8_t byte = 0xFF;
        cpu.guarded(
            [&] { byte = read_byte(cpu, static_cast<uint32_t>(range.first + offset + i)); });
        value |= uint64_t{byte} << (8 * i);
    }
    return value;
}

void mmio_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    Range& range = *static_cast<Range*>(user);
    EmulatedCpu& cpu = *range.cpu;
    for (unsigned i = 0; i < size; ++i)
        cpu.guarded([&] {
            write_byte(cpu, static_cast<uint32_t>(range.first + offset + i),
                       static_cast<uint8_t>(value >> (8 * i)));
        });
}

void map_device_range(EmulatedCpu& cpu, uint64_t first, uint64_t end) {
    if (end <= first) return;
    Range* range = &cpu.keep(std::make_unique<Range>(Range{&cpu, static_cast<uint32_t>(first)}));
    check_uc(uc_mmio_map(cpu.uc(), first, end - first, mmio_read, range, mmio_write, range),
             "map a device range");
}

// The emulator marks every page of RAM it maps as holding code, so each
// store to the segment first asks which translations lie on the store's
// page. It keeps what it knows of the code per run of 1,024 pages of its own
// RAM numbering, and when the store's run holds no translation at all the
// question ends at once; otherwise it gathers the run's pages into a set it
// allocates and frees on each store. So each 4 KiB page of the segment is
// its own block of RAM, and a spacer block keeps each from the next one's
// run: a store to a page that never held code (the stack, the data) then
// costs no look at the code of the pages beside it. The spacers lie above
// 4 GiB, where no access of a 386 reaches, and are unmapped once the pages
// have their places; the numbering the pages got stays.
constexpr uint32_t page_size = 0x1000;
constexpr uint64_t code_run_bytes = 1024 * uint64_t{page_size};
constexpr uint64_t spacer_first = four_gib;

void map_segment_pages(EmulatedCpu& cpu) {
    std::vector<uint8_t>& bytes = cpu.segment_bytes();
    const uint32_t base = cpu.segment_base();
    const auto pages = static_cast<uint32_t>(bytes.size() / page_size);
    // The spacers share host memory that nothing reads or writes (left
    // uninitialised, the host does not even back it).
    const std::unique_ptr<uint8_t[]> spacer(new uint8_t[code_run_bytes]);
    for (uint32_t page = 0; page < pages; ++page) {
        check_uc(uc_mem_map_ptr(cpu.uc(), base + page * page_size, page_size, UC_PROT_ALL,
                                bytes.data() + page * page_size),
                 "map a page of the program segment");
        if (page + 1 < pages)
            check_uc(uc_mem_map_ptr(cpu.uc(), spacer_first + page * code_run_bytes, code_run_bytes,
                                    UC_PROT_NONE, spacer.get()),
                     "map a spacer");
    }
    for (uint32_t page = 0; page + 1 < pages; ++page)
        check_uc(uc_mem_unmap(cpu.uc(), spacer_first + page * code_run_bytes, code_run_bytes),
                 "unmap a spacer");
    // Until code runs from it, a page's stores go through the hook below.
    for (uint32_t page = 0; page < pages; ++page)
        check_uc(uc_mem_protect(cpu.uc(), base + page * page_size, page_size,
                                UC_PROT_READ | UC_PROT_EXEC),
                 "hold a page's stores for the hook");
}

// The first page of the segment to take this many held stores is the stack's.
constexpr uint32_t stack_page_stores = 0x10000;

// Returns true: the store is done (the hook's answer).
[[gnu::noinline]] bool count_held_store(EmulatedCpu& cpu, uint64_t offset) {
    if (offset >= cpu.segment_bytes().size()) return true;
    const auto page = static_cast<uint32_t>(offset / page_size);
    if (++cpu.held_stores[page] < stack_page_stores) return true;
    cpu.counting_held_stores = false;
    cpu.stack_page = page;
    return true;
}

[[gnu::noinline]] void store_bytes(std::vector<uint8_t>& bytes, uint64_t offset, int size,
                                   int64_t value) {
    for (int i = 0; i < size; ++i) {
        const uint64_t at = offset + static_cast<uint64_t>(i);
        if (at < bytes.size())
            bytes[at] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

// Even where no translation lies, the emulator's look at the code costs
// each store to RAM allocations of its own. A page without the write
// permission skips that look: the emulator calls this hook and drops its own
// store, so the hook stores the bytes into the segment, where the processor
// reads them back as before. Such a page holds no translated code, so
// there is nothing for the store to invalidate; the first block of code
// that runs from a page gives the page back its write permission
// (`release_code_pages`), and from then on its stores take the emulator's
// own path that keeps the translations right.
bool on_segment_store(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value,
                      void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    std::vector<uint8_t>& bytes = cpu.segment_bytes();
    const uint64_t offset = address - cpu.segment_base();
    // The processor's stores are 1, 2, 4 or 8 bytes, little-endian as the
    // host: one that lies wholly in the segment is one copy.
    static_assert(std::endian::native == std::endian::little);
    if (offset < bytes.size() && static_cast<uint64_t>(size) <= bytes.size() - offset &&
        (size == 4 || size == 2 || size == 1 || size == 8)) [[likely]] {
        uint8_t* to = bytes.data() + offset;
        if (size == 4)
            std::memcpy(to, &value, 4);
        else if (size == 2)
            std::memcpy(to, &value, 2);
        else if (size == 1)
            std::memcpy(to, &value, 1);
        else
            std::memcpy(to, &value, 8);
    } else {
        store_bytes(bytes, offset, size, value);
    }
    return cpu.counting_held_stores ? count_held_store(cpu, offset) : true;
}

// The command tail in the PSP is DOS's copy of the command line, read as
// memory cycles like any other memory outside the program's own data (the
// processor has already read the byte from the same bytes the PC's memory
// map shows).
void on_command_tail_read(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t,
                          void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    for (int i = 0; i < size; ++i) {
        const auto linear = static_cast<uint32_t>(address + i);
        if (linear < cpu.segment_base() + command_tail_first ||
            linear > cpu.segment_base() + command_tail_last)
            continue;
        cpu.command_tail_read = true;
        cpu.guarded([&] {
            cpu.pc().far_read8(cpu.segment(), static_cast<uint16_t>(linear - cpu.segment_base()));
        });
    }
}

}  // namespace

void map_memory(EmulatedCpu& cpu) {
    const uint32_t base = cpu.segment_base();
    if (base % 0x1000 != 0) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "the program segment %04Xh does not start on a 4 KiB page, as the "
                      "emulated processor needs",
                      static_cast<unsigned>(cpu.segment()));
        throw sim::SessionError(text);
    }
    map_segment_pages(cpu);
    const uint32_t end = base + static_cast<uint32_t>(cpu.segment_bytes().size());
    map_device_range(cpu, 0, base);
    map_device_range(cpu, end, four_gib);
    uc_hook store_hook;
    check_uc(uc_hook_add(cpu.uc(), &store_hook, UC_HOOK_MEM_WRITE_PROT,
                         reinterpret_cast<void*>(on_segment_store), &cpu, base, end - 1),
             "hook the segment's stores");
    uc_hook hook;
    check_uc(uc_hook_add(cpu.uc(), &hook, UC_HOOK_MEM_READ,
                         reinterpret_cast<void*>(on_command_tail_read), &cpu,
                         base + command_tail_first, base + command_tail_last),
             "hook the command tail");
    cpu.command_tail_hook = hook;
}

bool holds_released_pages(EmulatedCpu& cpu, uint64_t address, uint32_t size) {
    const uint64_t base = cpu.segment_base();
    for (uint64_t page = (address - base) / page_size;
         page <= (address + size - 1 - base) / page_size; ++page)
        if (!cpu.code_page(static_cast<uint32_t>(page))) return false;
    return true;
}

void release_code_pages(EmulatedCpu& cpu, uint64_t address, uint32_t size) {
    const uint64_t base = cpu.segment_base();
    for (uint64_t page = (address - base) / page_size;
         page <= (address + size - 1 - base) / page_size; ++page) {
        if (cpu.code_page(static_cast<uint32_t>(page))) continue;
        check_uc(uc_mem_protect(cpu.uc(), base + page * page_size, page_size, UC_PROT_ALL),
                 "give a page of code its stores");
        cpu.set_code_page(static_cast<uint32_t>(page));
    }
}

// The emulator finds the block of each slow load and store by a binary
// search of its blocks in address order, which looks at the middle one
// first. Nearly all of the segment's slow accesses are the stores of the
// stack, held for the hook above; blocks that only fill the count, above
// 4 GiB where no access of a 386 reaches, put the stack's page in the
// middle, so that its stores are found at the first look.
void centre_block_search(EmulatedCpu& cpu, uint32_t page) {
    const auto pages = static_cast<uint32_t>(cpu.segment_bytes().size() / page_size);
    // The blocks below the page (the device range below the segment, the
    // pages before it) and above it (the pages after it, the device range
    // above the segment).
    const uint32_t below = (cpu.segment_base() > 0 ? 1 : 0) + page;
    const uint32_t above = pages - page;
    // With 2 x `below` blocks in all, the middle one is `page`.
    for (uint32_t filler = 0; below + 1 + above + filler < 2 * below; ++filler)
        map_device_range(cpu, four_gib + uint64_t{filler} * page_size,
                         four_gib + uint64_t{filler + 1} * page_size);
}

void stop_watching_command_tail(EmulatedCpu& cpu) {
    if (!cpu.command_tail_hook) return;
    check_uc(uc_hook_del(cpu.uc(), *cpu.command_tail_hook), "unhook the command tail");
    cpu.command_tail_hook.reset();
    // Code translated while the hook was in place reads memory the slow
    // way; translated anew, its reads of the segment are plain host loads.
    const uint64_t base = cpu.segment_base();
    check_uc(uc_ctl_remove_cache(cpu.uc(), base, base + cpu.segment_bytes().size()),
             "drop the segment's translations");
}

}  // namespace simcom
