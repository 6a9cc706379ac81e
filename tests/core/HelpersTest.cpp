// Shared helpers: hex text, PINs, random values, the worker threads, waits
// and device-notification registration.
#include "core/Helpers.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"
#include "core/Text.h"

#include "platform/win32/Window.h"

#include <chrono>
#include <cstring>
#include <set>
#include <string>

namespace {

BYTE g_mac[6];
int g_macResult = QNWL_ERROR_SUCCESS;
int g_dhcpArg = -1;

// The address is copied even when g_macResult reports a failure, so a caller that ignored the
// result would go on to use those bytes.
int QueryCurrAddress(UCHAR *mac)
{
    std::memcpy(mac, g_mac, 6);
    return g_macResult;
}
// Leaves the argument in g_dhcpArg, which starts at -1; a test that still finds -1 knows the call
// never happened.
int EnableDhcpServer(BOOL sharing)
{
    g_dhcpArg = sharing;
    return QNWL_ERROR_SUCCESS;
}
BOOL IsEnableICS()
{
    return TRUE;
}

// Keeps the global context as it was around each test.
class Helpers : public testing::Test {
protected:
    void SetUp() override
    {
        m_level = QNWLAPI.nDebugMode.load();
        m_byMac = QNWLAPI.bWPSPinByMac;
        m_query = QNWLAPI.QNWL_QueryCurrAddress;
        m_ics = QNWLAPI.QNWL_IsEnableICS;
        m_dhcp = QNWLAPI.QNWL_EnableDhcpServer;
        g_macResult = QNWL_ERROR_SUCCESS;
        g_dhcpArg = -1;
    }
    void TearDown() override
    {
        QNWLAPI.nDebugMode = m_level;
        QNWLAPI.bWPSPinByMac = m_byMac;
        QNWLAPI.QNWL_QueryCurrAddress = m_query;
        QNWLAPI.QNWL_IsEnableICS = m_ics;
        QNWLAPI.QNWL_EnableDhcpServer = m_dhcp;
    }
    int m_level = 0;
    BOOL m_byMac = 0;
    decltype(QNWLAPI.QNWL_QueryCurrAddress) m_query = nullptr;
    decltype(QNWLAPI.QNWL_IsEnableICS) m_ics = nullptr;
    decltype(QNWLAPI.QNWL_EnableDhcpServer) m_dhcp = nullptr;
};

TEST_F(Helpers, HexText)
{
    struct Case {
        const char *text;
        int hex;
    };
    // Empty text passes as hexadecimal, while a blank or a "0x" prefix does not, so callers that
    // need digits must test for emptiness themselves.
    for (const Case &c : {Case{"", 1}, Case{"0a1B2c3D4e5F", 1}, Case{"0A 1B", 0}, Case{"0x1F", 0}, Case{"g", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsHexString(c.text), c.hex);
    }
    EXPECT_EQ(IsHexString(nullptr), 0);
    EXPECT_EQ(HexCharToNibble('f'), 15);
    // 255 marks a character that is no hexadecimal digit; it cannot be mistaken for a digit's
    // value, which ends at 15.
    EXPECT_EQ(HexCharToNibble('G'), 255);

    BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The count is in output bytes, not digits: 2 takes four digits, "0A" giving 10 and "1B"
    // giving 27. The third byte keeps its 0xEE to show that nothing is written beyond the count.
    HexTextToBytes("0A1B", out, 2);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 27);
    EXPECT_EQ(out[2], 0xEE);
    // A text shorter than asked stops where it ends.
    HexTextToBytes("FF", out, 4);
    EXPECT_EQ(out[0], 0xFF);
    // Still 27 from the call before, which proves that "FF" wrote a single byte although four were
    // asked for.
    EXPECT_EQ(out[1], 27);
}

// What a key field takes: a pass phrase of 8 to 63 printable ASCII
// characters, or 64 hexadecimal digits; a refusal names what no key holds.
TEST(TypedText, PassPhrasesAndWhatARefusalSays)
{
    // A refusal for length or for a non-hexadecimal digit leaves the note empty; the note speaks
    // only of characters that no key may hold. It begins with a blank so that it can follow
    // another sentence. At 64 characters the rule changes: printable text is no longer enough, and
    // a single "g" among the digits refuses the key.
    struct Row {
        const char *name;
        std::string key;
        bool taken;
        const char *note;
    } rows[] = {
        {"Seven", "1234567", false, ""},
        {"Eight", "12345678", true, ""},
        {"SixtyThreeWithBlanks", std::string(62, '~') + " ", true, ""},
        {"SixtyFourHex", std::string(32, 'a') + std::string(32, 'F'), true, ""},
        {"SixtyFourNotHex", std::string(63, 'a') + "g", false, ""},
        {"SixtyFive", std::string(65, 'a'), false, ""},
        {"TabInside", "shop-guest\t2026", false, " It holds a tab."},
        {"PastedLineBreak", "shop-guest-2026\n", false, " It holds a line break at its end."},
        {"LeadingDelete", "\x7Fshop-guest", false, " It holds a control character (U+007F) at its start."},
        {"OutsideAscii", "caf\xC3\xA9-au-lait", false, " It holds the character \"\xC3\xA9\"."},
        {"LineSeparator",
         "shop-guest\xE2\x80\xA8"
         "2026",
         false, " It holds a line separator (U+2028)."},
        {"NextLineAtTheEnd", "shop-guest-2026\xC2\x85", false, " It holds a line break (U+0085) at its end."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(qn::IsWpaPassPhrase(r.key), r.taken);
        EXPECT_EQ(qn::KeyCharacterNote(r.key), r.note);
    }
}

// The control and line-separator characters that no name, key or credential
// holds (C0, DEL, C1 with NEL, U+2028, U+2029) are found wherever they stand
// and named by their number; their neighbours among the characters that
// show are not.
TEST(TypedText, ControlAndSeparatorCharactersAreFoundAndNamed)
{
    const size_t none = std::string::npos;
    // The offset counts bytes, so the line break after a two-byte letter is found at 2. Literals
    // are split after some escapes because a hexadecimal escape takes in every hexadecimal digit
    // that follows, and a "b" behind it would become part of the number. The rows without a match
    // sit right beside the ranges: U+00A0 follows the last C1 character, and U+2027 and U+202A
    // enclose the two separators. The cut separator has only two of its three bytes and must not
    // match.
    struct Row {
        const char *name;
        std::string text;
        size_t at;
        const char *described;
    } rows[] = {
        {"Tab", "a\tb", 1, "a tab"},
        {"Escape",
         "\x1B"
         "ab",
         0, "a control character (U+001B) at its start"},
        {"Delete", "ab\x7F", 2, "a control character (U+007F) at its end"},
        {"FirstC1",
         "a\xC2\x80"
         "b",
         1, "a control character (U+0080)"},
        {"NextLine", "ab\xC2\x85", 2, "a line break (U+0085) at its end"},
        {"ControlSequenceIntroducer",
         "a\xC2\x9B"
         "b",
         1, "a control character (U+009B)"},
        {"LastC1",
         "a\xC2\x9F"
         "b",
         1, "a control character (U+009F)"},
        {"LineSeparator",
         "a\xE2\x80\xA8"
         "b",
         1, "a line separator (U+2028)"},
        {"ParagraphSeparator",
         "\xE2\x80\xA9"
         "ab",
         0, "a paragraph separator (U+2029) at its start"},
        {"AfterAnotherCharacter", "\xC3\xA9\xC2\x85", 2, "a line break (U+0085) at its end"},
        {"NoBreakSpace",
         "a\xC2\xA0"
         "b",
         none, ""},
        {"AccentedLetter", "caf\xC3\xA9", none, ""},
        {"HyphenationPoint",
         "a\xE2\x80\xA7"
         "b",
         none, ""},
        {"LeftToRightEmbedding",
         "a\xE2\x80\xAA"
         "b",
         none, ""},
        {"CutSeparator", "a\xE2\x80", none, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(qn::FindControlCharacter(r.text), r.at);
        // The profile name check must report the same offset in every row here, as a name refuses
        // these same characters; the backslash that it also refuses is not among them.
        EXPECT_EQ(qn::FindProfileNameFault(r.text), r.at);
        // A description needs a character to point at, so rows without a match skip it.
        if (r.at != none) {
            EXPECT_EQ(qn::DescribeCharacter(r.text, r.at), r.described);
        }
    }
}

// A profile name made from a peer's name is one the store can key by, cut
// to its bytes without splitting a character.
TEST(TypedText, NamesMadeFromAPeersNameCanBeStored)
{
    const std::string e = "\xC3\xA9"; // two bytes
    struct Row {
        // The last two rows sit on either side of the 32-byte limit. "Profile-" and 22 letters
        // make 30 bytes, and the two-byte character fills up to 32 and stays. With 23 letters it
        // would reach 33, so it is dropped whole and 31 bytes remain.
        std::string from, made;
    } rows[] = {
        {"Profile-Lab\\TV", "Profile-Lab_TV"},
        {"Profile-TV\t1\n", "Profile-TV_1_"},
        // A control or separator character of several bytes becomes one "_".
        {"Profile-TV\xC2\x85"
         "1\xE2\x80\xA8"
         "2\x7F",
         "Profile-TV_1_2_"},
        {"Profile-" + std::string(22, 'a') + e, "Profile-" + std::string(22, 'a') + e},
        {"Profile-" + std::string(23, 'a') + e, "Profile-" + std::string(23, 'a')},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.from);
        const std::string made = qn::StorableProfileName(r.from, 32);
        EXPECT_EQ(made, r.made);
        EXPECT_EQ(qn::FindProfileNameFault(made), std::string::npos);
    }
}

TEST_F(Helpers, PinChecksumAndText)
{
    // The check digit brings the weighted sum up to a multiple of ten. For 1234567 the sum is
    // 3+2+9+4+15+6+21 = 60, so the digit is 0. The value 1 stands for 0000001, whose last digit
    // has weight 3, so 7 is missing to ten; 5000000 gives 15 and needs 5.
    struct Case {
        ULONG seven;
        ULONG check;
    };
    // 12345670 is the well-known valid PIN; weights 3,1,3,1,3,1,3 from the first digit.
    for (const Case &c :
         {Case{1234567, 0}, Case{0, 0}, Case{9876543, 0}, Case{1, 7}, Case{5000000, 5}, Case{1000000, 7}}) {
        SCOPED_TRACE(c.seven);
        EXPECT_EQ(ComputeWPSPinChecksum(c.seven), c.check);
    }
    EXPECT_EQ(qn::WpsPinText(1234, 8), "00001234");
    EXPECT_EQ(qn::WpsPinText(7, 4), "0007");
}

TEST_F(Helpers, PinsFromTheMac)
{
    // Both this flag and a working address query are needed for PINs that depend only on the
    // address.
    QNWLAPI.bWPSPinByMac = 1;
    QNWLAPI.QNWL_QueryCurrAddress = QueryCurrAddress;
    // The eight-digit PIN takes the last three bytes as one number, keeps its last seven decimal
    // digits and appends the check digit. The four-digit PIN uses the third to sixth bytes, each
    // modulo 10, with the third as the units: in the second row 0x0D, 0x12, 0xD6 and 0x87 are 13,
    // 18, 214 and 135, which gives 5483.
    struct Case {
        BYTE mac[6];
        ULONG pin8;
        ULONG pin4;
    };
    const Case cases[] = {
        // 0x000001 = 1: "0000001" and its check digit.
        {{0x00, 0x11, 0x22, 0x00, 0x00, 0x01}, 17, 4 + 10 * 0 + 100 * 0 + 1000 * 1},
        // 0x12D687 = 1234567.
        {{0x02, 0x00, 0x0D, 0x12, 0xD6, 0x87}, 12345670, 3 + 10 * 8 + 100 * 4 + 1000 * 5},
        // 0xFFFFFF = 16777215 wraps to 6777215.
        {{0xAA, 0xBB, 0xCC, 0xFF, 0xFF, 0xFF}, 67772150 + ComputeWPSPinChecksum(6777215), 4 + 50 + 500 + 5000},
        // 0x989680 = 10000000 wraps to 0.
        {{0, 0, 0, 0x98, 0x96, 0x80}, 0, 0 + 10 * 2 + 100 * 0 + 1000 * 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin8);
        std::memcpy(g_mac, c.mac, 6);
        // Starts at a value that no row expects, so a call that returned 1 without storing a PIN
        // would be noticed.
        ULONG pin = 99;
        EXPECT_EQ(GenerateWPSPin8(&pin), 1);
        EXPECT_EQ(pin, c.pin8);
        // A second call for the same address must give the same PIN, unlike the random path tested
        // next.
        ULONG again = 99;
        GenerateWPSPin8(&again);
        EXPECT_EQ(again, pin);
        EXPECT_EQ(GenerateWPSPin4(&pin), 1);
        EXPECT_EQ(pin, c.pin4);
    }
}

TEST_F(Helpers, AnUnreadableMacGivesRandomPinsNotAFixedOne)
{
    QNWLAPI.bWPSPinByMac = 1;
    QNWLAPI.QNWL_QueryCurrAddress = QueryCurrAddress;
    std::memset(g_mac, 0, sizeof g_mac);
    // The query now fails while the address is all zeros. Were the result ignored, every PIN would
    // be 0 and the set below would hold a single entry.
    g_macResult = QNWL_ERROR_FAILURE;
    std::set<ULONG> pins;
    for (int i = 0; i < 8; ++i) {
        ULONG pin = 0;
        GenerateWPSPin8(&pin);
        EXPECT_LT(pin, 100000000u);
        // Random PINs must still end in a valid check digit: dividing by 10 gives the seven digits
        // it is computed from.
        EXPECT_EQ(pin % 10, ComputeWPSPinChecksum(pin / 10));
        pins.insert(pin);
    }
    EXPECT_GT(pins.size(), 1u);
    QNWLAPI.QNWL_QueryCurrAddress = nullptr;
    ULONG a = 0, b = 0;
    // Two random PINs may be equal by chance, so up to eight pairs are drawn before the test gives
    // up. This part covers a query slot that is null rather than one that fails.
    for (int i = 0; i < 8 && a == b; ++i) {
        GenerateWPSPin8(&a);
        GenerateWPSPin8(&b);
    }
    EXPECT_NE(a, b);
}

TEST_F(Helpers, RandomValuesStayInTheirAlphabetAndRange)
{
    BYTE buf[256];
    // The format and its arguments spell out the alphabet, here "ab7". With 256 draws from three
    // characters each one turns up almost surely, so the set can be compared for equality.
    ASSERT_EQ(GenerateRandomChars(buf, sizeof buf, "%s%d", "ab", 7), 1);
    std::set<char> seen(buf, buf + sizeof buf);
    EXPECT_EQ(seen, (std::set<char>{'a', 'b', '7'}));
    std::memset(buf, 0, sizeof buf);
    // An empty alphabet offers nothing to choose from: the call returns 0 and leaves the buffer as
    // it was.
    EXPECT_EQ(GenerateRandomChars(buf, 4, ""), 0);
    EXPECT_EQ(buf[0], 0);

    ASSERT_EQ(GenerateRandomBytesInRange(buf, sizeof buf, 48, 57), 1);
    for (BYTE b : buf)
        ASSERT_TRUE(b >= 48 && b <= 57);
    // A range whose lower end lies above its upper end is refused. The full range on the next line
    // must work, although its 256 values are one more than a byte can count.
    EXPECT_EQ(GenerateRandomBytesInRange(buf, 4, 10, 9), 0);
    EXPECT_EQ(GenerateRandomBytesInRange(buf, 4, 0, 255), 1);
}

TEST_F(Helpers, DhcpThreadWithoutTheSharingQueryCallsNothing)
{
    QNWLAPI.nDebugMode = 3;
    QNWLAPI.QNWL_IsEnableICS = nullptr;
    // Set on purpose, so that the missing query alone is what keeps the server call from being
    // made.
    QNWLAPI.QNWL_EnableDhcpServer = EnableDhcpServer;
    {
        qntest::StderrCapture err;
        EnableDHCPThread(nullptr);
        EXPECT_EQ(err.Take(), "[QnUI] --> EnableDHCPThread\n[QnUI] <-- EnableDHCPThread\n");
    }
    EXPECT_EQ(g_dhcpArg, -1);

    QNWLAPI.QNWL_IsEnableICS = IsEnableICS;
    // Only after the first capture has ended, with its block, does the second begin. The log then
    // has to show both the decision and the call with its argument and result.
    qntest::StderrCapture err;
    EnableDHCPThread(nullptr);
    EXPECT_EQ(g_dhcpArg, TRUE);
    std::string log = err.Take();
    EXPECT_NE(log.find("[QnUI] ICS is enabled, call QNWL_EnableDhcpServer()\n"), std::string::npos);
    EXPECT_NE(log.find("[QnUI] EnableDHCPThread <-- 1 = QNWL_EnableDhcpServer(1) \n"), std::string::npos);
}

TEST_F(Helpers, DelayWaitsLongerThanAsked)
{
    for (DWORD ms : {0u, 1u, 30u}) {
        auto start = std::chrono::steady_clock::now();
        DelayMs(ms);
        // The comparison is strict, so even a delay of 0 has to take some measurable time; the
        // steady clock keeps changes of the system time out of the result.
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
    }
}

// The smallest target a window can have; it answers each message with 0, as the test needs only a
// valid window handle.
struct Sink : IMessageTarget {
    LRESULT HandleWindowMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

TEST_F(Helpers, DeviceRegistrationForAWindow)
{
    // Declared before the window is made and alive until after it is destroyed, so the window's
    // target stays valid throughout.
    Sink sink;
    HWND hwnd = CreateWindowHandle(&sink);
    const GUID lan{0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};
    HDEVNOTIFY h = nullptr;
    EXPECT_EQ(DoRegisterDeviceInterfaceToHwnd(lan, hwnd, &h), 1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(UnregisterDeviceNotification(h));
    DestroyWindowHandle(hwnd);
    // The handle now names a destroyed window, so registration must fail. h still holds the old,
    // already released value at this point, so the null check below proves that a failed call
    // clears it.
    EXPECT_EQ(DoRegisterDeviceInterfaceToHwnd(lan, hwnd, &h), 0);
    EXPECT_EQ(h, nullptr);
}

} // namespace
