/*
 * Tries valid sequences of one to four bytes against broken ones, at the limits of the format.
 */
#include "base/utf8_text.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(Utf8Text, TellsWellFormedFromBrokenSequences) {
    // The last text is U+10FFFF, the highest code point allowed.
    for (const char* good : {"", "plain.txt", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb5", "\xf4\x8f\xbf\xbf"})
        EXPECT_TRUE(valid_utf8(good)) << good;
    // ED A0 80 is the surrogate D800; the last text lacks its third byte.
    for (const char* bad : {"\xe9t\xe9", "\x80", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xf8\x88\x80\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(valid_utf8(bad)) << bad;
}

} // namespace
} // namespace ZOQ::Compiler
