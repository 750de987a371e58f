/*
 * Tests of the JSON helpers. sanitizeDictionary removes each top-level key whose value holds, at
 * any depth, a non-finite number, text or a key that is not UTF-8, or binary data. It logs one
 * line per dropped key while the debug switch is on. isValidJSONValue must walk very deep nesting
 * without recursion. toJSONData writes only sanitised non-empty objects, and jsonObject parses
 * only objects.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Platform/Testing/LogCapture.h"
#include "ZeraZov/Core/Utilities/JSONHelpers.h"
#include "tests/support/DebugLogSwitch.h"

namespace zerazov {
namespace {

using json = nlohmann::json;

// The JSON value type stores these as doubles, but JSON text has no form for them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The exact line logged for each dropped top-level key.
std::string dropLine(const std::string& key) {
    return "[ZeraZov] property: " + key + " isn't serializable, dropping the item";
}

class SanitizeDictionaryTest : public ::testing::Test {
protected:
    // Built with no argument it lets the drop lines be logged, while
    // SilentWhileTheDebugSwitchIsOff turns it off.
    tessivar::testing::DebugLogSwitch debug;
    platform::LogCapture logs;
};

TEST_F(SanitizeDictionaryTest, KeepsNestedValuesWhole) {
    const json properties = {
        {"name", "日本 🚀"}, {"count", 3},
        {"ratio", 0.5},     {"flag", false},
        {"none", nullptr},  {"nested", {{"list", {1, "two", {{"deep", true}}}}, {"empty", json::object()}}}};
    EXPECT_EQ(sanitizeDictionary(properties), properties);
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(SanitizeDictionaryTest, DropsNonFiniteNumbersAtAnyDepthWithTheirKey) {
    const json properties = {
        {"keep", 1}, {"nan", kNaN}, {"list", {1, 2, kInfinity}}, {"deep", {{"a", {{"b", {-kInfinity}}}}}}};
    EXPECT_EQ(sanitizeDictionary(properties), json({{"keep", 1}}));
    // Object keys iterate in sorted order, so the lines come as deep, list, nan. A bad number in a
    // list or deep inside drops only its top-level key.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{dropLine("deep"), dropLine("list"), dropLine("nan")}));
}

TEST_F(SanitizeDictionaryTest, DropsTextThatIsNotUTF8) {
    const json properties = {{"keep", "caf\xC3\xA9"},
                             {"stray", "\x80"},
                             {"overlong", "\xC0\xAF"},
                             {"surrogate", "\xED\xA0\x80"},
                             {"truncated", "\xE6\x97"},
                             {"nestedKey", {{"bad\xFF", 1}}},
                             {"nestedText", {{"x", {"ok", "\xF5\x80\x80\x80"}}}}};
    EXPECT_EQ(sanitizeDictionary(properties), json({{"keep", "caf\xC3\xA9"}}));
    // One line each for stray, overlong, surrogate, truncated, nestedKey and nestedText; a bad
    // inner key drops its outer key.
    EXPECT_EQ(logs.lines().size(), 6u);
    EXPECT_TRUE(logs.contains(dropLine("nestedKey")));

    logs.clear();
    EXPECT_EQ(sanitizeDictionary(json{{"k\xFFy", 1}, {"ok", 2}}), json({{"ok", 2}}));
    // The logged key shows its bad byte replaced by the replacement character's UTF-8 bytes.
    EXPECT_EQ(logs.lines(), std::vector<std::string>{dropLine("k\xEF\xBF\xBDy")}) << "its bad byte as U+FFFD";
}

TEST_F(SanitizeDictionaryTest, DropsBinaryValues) {
    EXPECT_EQ(sanitizeDictionary(json{{"bytes", json::binary({1, 2})}, {"ok", 1}}), json({{"ok", 1}}));
    EXPECT_TRUE(logs.contains(dropLine("bytes")));
}

TEST_F(SanitizeDictionaryTest, NothingForNothingAndAnEmptyObjectWhenAllIsDropped) {
    // No result for null, for an empty object or for anything that is not an object. An object
    // whose every key was dropped still gives an empty object.
    EXPECT_FALSE(sanitizeDictionary(nullptr));
    EXPECT_FALSE(sanitizeDictionary(json::object()));
    EXPECT_FALSE(sanitizeDictionary(json::array({1})));
    EXPECT_EQ(sanitizeDictionary(json{{"nan", kNaN}}), json::object());
}

TEST_F(SanitizeDictionaryTest, SilentWhileTheDebugSwitchIsOff) {
    tessivar::testing::DebugLogSwitch off(false);
    EXPECT_EQ(sanitizeDictionary(json{{"nan", kNaN}}), json::object());
    EXPECT_TRUE(logs.lines().empty());
}

TEST(IsValidJSONValue, WalksNestingDeeperThanTheStackWouldAllow) {
    json deep = kNaN;
    // 200000 levels of arrays around a NaN; a recursive walk could overflow the stack here.
    for (int i = 0; i < 200000; ++i) deep = json::array({std::move(deep)});
    EXPECT_FALSE(isValidJSONValue(deep));
    EXPECT_TRUE(isValidJSONValue(json::array({json::array({1.5, "ok"})})));
}

TEST(JSONData, WritesSanitisedObjectsOnly) {
    EXPECT_FALSE(toJSONData(json::object()));
    EXPECT_FALSE(toJSONData(nullptr));
    // The NaN key is dropped, and the rest is written compactly in sorted key order.
    EXPECT_EQ(toJSONData(json{{"b", 1}, {"a", kNaN}, {"c", "x"}}), R"({"b":1,"c":"x"})");
    // The second argument sets the indent width.
    EXPECT_EQ(toJSONData(json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
}

TEST(JSONData, ReadsObjectsOnly) {
    EXPECT_EQ(jsonObject(R"({"a":[1,2]})"), json({{"a", {1, 2}}}));
    EXPECT_FALSE(jsonObject("[1,2]"));
    EXPECT_FALSE(jsonObject("\"text\""));
    EXPECT_FALSE(jsonObject("{\"a\":"));
    EXPECT_FALSE(jsonObject(""));
    // Malformed text and text that is not UTF-8 are both refused, like arrays and strings.
    EXPECT_FALSE(jsonObject("{\"a\":\"\xFF\"}"));
}

}  // namespace
}  // namespace zerazov
