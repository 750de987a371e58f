/*
 * Tests how a file-backed queue loads a folder left in a mixed state and how it behaves when its
 * folder cannot be made. The first test fills a folder with whole, torn, empty and temporary files
 * before loading; the second blocks the folder's path and checks the add result, the depth and the
 * log.
 */
#include <gtest/gtest.h>

#include "FileQueueTestSupport.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"
#include "ZeraZov/Delivery/FileQueue/ZeraZovQueueFolder.h"
#include "tests/support/DebugLogSwitch.h"

namespace zerazov_file_queue_tests {
namespace {

namespace fs = std::filesystem;
using zerazov::ZeraZovFileBackedQueue;

TEST(QueueLoadingTest, TornEmptyAndHalfWrittenFilesDoNotStopTheLoader) {
    platform::TemporaryDirectory directory;
    const auto& folder = directory.path();
    const zerazov::ZeraZovQueueFolder files(folder);
    ASSERT_TRUE(files.write("1-whole", recordFor(1)).ok());
    writeText(folder / "2-torn", recordFor(2).substr(0, 40));
    writeText(folder / "3-empty", "");
    writeText(folder / "4-interrupted.tmp-Xy12Zq", recordFor(4).substr(0, 10));
    // Aged so the loader treats this temporary file as abandoned and deletes it; the young one
    // below is left for whichever queue is filling it.
    makeOld(folder / "4-interrupted.tmp-Xy12Zq");
    // Another queue on the folder may be filling a young one: it stays.
    writeText(folder / "6-being-filled.tmp-write", recordFor(6).substr(0, 10));
    ASSERT_TRUE(files.write("5-whole", recordFor(5)).ok());

    ZeraZovFileBackedQueue queue(folder);
    queue.setup({});

    // The two whole records plus the torn and empty files make four; neither temporary file is
    // counted.
    EXPECT_EQ(queue.depth(), 4u);
    EXPECT_FALSE(fs::exists(folder / "4-interrupted.tmp-Xy12Zq"));
    EXPECT_TRUE(fs::exists(folder / "6-being-filled.tmp-write"));
    const auto batch = peekAll(queue);
    ASSERT_EQ(batch.records.size(), 4u);
    // The torn bytes reach the reader as they are; its decoder drops them.
    std::vector<std::uint64_t> whole;
    for (const auto& record : batch.records) {
        if (auto id = idOfRecord(record)) whole.push_back(*id);
    }
    // Sorted so the check does not depend on the order the loader gives files with close creation
    // times.
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(whole, (std::vector<std::uint64_t>{1, 5}));
}

TEST(QueueLoadingTest, AFolderThatCannotBeMadeLeavesAnEmptyQueueAndSaysWhy) {
    platform::TemporaryDirectory directory;
    const auto folder = directory.path() / "queue";
    writeText(folder, "a file in the way");
    // Files at the folder's path and beside it leave no place for the folder to be made.
    writeText(directory.path() / "queue.aside", "and one beside it");
    // Held in an optional so it can be reset right after the add, before the log is checked.
    std::optional<tessivar::testing::DebugLogSwitch> debug{std::in_place};
    platform::LogCapture log;

    ZeraZovFileBackedQueue queue(folder);
    queue.setup({});
    const bool added = queue.add(recordFor(1)).stored;
    debug.reset();

    EXPECT_FALSE(added);
    EXPECT_EQ(queue.depth(), 0u);
    const auto lines = log.lines();
    const auto logged = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with("[ZeraZov] " + start); });
    };
    // One line is expected from each stage: making the folder, loading it, and the failed add.
    EXPECT_TRUE(logged("Error trying to create caching folder "));
    EXPECT_TRUE(logged("Failed to load files for queue "));
    EXPECT_TRUE(logged("Could not write file "));
}

}  // namespace
}  // namespace zerazov_file_queue_tests
