// The mapping that holds an address, as a crash reads it from /proc/self/maps:
// against mappings the test laid out itself, and a thread's stack against the
// C library's record of it; a list that cannot be read says so, and the run
// of mappings without a hole stands for it.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CrashReporter/Platform/zzcrash_memory_mapping.h"
#include "tests/CrashReporter/Support/ForkedChild.h"

namespace {

namespace fs = std::filesystem;

// A file whose path is longer than any read of the list: its line ends in
// another read than it starts.
fs::path fileAtALongPath(const fs::path& base) {
    fs::path folder = base;
    for (int i = 0; i < 12; ++i) folder /= std::string(200, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const fs::path file = folder / "page";
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ftruncate(fd, sysconf(_SC_PAGESIZE)) == 0;
    if (fd >= 0) close(fd);
    return sized ? file : fs::path();
}

// The long-named file's page, then a page of its own (another mapping, as it
// is anonymous and writable), then nothing.
class LaidOutMappings : public ::testing::Test {
protected:
    LaidOutMappings() : base_(fs::temp_directory_path() / ("memory-mapping-" + std::to_string(getpid()))) {
        const fs::path file = fileAtALongPath(base_);
        const int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;  // the test fails on finding no pages
        void* reserved = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (reserved != MAP_FAILED) layOut(static_cast<char*>(reserved), fd);
        close(fd);
    }
    ~LaidOutMappings() override {
        if (pages_) munmap(pages_, 2 * page_);
        fs::remove_all(base_);
    }

    void layOut(char* pages, int fd) {
        pages_ = pages;
        mmap(pages_, page_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        mprotect(pages_ + page_, page_, PROT_READ | PROT_WRITE);
        munmap(pages_ + 2 * page_, page_);
    }

    const fs::path base_;
    const std::size_t page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char* pages_ = nullptr;
};

TEST_F(LaidOutMappings, EachAddressIsHeldByItsOwnMappingAlone) {
    ASSERT_NE(pages_, nullptr);
    const auto at = [this](std::size_t offset) { return reinterpret_cast<std::uint64_t>(pages_ + offset); };
    const struct {
        const char* where;
        std::uint64_t address;
        zzcrash_memory_mapping_answer answer;
        std::uint64_t start;
        std::uint64_t end;
    } cases[] = {
        {"the file's page", at(7), ZZCRASH_MAPPING_FOUND, at(0), at(page_)},
        {"the first byte after it", at(page_), ZZCRASH_MAPPING_FOUND, at(page_), at(2 * page_)},
        {"the last byte of the page", at(2 * page_ - 1), ZZCRASH_MAPPING_FOUND, at(page_), at(2 * page_)},
        {"the end, where nothing is mapped", at(2 * page_), ZZCRASH_MAPPING_NONE, 0, 0},
    };
    for (const auto& place : cases) {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        EXPECT_EQ(zzcrash_memory_mapping_holding(place.address, &start, &end), place.answer) << place.where;
        EXPECT_EQ(start, place.start) << place.where;
        EXPECT_EQ(end, place.end) << place.where;
    }
}

// Where the list cannot be read, a run of mappings ends at the first hole.
TEST_F(LaidOutMappings, RunWithoutAHoleToTheFirstOne) {
    ASSERT_NE(pages_, nullptr);
    const auto at = [this](std::size_t offset) { return reinterpret_cast<std::uint64_t>(pages_ + offset); };
    const struct {
        const char* from;
        std::uint64_t address;
        std::uint64_t reach;
        std::uint64_t end;
    } cases[] = {
        {"the file's page", at(7), 1 << 20, at(2 * page_)},
        {"the last byte of the next", at(2 * page_ - 1), 1 << 20, at(2 * page_)},
        {"the file's page, a page on at most", at(0), page_, at(page_)},
        {"the hole", at(2 * page_), 1 << 20, at(2 * page_)},
    };
    for (const auto& c : cases) EXPECT_EQ(zzcrash_memory_mapped_end(c.address, c.reach), c.end) << c.from;
}

// What a crash takes as another thread's stack, asked from the thread that
// writes the report, holds all of it.
TEST(MemoryMapping, AnotherThreadsStackLiesInTheMappingItsStackPointerIsIn) {
    struct Stack {
        std::uint64_t local;  // an address on it
        void* start;          // as the C library records it
        std::size_t size;
    };
    std::promise<Stack> stackOfThread;
    std::promise<void> looked;
    std::thread other([&] {
        const int local = 0;
        Stack stack{reinterpret_cast<std::uint64_t>(&local), nullptr, 0};
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstack(&attributes, &stack.start, &stack.size);
            pthread_attr_destroy(&attributes);
        }
        stackOfThread.set_value(stack);
        looked.get_future().wait();
    });
    const Stack stack = stackOfThread.get_future().get();
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    const auto answer = zzcrash_memory_mapping_holding(stack.local, &start, &end);
    looked.set_value();
    other.join();
    ASSERT_EQ(answer, ZZCRASH_MAPPING_FOUND);
    ASSERT_NE(stack.size, 0u);
    EXPECT_LE(start, reinterpret_cast<std::uint64_t>(stack.start));
    EXPECT_GE(end, reinterpret_cast<std::uint64_t>(stack.start) + stack.size);
}

// A list that cannot be read, as where /proc is not mounted, is told apart
// from one that holds no mapping of the address: here the process has no
// descriptor left to open it with.
TEST(MemoryMapping, AListThatCannotBeReadGivesNoAnswer) {
    const auto result = tessivar::testing::runForked(
        [](int) {
            const rlimit few{32, 32};
            if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 90;
            while (open("/dev/null", O_RDONLY) >= 0) {}
            const int local = 0;
            std::uint64_t start = 0;
            std::uint64_t end = 0;
            return static_cast<int>(
                zzcrash_memory_mapping_holding(reinterpret_cast<std::uint64_t>(&local), &start, &end));
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(result.exitedWith(ZZCRASH_MAPPING_UNKNOWN)) << "wait status " << result.status;
}

}  // namespace
