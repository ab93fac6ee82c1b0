// DOS memory blocks (INT 21h AH=48h, 49h, 4Ah) in conventional memory. Every
// block is preceded by its one-paragraph control block, so splitting a block
// costs a paragraph and freeing neighbours merges them back. A .COM program
// starts owning one block from its PSP up to the top of memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/dos/dos_result.h"
#include "sim/dos/file_faults.h"

namespace sim {

struct MemoryFaults {
    CallFault resize_error{0, dos_error::insufficient_memory};
    CallFault allocate_error{0, dos_error::insufficient_memory};
    CallFault free_error{0, dos_error::invalid_block};
};

class MemoryArena {
  public:
    // The program's block is `psp_segment` .. `memory_top` - 1.
    MemoryArena(uint16_t psp_segment, uint16_t memory_top, MemoryFaults faults = {});

    MemoryResult resize(uint16_t segment, uint16_t paragraphs);  // AH=4Ah, ES, BX
    MemoryResult allocate(uint16_t paragraphs);                  // AH=48h, BX
    DosResult free(uint16_t segment);                            // AH=49h, ES

    // Paragraphs of the block in use at `segment`, if one starts there.
    std::optional<uint32_t> block_paragraphs(uint16_t segment) const;
    // The largest free block, in paragraphs.
    uint32_t largest_free() const;

  private:
    struct Block {
        uint32_t segment;     // first paragraph of the data (its control block is below)
        uint32_t paragraphs;  // size of the data
        bool in_use;
    };

    std::vector<Block>::iterator find_in_use(uint16_t segment);
    void merge_free();

    std::vector<Block> blocks_;  // in address order, covering the arena without gaps
    MemoryFaults faults_;
    unsigned resizes_ = 0, allocations_ = 0, frees_ = 0;
};

}  // namespace sim
