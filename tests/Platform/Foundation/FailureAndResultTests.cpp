#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/Foundation/Failure.h"
#include "Platform/Foundation/Result.h"

namespace platform {
namespace {

// A test of either in a condition says what it asks; a bare `if (x)` beside the
// optionals and pointers it sits with would read the other way round.
static_assert(!std::is_constructible_v<bool, Failure>);
static_assert(!std::is_constructible_v<bool, Result<int>>);

std::string shown(const Failure& failure) {
    std::ostringstream out;
    out << failure;
    return out.str();
}

TEST(FailureAndResult, AFailureFailedExactlyWhenItWasGivenACause) {
    struct Case {
        const char* what;
        Failure failure;
        bool failed;
        std::string shown;  // as a test assertion shows it
    };
    const std::vector<Case> cases{
        {"made empty", Failure(), false, "no failure"},
        {"no failure", Failure(std::nullopt), false, "no failure"},
        {"a text", Failure("disk full"), true, "\"disk full\""},
        // The cause is what fails it, not its text.
        {"an empty text", Failure(std::string()), true, "\"\""},
        {"an error number", Failure::ofErrorNumber(ENOENT), true, "\"No such file or directory\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.failed(), c.failed) << c.what;
        EXPECT_EQ(c.failure.ok(), !c.failed) << c.what;
        EXPECT_EQ(shown(c.failure), c.shown) << c.what;
    }
}

TEST(FailureAndResult, AResultIsOkExactlyWhenItHoldsAValue) {
    struct Case {
        const char* what;
        Result<int> result;
        bool ok;
        std::string failure;  // as a test assertion shows it
    };
    const std::vector<Case> cases{
        {"a value", Result<int>(7), true, "no failure"},
        {"a failure", Result<int>(Failure("disk full")), false, "\"disk full\""},
        {"a failure with a number", Result<int>(Failure::ofErrorNumber(ENOENT)), false,
         "\"No such file or directory\""},
        // A Failure that did not fail gives no value either: the Result is failed,
        // never one that holds neither.
        {"an empty failure", Result<int>(Failure()), false, "\"failed without a reason\""},
        {"no failure", Result<int>(std::nullopt), false, "\"failed without a reason\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.ok(), c.ok) << c.what;
        EXPECT_EQ(c.result.failed(), !c.ok) << c.what;
        EXPECT_EQ(c.result.failure().failed(), !c.ok) << c.what;
        EXPECT_EQ(shown(c.result.failure()), c.failure) << c.what;
        EXPECT_EQ(c.result.valueOr(-1), c.ok ? 7 : -1) << c.what;
    }
}

}  // namespace
}  // namespace platform
