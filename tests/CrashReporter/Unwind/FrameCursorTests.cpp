// The frame walker's steps on made-up stacks: the first frame, the end of a
// walk, the frame-pointer chain in images without unwind tables (where the
// mappings cannot be read too), and the walker's own codes.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"
#include "CrashReporter/Platform/zzcrash_memory_read.h"
#include "tests/CrashReporter/Support/ForkedChild.h"

namespace {

// An image format with no unwind tables at all: each record is the 64 KiB it names.
zzcrash_error_t initBareImage(zzcrash_async_image* image, zzcrash_task_t, const char*, std::uint64_t header) {
    image->header_address = header;
    image->text_size = 0x10000;
    return ZZCRASH_ESUCCESS;
}
void freeBareImage(zzcrash_async_image*) {}
const zzcrash_async_image_format bareFormat{sizeof(zzcrash_async_image), initBareImage, freeBareImage};

constexpr std::uint64_t codeBase = 0x40000000;  // where the bare image is

class BareImage : public ::testing::Test {
protected:
    BareImage() {
        zzcrash_async_image_list_init(&list_, ZZCRASH_TASK_SELF, &bareFormat);
        zzcrash_async_image_list_append(&list_, codeBase, "bare");
        zzcrash_async_thread_state_init(&state_, ZZCRASH_CPU_TYPE_X86_64);
    }
    ~BareImage() override {
        zzcrash_async_frame_cursor_free(&cursor_);
        zzcrash_async_image_list_free(&list_);
    }

    // Frame i's saved frame pointer and return address live at chain_[2i], chain_[2i+1].
    void chain(std::initializer_list<std::uint64_t> returnAddresses) {
        std::size_t i = 0;
        for (std::uint64_t pc : returnAddresses) {
            chain_[2 * i] = reinterpret_cast<std::uint64_t>(&chain_[2 * i + 2]);
            chain_[2 * i + 1] = pc;
            ++i;
        }
        chain_[2 * i] = 0;
        zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RIP, codeBase + 0x10);
        zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RBP, reinterpret_cast<std::uint64_t>(chain_));
        zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RSP, reinterpret_cast<std::uint64_t>(chain_) - 64);
        zzcrash_async_frame_cursor_init(&cursor_, ZZCRASH_TASK_SELF, &state_, &list_);
    }
    std::uint64_t pc() const { return zzcrash_async_thread_state_get_reg(&cursor_.frame, ZZCRASH_REG_IP); }

    zzcrash_async_image_list list_{};
    zzcrash_async_thread_state state_{};
    zzcrash_async_frame_cursor cursor_{};
    std::uint64_t chain_[16] = {};
};

TEST_F(BareImage, TheFirstFrameIsTheStateItself) {
    zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RIP, 0x1234);
    zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RSP, 8);  // nothing could be read there
    zzcrash_async_frame_cursor_init(&cursor_, ZZCRASH_TASK_SELF, &state_, &list_);
    EXPECT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(cursor_.depth, 1u);
    EXPECT_EQ(pc(), 0x1234u);
}

// Neither table-driven reader can help in an image without tables; the
// frame-pointer chain can, as far as it goes.
TEST_F(BareImage, FramePointerChainWithoutUnwindTables) {
    chain({codeBase + 0x100, codeBase + 0x200, 0x1001});
    const zzcrash_async_frame_reader compact = zzcrash_async_frame_read_compact_unwind;
    const zzcrash_async_frame_reader dwarf = zzcrash_async_frame_read_dwarf;
    ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(zzcrash_async_frame_cursor_step(&cursor_, &compact, 1), ZZCRASH_FRAME_ENOTSUP);
    EXPECT_EQ(zzcrash_async_frame_cursor_step(&cursor_, &dwarf, 1), ZZCRASH_FRAME_ENOFRAME);
    for (std::uint64_t expected : {codeBase + 0x100, codeBase + 0x200, std::uint64_t{0x1001}}) {
        ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
        EXPECT_EQ(pc(), expected);
    }
    EXPECT_EQ(cursor_.depth, 4u);
    std::uint64_t value = 0;
    EXPECT_EQ(zzcrash_async_frame_cursor_get_reg(&cursor_, ZZCRASH_X86_64_RBP, &value), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(value, reinterpret_cast<std::uint64_t>(&chain_[6]));
    // The caller's stack pointer is just above the record it was read from.
    EXPECT_EQ(zzcrash_async_frame_cursor_get_reg(&cursor_, ZZCRASH_X86_64_RSP, &value), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(value, reinterpret_cast<std::uint64_t>(&chain_[6]));
    // The chain ends with a frame pointer of 0.
    EXPECT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ENOFRAME);
}

TEST_F(BareImage, ACallerInTheFirstPageEndsTheWalk) {
    for (std::uint64_t caller : {std::uint64_t{0}, std::uint64_t{4096}}) {
        chain({caller});
        ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
        EXPECT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ENOFRAME) << caller;
        EXPECT_EQ(cursor_.depth, 1u);
    }
}

// A frame pointer below the stack pointer the chain itself gives (just above
// the record it was read from) is none: the chain is not followed there.
TEST_F(BareImage, AChainThatTurnsDownTheStackIsNotFollowed) {
    chain({codeBase + 0x100, codeBase + 0x200});
    chain_[2] = reinterpret_cast<std::uint64_t>(&chain_[0]) - 64;  // the second frame points below the first
    ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(pc(), codeBase + 0x200);
    // Nor is the word on top of the stack (the chain's end, 0) a return address.
    EXPECT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ENOFRAME);
    EXPECT_EQ(cursor_.depth, 3u);
}

// A record that names itself as its caller's would yield its frame for
// ever (the writer would record the same frame hundreds of times).
TEST_F(BareImage, AChainThatPointsAtItselfEnds) {
    chain({codeBase + 0x100, codeBase + 0x200});
    chain_[2] = reinterpret_cast<std::uint64_t>(&chain_[2]);
    std::vector<std::uint64_t> pcs;
    zzcrash_async_frame_error end = ZZCRASH_FRAME_ESUCCESS;
    while (pcs.size() < 16 && (end = zzcrash_async_frame_cursor_next(&cursor_)) == ZZCRASH_FRAME_ESUCCESS)
        pcs.push_back(pc());
    EXPECT_EQ(pcs, (std::vector<std::uint64_t>{codeBase + 0x10, codeBase + 0x100, codeBase + 0x200}));
    EXPECT_NE(end, ZZCRASH_FRAME_ESUCCESS);
}

zzcrash_memory_mapping_answer noMappingsToRead(std::uint64_t, std::uint64_t*, std::uint64_t*) {
    return ZZCRASH_MAPPING_UNKNOWN;
}

// Where the mappings cannot be read (no /proc mounted), a frame record is
// taken from the stack pointer up through memory mapped without a hole, by
// the stack size limit at most: a record there is followed; one below the
// stack pointer, past a hole or past that reach is no frame's. A stack of
// its own, the reach and a page more, with a hole one page up.
TEST_F(BareImage, WithoutTheMappingsAFrameRecordLiesAboveTheStackPointerWithoutAHoleWithinAStacksReach) {
    constexpr std::uint64_t reach = 1 << 20;  // the child's stack size limit
    constexpr std::uint64_t page = 4096;
    auto* stack =
        static_cast<char*>(mmap(nullptr, reach + 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(stack, MAP_FAILED);
    ASSERT_EQ(munmap(stack + page, page), 0);
    const auto at = [stack](std::uint64_t offset) { return reinterpret_cast<std::uint64_t>(stack) + offset; };
    const struct {
        const char* where;
        std::uint64_t sp;
        std::uint64_t fp;
        char followed;
    } cases[] = {
        {"above the stack pointer", at(64), at(128), 'F'},
        {"at the stack pointer", at(64), at(64), 'F'},
        {"below the stack pointer", at(128), at(64), '-'},
        {"past the hole", at(64), at(2 * page), '-'},
        {"ending where the reach ends", at(2 * page), at(2 * page + reach - 16), 'F'},
        {"ending past the reach", at(2 * page), at(2 * page + reach - 8), '-'},
    };
    std::string expected;
    for (const auto& c : cases) expected += c.followed;
    const auto result = tessivar::testing::runForked(
        [&](int output) {
            zzcrash_memory_read_refresh_process();  // the reads name this child, not its parent
            rlimit limit{};
            if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_max < reach) return 1;
            limit.rlim_cur = reach;
            if (setrlimit(RLIMIT_STACK, &limit) != 0) return 1;
            std::string seen;
            for (const auto& c : cases) {
                const std::uint64_t record[2] = {0, codeBase + 0x100};
                std::memcpy(reinterpret_cast<void*>(c.fp), record, sizeof record);
                zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RIP, codeBase + 0x10);
                zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RBP, c.fp);
                zzcrash_async_thread_state_set_reg(&state_, ZZCRASH_X86_64_RSP, c.sp);
                zzcrash_async_frame_cursor_init(&cursor_, ZZCRASH_TASK_SELF, &state_, &list_);
                zzcrash_async_frame_cursor_set_mappings(&cursor_, noMappingsToRead);
                const bool followed = zzcrash_async_frame_cursor_next(&cursor_) == ZZCRASH_FRAME_ESUCCESS &&
                                      zzcrash_async_frame_cursor_next(&cursor_) == ZZCRASH_FRAME_ESUCCESS &&
                                      pc() == codeBase + 0x100;
                seen += followed ? 'F' : '-';
            }
            return write(output, seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 2;
        },
        std::chrono::seconds(30));
    munmap(stack, reach + 3 * page);
    ASSERT_TRUE(result.exitedWith(0)) << "wait status " << result.status;
    EXPECT_EQ(result.output, expected) << "F: followed; in the order of the cases";
}

TEST_F(BareImage, ReadersNeedAPc) {
    chain({codeBase + 0x100});
    ASSERT_EQ(zzcrash_async_frame_cursor_next(&cursor_), ZZCRASH_FRAME_ESUCCESS);
    EXPECT_EQ(zzcrash_async_frame_cursor_step(&cursor_, nullptr, 0), ZZCRASH_FRAME_EINVAL);
    zzcrash_async_thread_state_clear_reg(&cursor_.frame, ZZCRASH_REG_IP);
    EXPECT_EQ(zzcrash_async_frame_read_dwarf(&cursor_, nullptr), ZZCRASH_FRAME_EBADFRAME);
    EXPECT_EQ(zzcrash_async_frame_read_compact_unwind(&cursor_, nullptr), ZZCRASH_FRAME_EBADFRAME);
    zzcrash_async_thread_state_set_reg(&cursor_.frame, ZZCRASH_REG_IP, 0);
    EXPECT_EQ(zzcrash_async_frame_read_dwarf(&cursor_, nullptr), ZZCRASH_FRAME_ENOTSUP);
    zzcrash_async_thread_state_clear_reg(&cursor_.frame, ZZCRASH_REG_FP);
    EXPECT_EQ(zzcrash_async_frame_read_frame_pointer(&cursor_, nullptr), ZZCRASH_FRAME_EBADFRAME);
}

TEST(FrameWalker, ErrorTexts) {
    const char* const texts[] = {"No error",        "Unknown error",           "No frames are available",
                                 "Corrupted frame", "Operation not supported", "Invalid argument",
                                 "Internal error",  "Invalid register",        "Unhandled error code"};
    for (int code = 0; code < 9; ++code) EXPECT_STREQ(zzcrash_async_frame_error_text(code), texts[code]) << code;
    EXPECT_STREQ(zzcrash_async_frame_error_text(-1), "Unhandled error code");
}

}  // namespace
