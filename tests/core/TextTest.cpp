// UTF-8 to UTF-16 for buffers of the library: whole characters only.
#include "core/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char *name;
    std::string utf8;
    // Includes the terminating zero, so 4 units hold at most three characters of plain text.
    size_t units; // the buffer's size in code units
    std::u16string expected;
};

// In the last case ab takes two units and the pair two more, which leaves no room for the zero in
// 4, so the whole pair is dropped.
TEST(Text, Utf8ToUtf16FillsWholeCharactersAndMarksBrokenBytes)
{
    const Case cases[] = {
        {"ascii", "Lab", 8, u"Lab"},
        {"two-byte letters", "Caf\xC3\xA9", 8, u"Caf\u00E9"},
        {"a surrogate pair", "x\xF0\x9F\x93\xB6", 8, u"x\U0001F4F6"},
        {"a stray continuation byte", "a\x80z", 8, u"a\uFFFDz"},
        {"a cut sequence at the end", "ab\xE2\x82", 8, u"ab\uFFFD\uFFFD"},
        {"cut to the buffer", "abcdef", 4, u"abc"},
        {"no half surrogate pair", "ab\xF0\x9F\x93\xB6", 4, u"ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[16];
        // The filler makes sure that the zero found at buffer[n] was written by the conversion.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const size_t n = qn::Utf8ToUtf16(c.utf8, buffer, c.units);
        EXPECT_EQ(std::u16string(buffer, n), c.expected);
        EXPECT_EQ(buffer[n], 0);
        EXPECT_EQ(qn::Utf16ToUtf8(buffer, -1), qn::Utf16ToUtf8(c.expected.c_str(), -1));
    }
}

} // namespace
