// The give-back on the C library's own allocator. This program is built without the sanitizers:
// theirs would stand in for the C library's and keep freed memory its own way.
#include "Platform/FreedMemory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <unistd.h>

using namespace fleet;

namespace {

// The process's resident memory, from the kernel's count of its pages.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

// A screen's many small blocks freed among a few that live on: the allocator keeps the pages
// between the survivors, however much was freed, until it is asked to give them back.
TEST(SystemFreePages, GivesBackTheFreedPagesBetweenBlocksThatStay)
{
    if (!SystemFreePages::isSupported())
        GTEST_SKIP() << "this C library cannot give free pages back";
    SystemFreePages pages;
    pages.giveBack();

    // 160 MB in blocks well under any mmap threshold, each one written so that it is resident;
    // every 64th stays, and so does the last, which keeps the heap from shrinking at its top.
    constexpr std::size_t block = 2048, blocks = 80'000, keepEvery = 64;
    std::vector<char*> held(blocks);
    for (auto& p : held) {
        p = static_cast<char*>(std::malloc(block));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5a, block);
    }
    const std::size_t filled = residentBytes();
    for (std::size_t i = 0; i + 1 < blocks; ++i)
        if (i % keepEvery != 0) {
            std::free(held[i]);
            held[i] = nullptr;
        }
    const std::size_t freed = residentBytes();

    pages.giveBack();
    const std::size_t givenBack = residentBytes();
    for (char* p : held)
        std::free(p);

    constexpr std::size_t mb = 1 << 20;
    const std::size_t written = block * blocks;
    // Freeing alone returns next to nothing; the give-back at least half of what was written.
    EXPECT_GT(freed + written / 2, filled)
        << "freeing returned pages by itself: " << filled / mb << " -> " << freed / mb << " MB";
    EXPECT_LT(givenBack + written / 2, freed) << freed / mb << " -> " << givenBack / mb << " MB";
}
