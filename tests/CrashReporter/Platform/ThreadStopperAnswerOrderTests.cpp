// A stop waits for the threads in the order they are listed, but they answer in
// the order the machine schedules them: the first listed may answer last, after
// its first deadline, while the others keep answering. It is still waited for,
// so the report holds its stack.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Platform/zzcrash_thread_list.h"
#include "CrashReporter/Platform/zzcrash_thread_stopper.h"
#include "tests/support/WaitUntil.h"

namespace {

using tessivar::testing::waitUntil;
constexpr std::chrono::milliseconds pollEvery(1);

void holdStopSignal(bool held) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, zzcrash_thread_stop_signal());
    pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Threads that take the stop signal one after another, each a fifth of the
// timeout after the one before it answered (the sleep paces them: load only
// makes a turn longer, and a turn would have to stall four fifths of the
// timeout to miss). The last takes it only once the stop's first deadline has
// passed, so that it answers past one timeout while the others kept answering
// all along, never a whole timeout apart.
class ThreadsAnsweringInTurn {
public:
    static constexpr int count = 6;
    static constexpr std::int64_t timeoutMs = 1000;

    ThreadsAnsweringInTurn() {
        for (int turn = 0; turn < count; ++turn) {
            threads_.emplace_back([this, turn] {
                holdStopSignal(true);
                ids_[turn] = zzcrash_thread_self();
                waitUntil([&] { return answering_.load(); }, std::chrono::seconds(5), pollEvery);
                if (turn > 0) {
                    waitUntil([&] { return zzcrash_thread_stopped_context(ids_[turn - 1]) != nullptr; },
                              std::chrono::seconds(5), pollEvery);
                }
                if (turn == count - 1) {
                    waitUntil([&] { return Clock::now() > firstDeadline_; }, std::chrono::seconds(5), pollEvery);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs / 5));
                }
                holdStopSignal(false);
            });
        }
        waitUntil([&] { return std::all_of(ids_, ids_ + count, [](auto& id) { return id.load() != 0; }); },
                  std::chrono::seconds(5), pollEvery);
    }
    ~ThreadsAnsweringInTurn() {
        answering_ = true;
        for (auto& thread : threads_) thread.join();
    }

    // The one that answers last listed first, then the others in their turns.
    zzcrash_thread_list lastListedFirst() const {
        zzcrash_thread_list list{};
        list.threads[list.count++] = ids_[count - 1];
        for (int turn = 0; turn < count - 1; ++turn) list.threads[list.count++] = ids_[turn];
        list.complete = true;
        return list;
    }
    zzcrash_thread_t last() const { return ids_[count - 1]; }
    // Called just before the stop is asked for: its first deadline is a
    // timeout from now.
    void stopBegins() { firstDeadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs); }
    void beginAnswering() { answering_ = true; }

private:
    using Clock = std::chrono::steady_clock;
    std::vector<std::thread> threads_;
    std::atomic<zzcrash_thread_t> ids_[count]{};
    std::atomic<bool> answering_{false};
    Clock::time_point firstDeadline_{};
};

TEST(ThreadStopperAnswerOrder, TheFirstListedThreadAnsweringLastIsWaitedForWhileOthersKeepAnswering) {
    ASSERT_TRUE(zzcrash_thread_stopper_install());
    for (const bool oneByOne : {false, true}) {
        SCOPED_TRACE(oneByOne ? "each awaited in list order" : "all awaited at once");
        ThreadsAnsweringInTurn threads;
        const auto list = threads.lastListedFirst();
        threads.stopBegins();
        ASSERT_EQ(zzcrash_threads_request_stop(&list, zzcrash_thread_self(), ThreadsAnsweringInTurn::timeoutMs),
                  ThreadsAnsweringInTurn::count);
        threads.beginAnswering();
        int stopped = 0;
        if (oneByOne) {
            for (std::uint32_t i = 0; i < list.count; ++i) stopped += zzcrash_thread_await_stopped(list.threads[i]);
        } else {
            stopped = zzcrash_threads_await_stop();
        }
        const bool lastKept = zzcrash_thread_stopped_context(threads.last()) != nullptr;
        zzcrash_threads_resume();
        EXPECT_EQ(stopped, ThreadsAnsweringInTurn::count);
        EXPECT_TRUE(lastKept) << "the first listed was given up on at its first deadline";
    }
}

}  // namespace
