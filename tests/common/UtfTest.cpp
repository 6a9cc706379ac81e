// UTF-8 and UTF-16 for buffers of the library: whole characters only.
#include "common/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

struct Case {
    const char *name;
    std::string utf8;
    size_t units; // the buffer's size in code units
    std::u16string expected;
};

TEST(Utf, Utf8ToUtf16FillsWholeCharactersAndMarksBrokenBytes)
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
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const size_t n = qn::Utf8ToUtf16(c.utf8, buffer, c.units);
        EXPECT_EQ(std::u16string(buffer, n), c.expected);
        EXPECT_EQ(buffer[n], 0);
        EXPECT_EQ(qn::Utf16ToUtf8(buffer, -1), qn::Utf16ToUtf8(c.expected.c_str(), -1));
    }
}

struct WideCase {
    const char *name;
    std::u16string utf16;
    int maxUnits; // < 0: to the terminating zero
    std::string expected;
};

TEST(Utf, Utf16ToUtf8StopsAtTheBoundAndMarksLoneSurrogates)
{
    const WideCase cases[] = {
        {"to the zero", u"Caf\u00E9", -1, "Caf\xC3\xA9"},
        {"cut by the bound", u"abcdef", 3, "abc"},
        {"a pair inside the bound", u"x\U0001F4F6", 3, "x\xF0\x9F\x93\xB6"},
        {"a pair split by the bound", u"x\U0001F4F6", 2, "x\xEF\xBF\xBD"},
        {"a lone low surrogate", std::u16string(u"a") + char16_t(0xDC00) + u"b", -1,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const WideCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qn::Utf16ToUtf8(c.utf16.c_str(), c.maxUnits), c.expected);
    }
}

} // namespace
