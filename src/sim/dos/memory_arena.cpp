/*
 * Keeps the arena as an ordered list of blocks that resize, allocate and free split, join and
 * mark. Each of these calls first counts itself and lets its injected fault answer before the list
 * is touched, so failed calls count too. Splits put the remainder right behind the block, and
 * resize and free end in merge_free, so two free blocks do not stay side by side. Block sizes
 * leave out the one-paragraph control block, which is why sums add 1 and remainders subtract 1.
 */
#include "sim/dos/memory_arena.h"

#include <algorithm>

namespace sim {

MemoryArena::MemoryArena(uint16_t psp_segment, uint16_t memory_top, MemoryFaults faults)
    : faults_(faults) {
    uint32_t size = memory_top > psp_segment ? memory_top - psp_segment : 0;
    blocks_.push_back({psp_segment, size, true});
}

std::optional<uint32_t> MemoryArena::block_paragraphs(uint16_t segment) const {
    for (const Block& b : blocks_)
        if (b.in_use && b.segment == segment) return b.paragraphs;
    return std::nullopt;
}

uint32_t MemoryArena::largest_free() const {
    uint32_t largest = 0;
    for (const Block& b : blocks_)
        if (!b.in_use) largest = std::max(largest, b.paragraphs);
    return largest;
}

std::vector<MemoryArena::Block>::iterator MemoryArena::find_in_use(uint16_t segment) {
    return std::find_if(blocks_.begin(), blocks_.end(),
                        [&](const Block& b) { return b.in_use && b.segment == segment; });
}

// Neighbouring free blocks become one, their control blocks joining the data.
void MemoryArena::merge_free() {
    // After a join i stays put, so a run of three free blocks collapses into one: sizes 5, 3 and 2
    // give 5 + 1 + 3 = 9, then 9 + 1 + 2 = 12.
    for (size_t i = 0; i + 1 < blocks_.size();) {
        if (!blocks_[i].in_use && !blocks_[i + 1].in_use) {
            blocks_[i].paragraphs += 1 + blocks_[i + 1].paragraphs;
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

MemoryResult MemoryArena::resize(uint16_t segment, uint16_t paragraphs) {
    if (faults_.resize_error.hits(++resizes_)) return {false, faults_.resize_error.error, 0};
    auto block = find_in_use(segment);
    if (block == blocks_.end()) return {false, dos_error::invalid_block, 0};

    auto next = block + 1;
    const bool next_free = next != blocks_.end() && !next->in_use;
    // Joining the free block behind also gains its control block: 100 paragraphs before a free 20
    // can grow to 121. A refusal reports this figure and changes no block.
    const uint32_t available = block->paragraphs + (next_free ? 1 + next->paragraphs : 0);
    if (paragraphs > available)
        return {false, dos_error::insufficient_memory, static_cast<uint16_t>(available)};

    const uint32_t old_size = block->paragraphs;
    const size_t index = static_cast<size_t>(block - blocks_.begin());
    if (next_free) blocks_.erase(next);  // taken back; what remains is re-made below
    Block& b = blocks_[index];
    const uint32_t total = next_free ? available : old_size;
    b.paragraphs = paragraphs;
    // What is left needs a paragraph for its control block; a single spare
    // paragraph becomes an empty free block, as DOS leaves it.
    if (total > paragraphs) {
        // Shrinking those 121 paragraphs to 40 leaves a free block of 80 that starts 41 paragraphs
        // above this one.
        Block rest{b.segment + paragraphs + 1, total - paragraphs - 1, false};
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
    }
    merge_free();
    return {true, 0, 0};
}

MemoryResult MemoryArena::allocate(uint16_t paragraphs) {
    if (faults_.allocate_error.hits(++allocations_))
        return {false, faults_.allocate_error.error, 0};
    // First fit, as DOS allocates by default.
    for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.in_use || b.paragraphs < paragraphs) continue;
        const uint32_t spare = b.paragraphs - paragraphs;
        b.in_use = true;
        b.paragraphs = paragraphs;
        // The segment is copied out before the insert below, which may move the vector's storage
        // and leave b dangling.
        const uint16_t segment = static_cast<uint16_t>(b.segment);
        if (spare > 0) {
            Block rest{b.segment + paragraphs + 1, spare - 1, false};
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        }
        return {true, segment, 0};
    }
    return {false, dos_error::insufficient_memory, static_cast<uint16_t>(largest_free())};
}

DosResult MemoryArena::free(uint16_t segment) {
    if (faults_.free_error.hits(++frees_)) return DosResult::error(faults_.free_error.error);
    auto block = find_in_use(segment);
    if (block == blocks_.end()) return DosResult::error(dos_error::invalid_block);
    block->in_use = false;
    merge_free();
    return DosResult::success(0);
}

}  // namespace sim
