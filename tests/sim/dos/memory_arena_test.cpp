// DOS memory blocks: the .COM program's block, resize, allocate and free.
#include <gtest/gtest.h>

#include "sim/dos/memory_arena.h"

namespace {

using sim::MemoryArena;
namespace err = sim::dos_error;

constexpr uint16_t psp = 0x0800;
constexpr uint16_t top = 0xA000;

TEST(DosMemory, ComProgramOwnsAllMemoryUntilItShrinks) {
    MemoryArena arena(psp, top);
    EXPECT_EQ(arena.block_paragraphs(psp), top - psp);
    auto none = arena.allocate(0x1000);  // 64 KiB
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.value, err::insufficient_memory);
    EXPECT_EQ(none.largest, 0);

    ASSERT_TRUE(arena.resize(psp, 0x1000).ok);
    // The rest less one paragraph for its control block is free.
    EXPECT_EQ(arena.largest_free(), top - psp - 0x1000 - 1u);
    auto block = arena.allocate(0x1000);
    ASSERT_TRUE(block.ok);
    EXPECT_EQ(block.value, psp + 0x1000 + 1);
    EXPECT_EQ(arena.block_paragraphs(block.value), 0x1000u);

    auto too_big = arena.allocate(0xFFFF);
    EXPECT_EQ(too_big.value, err::insufficient_memory);
    EXPECT_EQ(too_big.largest, top - psp - 0x2000 - 2);
    // The largest block reported is one the program can have.
    auto rest = arena.allocate(too_big.largest);
    ASSERT_TRUE(rest.ok);
    EXPECT_EQ(rest.value, psp + 0x2000 + 2);
    EXPECT_EQ(arena.largest_free(), 0u);
}

TEST(DosMemory, ResizeGrowsIntoFreeSpaceAndReportsTheMaximum) {
    MemoryArena arena(psp, top);
    ASSERT_TRUE(arena.resize(psp, 0x100).ok);
    auto block = arena.allocate(0x100);
    ASSERT_TRUE(block.ok);
    // The program block cannot grow past the allocated block above it.
    auto grow = arena.resize(psp, 0x200);
    EXPECT_EQ(grow.value, err::insufficient_memory);
    EXPECT_EQ(grow.largest, 0x100);
    // Once it is freed, the space merges and the program grows back to the top.
    ASSERT_TRUE(arena.free(block.value).ok);
    EXPECT_EQ(arena.largest_free(), top - psp - 0x100 - 1u);
    ASSERT_TRUE(arena.resize(psp, top - psp).ok);
    EXPECT_EQ(arena.largest_free(), 0u);
    EXPECT_EQ(arena.resize(psp, top - psp + 1).largest, top - psp);
}

TEST(DosMemory, UnknownBlocksAreRefused) {
    MemoryArena arena(psp, top);
    ASSERT_TRUE(arena.resize(psp, 0x100).ok);
    auto block = arena.allocate(0x10);
    EXPECT_EQ(arena.free(block.value + 1).value, err::invalid_block);
    EXPECT_TRUE(arena.free(block.value).ok);
    EXPECT_EQ(arena.free(block.value).value, err::invalid_block);  // twice
    EXPECT_EQ(arena.resize(0x1234, 1).value, err::invalid_block);
}

TEST(DosMemory, FaultsHitTheCallAskedFor) {
    sim::MemoryFaults faults;
    faults.resize_error = {1, err::insufficient_memory};
    faults.allocate_error = {2, err::insufficient_memory};
    faults.free_error = {1, err::invalid_block};
    MemoryArena arena(psp, top, faults);
    EXPECT_FALSE(arena.resize(psp, 0x1000).ok);
    EXPECT_EQ(arena.block_paragraphs(psp), top - psp);  // unchanged
    EXPECT_TRUE(arena.resize(psp, 0x1000).ok);
    auto first = arena.allocate(0x10);
    EXPECT_TRUE(first.ok);
    EXPECT_FALSE(arena.allocate(0x10).ok);
    EXPECT_TRUE(arena.allocate(0x10).ok);
    EXPECT_EQ(arena.free(first.value).value, err::invalid_block);
    EXPECT_TRUE(arena.free(first.value).ok);
}

}  // namespace
