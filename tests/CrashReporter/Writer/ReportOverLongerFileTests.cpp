// A crash report written where a longer file already lies (an earlier, longer
// report; bytes of another kind) is cut to its own length: what the earlier file
// held past the new report's end would read as part of it, or spoil it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Async/zzcrash_async_thread_state.h"
#include "CrashReporter/Images/zzcrash_elf_image_list.h"
#include "CrashReporter/Platform/zzcrash_thread_stopper.h"
#include "CrashReporter/Writer/zzcrash_crash_context.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "tests/CrashReporter/Writer/LogReading.h"
#include "tests/CrashReporter/Writer/WriterHarness.h"

namespace {

namespace fs = std::filesystem;
using tessivar::testing::decodedLog;
using tessivar::testing::protocReading;
using tessivar::testing::SignalOnly;

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A crash context as enabling makes one, writing to a file of a private folder.
class ReportContext {
public:
    // The thread stopper is installed and the image list is filled from this process before any
    // report is written. Both are read while a report is written.
    explicit ReportContext(const fs::path& report) : context_(new zzcrash_crash_context{}) {
        zzcrash_thread_stopper_install();
        zzcrash_async_image_list_init(&images_, ZZCRASH_TASK_SELF, &zzcrash_async_elf_image_format);
        zzcrash_elf_image_list_refresh(&images_);
        EXPECT_EQ(zzcrash_log_writer_init(&context_->writer, "com.brel.tessivar", "1", "1.0.0",
                                          ZZCRASH_SYMBOL_STRATEGY_SYMBOL_TABLE, false),
                  ZZCRASH_ESUCCESS);
        // The report file is named relative to this folder descriptor, so the folder must stay
        // open until the destructor.
        folder_ = open(report.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(folder_, 0) << report.parent_path();
        zzcrash_set_report_file(context_.get(), folder_, report.filename().c_str());
        context_->images = &images_;
    }
    // The folder is closed only if opening it worked.
    ~ReportContext() {
        zzcrash_log_writer_free(&context_->writer);
        zzcrash_async_image_list_free(&images_);
        if (folder_ >= 0) close(folder_);
    }
    // A copy would free the same writer and image list, and close the same folder, a second time.
    ReportContext(const ReportContext&) = delete;
    ReportContext& operator=(const ReportContext&) = delete;

    zzcrash_log_writer* writer() { return &context_->writer; }

    // The report of a crash of the calling thread, described from here.
    zzcrash_error_t writeReport() {
        // The request names the context, the calling thread, and a SIGSEGV with code SEGV_MAPERR
        // at address 0x10.
        zzcrash_write_report_request request{context_.get(), zzcrash_thread_self(), &signal_};
        // Captures this thread's registers and hands them, with the request, to the writer's
        // callback. The result is what the callback returns.
        return zzcrash_async_thread_state_current(zzcrash_write_report_callback, &request);
    }

private:
    std::unique_ptr<zzcrash_crash_context> context_;
    int folder_ = -1;
    zzcrash_async_image_list images_{};
    // segv_ is declared before signal_, so it is built before signal_ is initialized from it.
    const SignalOnly segv_{{SIGSEGV, SEGV_MAPERR, 0x10}};
    const zzcrash_log_signal_info signal_ = segv_.info();
};

TEST(CrashReportOverALongerFile, IsCutToItsOwnLength) {
    const struct {
        const char* what;
        bool earlierReport;  // else bytes of another kind
    } cases[] = {{"an earlier, longer report", true}, {"a longer file of other bytes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TemporaryDirectory folder;
        const fs::path report = folder.path() / "live_report.zzcrash";
        ReportContext context(report);
        if (c.earlierReport) {
            // 256 KiB of custom data makes the first report far longer than the second, which
            // carries none.
            const std::string bulky(256 * 1024, 'x');
            zzcrash_log_writer_set_custom_data(context.writer(), bulky.data(), bulky.size());
            ASSERT_EQ(context.writeReport(), ZZCRASH_ESUCCESS);
            // Clearing the data means any custom data found after the second write can only be the
            // first report's leftover bytes.
            zzcrash_log_writer_set_custom_data(context.writer(), nullptr, 0);
        } else {
            // 1 MiB of 0xff bytes, longer than either report written here.
            std::ofstream(report, std::ios::binary) << std::string(1024 * 1024, '\xff');
        }
        const auto earlierSize = fs::file_size(report);

        ASSERT_EQ(context.writeReport(), ZZCRASH_ESUCCESS);

        const auto bytes = bytesOf(report);
        // A size below the earlier one shows the file was cut and not just overwritten from its
        // start.
        EXPECT_LT(bytes.size(), earlierSize);
        const auto decoded = decodedLog(bytes);
        EXPECT_TRUE(decoded);
        if (decoded) {
            EXPECT_FALSE(decoded->customData()) << "the earlier report's custom data reads as this one's";
        }
        // The bytes must also give a non-empty protocReading, beyond decoding in decodedLog.
        EXPECT_FALSE(protocReading(bytes).empty());
    }
}

}  // namespace
