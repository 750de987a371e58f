#pragma once
#include <functional>
#include <memory>
#include <thread>

#include "Platform/Foundation/MainQueue.h"

// The main queue of a program without an event loop: what the client hands it
// (its flush timer, the notice that it started) never runs, so the program
// sends what it captured itself before it ends (ZeraZovSDK::flushAndWait).
class LooplessMainQueue final : public platform::MainQueue {
public:
    void async(std::function<void()>) override {}
    void asyncAfter(double, std::shared_ptr<platform::WorkItem>) override {}
    std::shared_ptr<platform::RepeatingTimer> scheduleRepeating(
        double, std::function<void(platform::RepeatingTimer&)>) override {
        return std::make_shared<Timer>();
    }
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

private:
    class Timer final : public platform::RepeatingTimer {
    public:
        void invalidate() override { valid_ = false; }
        bool isValid() const override { return valid_; }

    private:
        bool valid_ = true;
    };

    const std::thread::id mainThread_ = std::this_thread::get_id();
};
