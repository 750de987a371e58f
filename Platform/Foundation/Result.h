#pragma once
#include <optional>
#include <utility>

#include "Platform/Foundation/Failure.h"

namespace platform {

// What a call that gives a value answers: the value, or the Failure that tells
// why there is none (see Failure.h for a call that only can fail). Built from
// either; being [[nodiscard]], it is never dropped unread. Asked by name, as a
// Failure is:
//     auto text = DurableFile::read(file);
//     if (text.failed()) return text.failure();
//     use(*text);
//
// A value of a type that a text also makes (std::string, JSON) is told apart
// by the type: a failure is always a Failure, never a bare text.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    // Without a value there is always a failure: an empty Failure (of a call that
    // went well) given here still makes a failed Result, told as `unexplained`.
    // NOLINTNEXTLINE(google-explicit-constructor)
    Result(Failure why) : failure_(why.failed() ? std::move(why) : Failure(unexplained)) {}

    // Whether there is a value; when there is none, failure() tells why. Asked
    // by name, as a Failure is, never by a conversion to bool.
    bool ok() const noexcept { return value_.has_value(); }
    bool failed() const noexcept { return !ok(); }
    explicit operator bool() const = delete;
    // The value; only when there is one.
    T& operator*() & noexcept { return *value_; }
    const T& operator*() const& noexcept { return *value_; }
    T&& operator*() && noexcept { return std::move(*value_); }
    T* operator->() noexcept { return &*value_; }
    const T* operator->() const noexcept { return &*value_; }

    // The value, or `fallback` when there is none.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    T valueOr(T fallback) && { return value_ ? std::move(*value_) : std::move(fallback); }

    // Why there is no value; no failure when there is one.
    const Failure& failure() const noexcept { return failure_; }

    // The text of a failure given no text of its own.
    static constexpr const char* unexplained = "failed without a reason";

private:
    std::optional<T> value_;
    Failure failure_;
};

}  // namespace platform
