#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Failure.h"
#include "Platform/Foundation/Result.h"

namespace platform {
namespace {

std::string shown(const Failure& failure) {
    std::ostringstream out;
    out << failure;
    return out.str();
}

// `if (x)` asks the same of both: did the call fail?
TEST(FailureAndResult, BothAreTrueExactlyWhenTheCallFailed) {
    struct Case {
        const char* what;
        Result<int> result;
        bool failed;
        std::string failure;  // as a test assertion shows it
    };
    const std::vector<Case> cases{
        {"a value", Result<int>(7), false, "no failure"},
        {"a failure", Result<int>(Failure("disk full")), true, "\"disk full\""},
        {"a failure with a number", Result<int>(Failure::ofErrorNumber(ENOENT)), true, "\"No such file or directory\""},
        // A Failure that did not fail gives no value either: the Result is failed,
        // never one that holds neither.
        {"an empty failure", Result<int>(Failure()), true, "\"failed without a reason\""},
        {"no failure", Result<int>(std::nullopt), true, "\"failed without a reason\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(c.result), c.failed) << c.what;
        EXPECT_EQ(static_cast<bool>(c.result.failure()), c.failed) << c.what;
        EXPECT_EQ(shown(c.result.failure()), c.failure) << c.what;
        EXPECT_EQ(c.result.valueOr(-1), c.failed ? -1 : 7) << c.what;
    }
    EXPECT_TRUE(Failure("disk full"));
    EXPECT_FALSE(Failure());
}

}  // namespace
}  // namespace platform
