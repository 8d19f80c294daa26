// The recording hosts' ledger of the memory they hand out: every block is zeroed, entered in a
// map with what the host knows of it until it is freed, and a countdown can make allocations
// fail. Freeing what the ledger does not hold fails the test.
#ifndef TESTHOST_BLOCK_LEDGER_H
#define TESTHOST_BLOCK_LEDGER_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace testhost {

// Counts an allocation against the countdown (-1: no limit): false when it is to fail.
inline bool takeAllocation(int& allocationsLeft)
{
    if (allocationsLeft == 0)
        return false;
    if (allocationsLeft > 0)
        --allocationsLeft;
    return true;
}

// A zeroed block of `size` bytes (at least one), entered in the ledger with its info.
template <typename Block>
void* allocateBlock(std::map<void*, Block>& live, int size, Block info)
{
    void* block = std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
    live[block] = std::move(info);
    return block;
}

// Takes a block out of the ledger; one the ledger does not hold fails the test with `unknown`
// and gives false.
template <typename Block>
bool forgetBlock(std::map<void*, Block>& live, void* block, const char* unknown)
{
    auto it = live.find(block);
    if (it == live.end()) {
        ADD_FAILURE() << unknown;
        return false;
    }
    live.erase(it);
    return true;
}

// Frees a block the host handed out; NULL is ignored, and a block the ledger does not hold fails
// the test and is left alone.
template <typename Block>
void freeBlock(std::map<void*, Block>& live, void* block)
{
    if (block && forgetBlock(live, block, "Mem_FreeBlock of a block the host did not hand out"))
        std::free(block);
}

}  // namespace testhost

#endif
