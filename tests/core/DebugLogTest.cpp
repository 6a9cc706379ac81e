/*
 * Checks how debug lines are formatted, cut to size, filtered by level and written to standard
 * error, and how secrets are masked before they reach a line. The formatting tests call
 * FormatDebugLine through a small variadic helper and need no shared state. The tests of DebugLog
 * and DebugLogScope set the global QNWLAPI.nDebugMode, capture standard error and compare the
 * whole text, so an extra or missing line fails them too. Their fixture puts the global level back
 * after each test.
 */
#include "core/DebugLog.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace {

// Formats into a buffer of the size used for debug lines, so a result that is too long comes back
// cut just as a log line would be.
std::string Fmt(const char *format, ...)
{
    char line[qn::kDebugLineSize];
    va_list ap;
    va_start(ap, format);
    FormatDebugLine(line, sizeof line, format, ap);
    va_end(ap);
    return line;
}

// Walks the text one character at a time and checks that each lead byte is followed by the number
// of continuation bytes it announces. It looks at structure only, which is what a character split
// by the cut would break.
bool ValidUtf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xC3 masked with 0xE0 is 0xC0, so two
        // bytes. A continuation byte such as 0xA9 in this position matches no pattern, gives 0 and
        // fails the text.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

class DebugLogTest : public testing::Test {
protected:
    void SetUp() override { m_saved = QNWLAPI.nDebugMode.load(); }
    void TearDown() override { QNWLAPI.nDebugMode = m_saved; }
    int m_saved = 0;
};

} // namespace

TEST(FormatDebugLine, FollowsWindowsConversionRules)
{
    const WCHAR wide[] = u"caf\u00e9";
    // Goes through a typed variable so that a pointer, not an integer zero, is passed through the
    // variable arguments.
    const char *nullText = nullptr;
    // Several rows add a second conversion to prove that the first consumed exactly its own
    // argument: if %I64d took only 32 bits, the following %d would not read 3. The short row wraps
    // at 65536, so 70000 becomes 4464. In the unknown-conversion row %q takes no argument, which
    // leaves 5 for %d.
    struct Case {
        const char *name;
        std::string got;
        std::string want;
    } cases[] = {
        {"mac bytes", Fmt("%02X:%02X:%02X", 0x0a, 0xff, 0), "0A:FF:00"},
        {"32-bit long is read as 32 bits", Fmt("%lu|%d", static_cast<ULONG>(4000000000u), 7), "4000000000|7"},
        {"64-bit with I64", Fmt("%I64d|%d", static_cast<long long>(-5000000000LL), 3), "-5000000000|3"},
        {"negative and widths", Fmt("[%5d][%-5d][%05d]", -42, 42, -42), "[  -42][42   ][-0042]"},
        {"hex lower and upper", Fmt("%x %X %#x", 0xbeefu, 0xbeefu, 0x1fu), "beef BEEF 0x1f"},
        {"text, precision and padding", Fmt("[%s][%.3s][%6s][%-4s]", "ab", "abcdef", "ab", "ab"),
         "[ab][abc][    ab][ab  ]"},
        {"null text", Fmt("%s", nullText), "(null)"},
        {"wide text", Fmt("%S|%ls", wide, wide), "caf\xc3\xa9|caf\xc3\xa9"},
        {"narrow text with hs", Fmt("%hs", "x"), "x"},
        {"character and percent", Fmt("%c%%%c", 'a', 'b'), "a%b"},
        {"short", Fmt("%hd %hu", 70000, 70000), "4464 4464"},
        {"unknown conversion is shown as written", Fmt("%q %d", 5), "%q 5"},
        {"format ending in percent", Fmt("100%"), "100%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(FormatDebugLine, CutsAt511BytesOnACharacterBoundary)
{
    std::string ascii(600, 'a');
    EXPECT_EQ(Fmt("%s", ascii.c_str()), std::string(511, 'a'));
    // 509 letters leave room for two more bytes, so the number is cut to its first two digits; a
    // cut inside a number is allowed, inside a character it is not.
    EXPECT_EQ(Fmt("%s%d", std::string(509, 'a').c_str(), 12345), std::string(509, 'a') + "12");

    // A two-byte character straddling byte 511 is dropped whole.
    for (size_t prefix : {509u, 510u}) {
        SCOPED_TRACE(prefix);
        // With 509 letters the first two-byte character ends exactly at byte 511 and stays, giving
        // 511 bytes. With 510 letters only half of it would fit, so it goes and 510 bytes remain.
        std::string text = std::string(prefix, 'a') + "\xc3\xa9\xc3\xa9";
        std::string got = Fmt("%s", text.c_str());
        EXPECT_LE(got.size(), 511u);
        EXPECT_TRUE(ValidUtf8(got));
        EXPECT_EQ(got.substr(0, prefix), std::string(prefix, 'a'));
        EXPECT_GE(got.size(), 510u);
    }
    // A four-byte character at the end.
    std::string emoji = std::string(509, 'a') + "\xf0\x9f\x98\x80";
    // 509 + 4 = 513 bytes would be needed, so the whole character is dropped even though two of
    // its bytes would still fit.
    EXPECT_EQ(Fmt("%s", emoji.c_str()), std::string(509, 'a'));
}

TEST_F(DebugLogTest, WritesOnlyLinesAtOrBelowTheThreshold)
{
    struct Case {
        // A line is written when its level is not above the mode, so 3 lets levels 1 to 3 through,
        // while 0 and -1 silence every level tried here.
        int mode;
        std::string want;
    } cases[] = {
        {0, ""}, {-1, ""}, {1, "L1\n"}, {3, "L1\nL2\nL3\n"}, {4, "L1\nL2\nL3\nL4\n"}, {5, "L1\nL2\nL3\nL4\nL5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QNWLAPI.nDebugMode = c.mode;
        qntest::StderrCapture capture;
        for (int level = 1; level <= 5; ++level)
            DebugLog(level, "L%d\n", level);
        EXPECT_EQ(capture.Take(), c.want);
    }
}

// On standard error an entry without its own line end would run into the
// next one; every entry ends its line, a cut one too.
TEST_F(DebugLogTest, EveryEntryEndsItsLine)
{
    QNWLAPI.nDebugMode = 3;
    qntest::StderrCapture capture;
    DebugLog(3, "[QnUI] --> OID %x SET success", 0xfff1070bu);
    DebugLog(3, "[QnUI] --> >MAX_HS20_TABLE  Count: %d", 10);
    DebugLog(3, "[QnUI] ended\n");
    // The line end is added after the cut: 511 letters are followed by a newline, not 510 letters
    // and a newline.
    DebugLog(3, "%s", std::string(600, 'a').c_str());
    // An empty entry writes nothing, not even a line end; the expected text stops after the line
    // before it.
    DebugLog(3, "");
    EXPECT_EQ(capture.Take(), "[QnUI] --> OID fff1070b SET success\n[QnUI] --> >MAX_HS20_TABLE  Count: 10\n"
                              "[QnUI] ended\n" +
                                  std::string(511, 'a') + "\n");
}

TEST_F(DebugLogTest, ScopeMarksEntryAndExit)
{
    QNWLAPI.nDebugMode = 3;
    qntest::StderrCapture capture;
    {
        // The inner block ends the scope's lifetime before the capture is read; the exit line is
        // written when the object is destroyed.
        DebugLogScope scope("TFormAbout::FormCreate");
        DebugLog(3, "[QnUI] inside\n");
    }
    {
        // Level 4 lies above the mode of 3, so neither the entry nor the exit line may appear.
        DebugLogScope quiet("TFormX::Detail", "[QnUI][WDP]", 4);
    }
    EXPECT_EQ(capture.Take(), "[QnUI] --> TFormAbout::FormCreate\n[QnUI] inside\n[QnUI] <-- TFormAbout::FormCreate\n");
}

// The mask has the same eight characters for a secret of 1, 8 or 63 characters, so a log does not
// give away the length. An empty or null secret gives empty text, which keeps "not set" visible.
TEST(SecretMask, EightAsterisksForAnySetSecretNothingForEmpty)
{
    EXPECT_STREQ(MaskSecret("a"), "********");
    EXPECT_STREQ(MaskSecret(std::string(63, 'k').c_str()), "********");
    EXPECT_STREQ(MaskSecret(static_cast<const char *>(nullptr)), "");
    EXPECT_STREQ(MaskSecret(""), "");
    EXPECT_STREQ(MaskSecret(std::string_view("12345670")), "********");

    char field[64];
    memset(field, 'x', sizeof field); // fills its area, no terminator
    EXPECT_STREQ(MaskSecretField(field), "********");
    // Only the first byte changes and the other 63 still hold 'x', so a terminator at the start
    // alone makes the field count as empty.
    field[0] = '\0';
    EXPECT_STREQ(MaskSecretField(field), "");
}
