#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// What a call that can fail answers: nothing when it went well, or the
// failure's text. Being [[nodiscard]], a caller that drops it does not compile
// (under -Werror); one that means to ignore a failure says so with a cast to
// void and a comment why.
class [[nodiscard]] Failure {
public:
    Failure() = default;
    Failure(std::nullopt_t) {}                                            // NOLINT(google-explicit-constructor)
    Failure(std::string text) : failed_(true), text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    Failure(const char* text) : Failure(std::string(text)) {}             // NOLINT(google-explicit-constructor)
    // A failure with the system's error number behind it, for callers that act
    // on the cause (a missing file, a link refused) and not only tell it.
    Failure(std::string text, int errorNumber) : failed_(true), text_(std::move(text)), errorNumber_(errorNumber) {}
    // A system call's failure: the number's own text, and the number.
    static Failure ofErrorNumber(int errorNumber);

    // Asked by name: beside optionals and pointers, where true means "there is
    // one", a bare `if (failure)` reads the wrong way round. The conversion is
    // deleted so that no test of a Failure goes without saying what it asks.
    bool failed() const noexcept { return failed_; }
    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const = delete;
    // Why it failed; empty when it did not.
    const std::string& operator*() const noexcept { return text_; }
    const std::string* operator->() const noexcept { return &text_; }
    // The system's error number behind the failure; 0 when none was given.
    int errorNumber() const noexcept { return errorNumber_; }

    friend bool operator==(const Failure&, const Failure&) = default;
    // "no failure", or the text: what a failed test assertion shows.
    friend std::ostream& operator<<(std::ostream& out, const Failure& failure);

private:
    bool failed_ = false;
    std::string text_;
    int errorNumber_ = 0;
};

}  // namespace platform
