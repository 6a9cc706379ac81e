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

// Characters counted and cut whole, of one to four bytes each: a count past
// the text keeps it whole; a byte bound inside a character leaves it out.
TEST(Utf, CharactersAreCountedAndCutWhole)
{
    struct Cut {
        const char *name;
        std::string text;
        size_t length;      // in characters
        size_t count;       // characters kept by Utf8Prefix
        std::string prefix; // what they are
        size_t bytes;       // bound of Utf8Head
        std::string head;   // what it keeps
    };
    const Cut cases[] = {
        {"ascii", "Lab", 3, 2, "La", 2, "La"},
        {"a count past the end", "Lab", 3, 9, "Lab", 9, "Lab"},
        {"none", "Lab", 3, 0, "", 0, ""},
        {"two bytes", "Caf\xC3\xA9s", 5, 4, "Caf\xC3\xA9", 4, "Caf"},
        {"three bytes", "\xE6\x9D\xB1\xE4\xBA\xAC", 2, 1, "\xE6\x9D\xB1", 5, "\xE6\x9D\xB1"},
        {"four bytes", "x\xF0\xA0\xAE\xB7y", 3, 2, "x\xF0\xA0\xAE\xB7", 4, "x"},
        {"four bytes, bound after", "x\xF0\xA0\xAE\xB7y", 3, 3, "x\xF0\xA0\xAE\xB7y", 5, "x\xF0\xA0\xAE\xB7"},
        {"a stray continuation byte goes with the character before", "a\x80z", 2, 1, "a\x80", 2, "a\x80"},
    };
    for (const Cut &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qn::Utf8Length(c.text), c.length);
        EXPECT_EQ(qn::Utf8Prefix(c.text, c.count), c.prefix);
        EXPECT_EQ(qn::Utf8Head(c.text, c.bytes), c.head);
    }
}

} // namespace
