#include <gtest/gtest.h>

#include "ZeraZov/Core/Utilities/UnicodeText.h"

namespace zerazov {
namespace {

TEST(UnicodeText, TrimsUnicodeSpaceAndLineBreaksFromBothEndsOnly) {
    EXPECT_EQ(trimmedWhitespaceAndNewlines(" \t\r\n\v\f hi there \n"), "hi there");
    // no-break space, ideographic space, line separator, next line
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85"), "x");
    // A zero-width space is not white space; broken bytes are neither taken for it nor stepped over.
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\xE2\x80\x8Bz"), "\xE2\x80\x8Bz");
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\xA0 x \xC2"), "\xA0 x \xC2");
    EXPECT_TRUE(isBlank(" \n\t\xE2\x80\x83"));
    EXPECT_FALSE(isBlank(" . "));
}

}  // namespace
}  // namespace zerazov
