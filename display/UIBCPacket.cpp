/*
 * Turns the bytes of a back channel into desktop input, and builds the same packets for the
 * sending side. HandleUIBCPackets cuts whole packets off the front of the buffer, checks version
 * and length, and hands each body to the generic or the HID handler, which injects through
 * keybd_event, mouse_event and SetCursorPos. Generic positions go through ToScreen first. Two
 * pieces of state outlive a call and belong to the caller: the last zoom factor, and the HeldInput
 * that lets ReleaseAll undo open presses. Between calls the caller has to drop the consumed bytes
 * and keep the rest.
 */
#include "display/UIBCPacket.h"

#include "core/DebugLog.h"
#include "platform/win32/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace uibc {

namespace {

// (virtual-key code, HID usage) pairs, searched from the top.
constexpr std::array<std::pair<BYTE, BYTE>, 58> KEYCODE_HID_TABLE{{
    {48, 39},  {49, 30},  {50, 31},  {51, 32},  {52, 33},  {53, 34}, {54, 35},  {55, 36},  {56, 37},  {57, 38},
    {65, 4},   {66, 5},   {67, 6},   {68, 7},   {69, 8},   {70, 9},  {71, 10},  {72, 11},  {73, 12},  {74, 13},
    {75, 14},  {76, 15},  {77, 16},  {78, 17},  {79, 18},  {80, 19}, {81, 20},  {82, 21},  {83, 22},  {84, 23},
    {85, 24},  {86, 25},  {87, 26},  {88, 27},  {89, 28},  {90, 29}, {189, 45}, {187, 46}, {219, 47}, {221, 48},
    {220, 49}, {186, 51}, {188, 54}, {190, 55}, {191, 56}, {20, 57}, {13, 40},  {9, 43},   {8, 42},   {46, 76},
    {36, 74},  {33, 75},  {34, 78},  {35, 77},  {38, 82},  {40, 81}, {37, 80},  {39, 79},
}};

// Big-endian fields of a span, absent past its end.
std::optional<unsigned> U8(std::span<const BYTE> s, size_t at)
{
    return at < s.size() ? std::optional<unsigned>(s[at]) : std::nullopt;
}

// Both bytes have to lie inside the span: a value cut off after its high byte counts as absent,
// not as a smaller number. The bytes 01 2C read as 300.
std::optional<unsigned> U16(std::span<const BYTE> s, size_t at)
{
    return at + 1 < s.size() ? std::optional<unsigned>((unsigned(s[at]) << 8) | s[at + 1]) : std::nullopt;
}

// With `held` null the press leaves no record, which suits strokes that are released again before
// their caller returns.
void Key(BYTE vk, bool down, HeldInput *held = nullptr)
{
    keybd_event(vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
    if (held)
        held->Key(vk, down);
}

// The keys of `held` go down in the order given and come up in reverse, so the whole combination
// is still down while `key` is struck. Nothing stays pressed afterwards, hence no HeldInput.
void KeyStroke(std::initializer_list<BYTE> held, BYTE key)
{
    for (BYTE k : held)
        Key(k, true);
    Key(key, true);
    Key(key, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        Key(*it, false);
}

// False means a type above GENERIC_ROTATE and makes the caller refuse the packet. A body too short
// for its type still returns true: the packet does nothing, or stops at the missing field, and
// parsing goes on behind it.
bool HandleGeneric(std::span<const BYTE> body, std::atomic<int> &lastZoom, const Placement &placement, HeldInput *held)
{
    const auto type = U8(body, 0);
    if (!type)
        return true;
    if (*type > GENERIC_ROTATE) {
        DebugLog(1, "[QnUI][WDP][UIBC] unknown generic input type %u\n", *type);
        return false;
    }
    // Skips the type byte and the two length bytes after it, the layout that `head` writes in
    // BuildUIBCPacket. The reads below are bounded by the end of the packet.
    const std::span<const BYTE> d = body.size() > 3 ? body.subspan(3) : std::span<const BYTE>{};
    switch (*type) {
    case GENERIC_LEFT_DOWN:
    case GENERIC_LEFT_UP:
    case GENERIC_MOVE: DoMouseEvent(static_cast<int>(*type), d, placement, held); break;
    case GENERIC_KEY_DOWN:
    case GENERIC_KEY_UP: {
        const bool down = *type == GENERIC_KEY_DOWN;
        // Byte 0 is passed over; the builder writes 0 there. Codes arrive as 16 bits, of which the
        // low byte is the virtual key.
        const auto key1 = U16(d, 1);
        if (!key1)
            break;
        Key(static_cast<BYTE>(*key1 & 0xFF), down, held);
        // A second code that is 0 or missing means that the packet carries one key.
        const auto key2 = U16(d, 3);
        if (key2 && *key2 != 0)
            Key(static_cast<BYTE>(*key2 & 0xFF), down, held);
        break;
    }
    case GENERIC_ZOOM: {
        const auto x = U16(d, 0), y = U16(d, 2), factor = U8(d, 4);
        if (!x || !y || !factor)
            break;
        // A zoom pointed at the bars zooms where the pointer is.
        if (const auto at = ToScreen(placement, static_cast<int>(*x), static_cast<int>(*y)))
            SetCursorPos(at->x, at->y);
        const int n = static_cast<int>(*factor);
        // The factor is absolute while the shortcuts work in steps, so the difference to the last
        // one is played. After 2, a factor of 5 gives three steps in; a following 3 gives two
        // steps out. The exchange is atomic because connections share the value: two of them never
        // start from the same old factor.
        const int last = lastZoom.exchange(n);
        for (int i = last; i < n; ++i)
            Zoom(0);
        for (int i = n; i < last; ++i)
            Zoom(1);
        // Factor 0 first steps all the way down in the loop above and then ends the zoom with the
        // escape shortcut.
        if (n == 0)
            Zoom(2);
        break;
    }
    case GENERIC_VSCROLL: {
        const auto amount = U16(d, 0);
        // The cast through int16_t keeps the sign: FF88 becomes -120, a wheel turn towards the
        // user, instead of 65416.
        if (amount)
            mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(static_cast<int16_t>(*amount)), 0);
        break;
    }
    case GENERIC_HSCROLL: {
        const auto amount = U16(d, 0);
        if (!amount)
            break;
        // The sign alone matters here: a packet gives one shortcut whatever the amount, and 0
        // gives none.
        const int16_t a = static_cast<int16_t>(*amount);
        if (a > 0)
            Horizontal(0);
        else if (a < 0)
            Horizontal(1);
        break;
    }
    case GENERIC_ROTATE: {
        // The integer part is signed, the fraction is not: FF 80 is -1 plus 128 fraction units.
        const auto i = U8(d, 0), f = U8(d, 1);
        if (i && f)
            Rotate(static_cast<int8_t>(*i), static_cast<int>(*f));
        break;
    }
    }
    return true;
}

void HidKeyboard(std::span<const BYTE> report, HeldInput *held)
{
    const auto modifiers = U8(report, 0);
    if (!modifiers)
        return;
    static constexpr std::pair<int, BYTE> kModifiers[] = {{0, VK_LCONTROL}, {1, VK_LSHIFT}, {2, VK_LMENU},
                                                          {4, VK_RCONTROL}, {5, VK_RSHIFT}, {6, VK_RMENU}};
    // A report gives the state of the modifiers, not a change, so each of the six is set up or
    // down every time. A modifier byte of 2 presses left Shift and lets go of the other five. They
    // may stay down until a later report, which is why they are recorded in `held`. Bits 3 and 7
    // are not mapped.
    for (const auto &[bit, vk] : kModifiers)
        Key(vk, (*modifiers >> bit) & 1, held);
    const auto usage = U8(report, 2);
    if (!usage)
        return;
    // The first key slot of the report becomes a complete stroke, so there is nothing to record.
    // It has to follow the modifiers, or a Shift in the same report would come too late for it.
    const BYTE vk = static_cast<BYTE>(ConvertHIDCodeToKeyboardCode(static_cast<int>(*usage)));
    Key(vk, true);
    Key(vk, false);
}

void HidMouse(std::span<const BYTE> report)
{
    const auto buttons = U8(report, 0), dx = U8(report, 1), dy = U8(report, 2);
    if (!buttons || !dx || !dy)
        return;
    // The movement bytes are signed and scaled by ten: FD is -3 and moves the pointer by -30.
    // Without the int8_t cast it would move by 2530.
    mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(static_cast<int8_t>(*dx) * 10),
                static_cast<DWORD>(static_cast<int8_t>(*dy) * 10), 0, 0);
    if (*buttons & 0x80)
        mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    if (*buttons & 0x20) {
        mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    }
}

// Paths of 5 and above return false and so end the parsing; the paths below 5 other than 1 are
// skipped as handled, which keeps the connection going.
bool HandleHid(std::span<const BYTE> body, HeldInput *held)
{
    const auto path = U8(body, 0);
    if (!path)
        return true;
    if (*path >= 5) {
        DebugLog(1, "[QnUI][WDP][UIBC] unknown HID input path %u\n", *path);
        return false;
    }
    if (*path != 1) {
        DebugLog(2, "[QnUI][WDP][UIBC] HID input path %u not supported\n", *path);
        return true;
    }
    const auto hidType = U8(body, 1);
    if (const auto length = U16(body, 3))
        DebugLog(4, "[QnUI][WDP][UIBC] HID report length %u\n", *length);
    // Ahead of the report stand the path, the type, one byte that is not read and a 16-bit length.
    // The length just goes to the log; the end of the packet bounds the report.
    const std::span<const BYTE> report = body.size() > 5 ? body.subspan(5) : std::span<const BYTE>{};
    if (!hidType)
        return true;
    switch (*hidType) {
    case 0: HidKeyboard(report, held); break;
    case 1: HidMouse(report); break;
    case 2: DebugLog(3, "[QnUI][WDP][UIBC] HID single touch\n"); break;
    default: DebugLog(2, "[QnUI][WDP][UIBC] HID type %u not supported\n", *hidType); break;
    }
    return true;
}

} // namespace

// Example: a 1920x1080 picture of a 1024x768 screen. The full width would need 1440 rows, so the
// height is taken instead and the screen covers 1440x1080 with bars of 240 on both sides. Then x =
// 240 lands on 0, 960 on 512 and 1679 on 1023, while 100 is on a bar and gives none.
std::optional<Point> ToScreen(const Placement &p, int x, int y, bool clamped)
{
    if (p.pictureWidth <= 0 || p.pictureHeight <= 0 || p.screenWidth <= 0 || p.screenHeight <= 0)
        return Point{x, y};
    // 64 bits, because the products of two sizes and the doubled ones in `scale` can pass the
    // range of int.
    const int64_t pw = p.pictureWidth, ph = p.pictureHeight, sw = p.screenWidth, sh = p.screenHeight;
    // The screen's part of the picture, rounded as the scaler rounds it: the
    // picture's whole width where that leaves room above and below, else its
    // whole height.
    int64_t w = pw, h = pw * sh / sw;
    if (h > ph) {
        h = ph;
        w = ph * sw / sh;
    }
    int64_t rx = x - (pw - w) / 2, ry = y - (ph - h) / 2;
    if (rx < 0 || ry < 0 || rx >= w || ry >= h) {
        if (!clamped)
            return std::nullopt;
        // In the example above, a clamped x of 100 gives rx = -140 and ends at the left edge.
        rx = std::clamp<int64_t>(rx, 0, w - 1);
        ry = std::clamp<int64_t>(ry, 0, h - 1);
    }
    // Corner to corner, rounded to the nearest pixel.
    const auto scale = [](int64_t at, int64_t from, int64_t to) {
        // The last source pixel maps to the last target pixel, hence the sizes less one. A source
        // one pixel wide would divide by zero and yields 0 instead.
        return from > 1 ? static_cast<int>((2 * at * (to - 1) + from - 1) / (2 * (from - 1))) : 0;
    };
    return Point{scale(rx, w, sw), scale(ry, h, sh)};
}

// Repeated downs of a held key keep its first place in the order, so one release clears it. An up
// for a key that was not recorded changes nothing.
void HeldInput::Key(BYTE vk, bool down)
{
    const auto at = std::find(m_keys.begin(), m_keys.end(), vk);
    if (down && at == m_keys.end() && vk != 0)
        m_keys.push_back(vk);
    else if (!down && at != m_keys.end())
        m_keys.erase(at);
}

void HeldInput::LeftButton(bool down)
{
    m_left = down;
}

// The button comes up before the keys, so a drag with a modifier ends while that modifier is still
// down. As the record is emptied at the end, a second call injects nothing.
void HeldInput::ReleaseAll()
{
    if (Empty())
        return;
    DebugLog(2, "[QnUI][WDP][UIBC] the sink's held keys and button released\n");
    if (m_left)
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it)
        keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
    m_keys.clear();
    m_left = false;
}

// Ten bytes is also the least BuildUIBCPacket makes: a scroll has 4 + 3 + 2 and one byte of
// padding. A length of 0 passes here and is refused by HandleUIBCPackets.
BOOL IsAtLeastOnePacket(std::span<const BYTE> bytes)
{
    if (bytes.size() <= 9)
        return FALSE;
    const size_t length = (size_t(bytes[2]) << 8) | bytes[3];
    return length <= bytes.size() ? TRUE : FALSE;
}

BOOL IsHeaderHopeless(std::span<const BYTE> bytes)
{
    if (bytes.size() < 4)
        return FALSE;
    const size_t length = (size_t(bytes[2]) << 8) | bytes[3];
    // Bit 0x10 of the first byte announces two more header bytes, which moves the body from 4 to
    // 6. HandleUIBCPackets applies the same rule, so the two have to change together.
    const size_t bodyAt = (bytes[0] & 0x10) ? 6 : 4;
    return (bytes[0] >> 5) != 0 || length <= bodyAt || length > kReceiveBuffer ? TRUE : FALSE;
}

BOOL IsUIBCDataCorrect(std::span<const BYTE> bytes)
{
    return bytes.size() > 4 && (bytes[0] >> 5) == 0 ? TRUE : FALSE;
}

Result HandleUIBCPackets(std::span<const BYTE> bytes, std::atomic<int> &lastZoom, const Placement &placement,
                         HeldInput *held)
{
    Result r;
    // Each turn leaves `consumed` at a packet's start and within the bytes given, as the length
    // was checked against what remained. The loop ends normally when the rest is no whole packet.
    while (IsAtLeastOnePacket(bytes.subspan(r.consumed))) {
        const std::span<const BYTE> rest = bytes.subspan(r.consumed);
        if (!IsUIBCDataCorrect(rest)) {
            DebugLog(1, "[QnUI][WDP][UIBC] packet version %u refused\n", rest[0] >> 5);
            r.outcome = Outcome::Bad;
            return r;
        }
        const size_t length = (size_t(rest[2]) << 8) | rest[3];
        const size_t bodyAt = (rest[0] & 0x10) ? 6 : 4;
        // A length that does not cover its own header would never move on.
        if (length <= bodyAt || length > kReceiveBuffer) {
            DebugLog(1, "[QnUI][WDP][UIBC] packet length %u refused\n", static_cast<unsigned>(length));
            r.outcome = Outcome::Bad;
            return r;
        }
        // The length check above leaves at least one byte, so both handlers find their first
        // field.
        const std::span<const BYTE> body = rest.subspan(bodyAt, length - bodyAt);
        const unsigned category = rest[1] & 0x0F;
        bool handled = false;
        if (category == 0)
            handled = HandleGeneric(body, lastZoom, placement, held);
        else if (category == 1)
            handled = HandleHid(body, held);
        else
            DebugLog(1, "[QnUI][WDP][UIBC] unknown input category %u\n", category);
        // `consumed` stays in front of the refused packet; what earlier packets of this call
        // injected stands.
        if (!handled) {
            r.outcome = Outcome::Bad;
            return r;
        }
        r.consumed += length;
        // Counted after the packet was handled: the 1001st is already injected and consumed when
        // the limit ends the call.
        if (++r.packets > kMaxPacketsPerCall) {
            r.outcome = Outcome::TooMany;
            return r;
        }
    }
    return r;
}

void DoMouseEvent(int type, std::span<const BYTE> describe, const Placement &placement, HeldInput *held)
{
    const auto count = U8(describe, 0);
    if (!count)
        return;
    for (unsigned i = 0; i < *count; ++i) {
        // One count byte, then five bytes per pointer: an id that is not read, x and y. The second
        // pointer starts at 6. A count larger than the data ends at the first incomplete position,
        // with the pointers before it already injected.
        const size_t at = 1 + i * 5;
        const auto x = U16(describe, at + 1), y = U16(describe, at + 3);
        if (!x || !y)
            return;
        // A release goes wherever it points: what was pressed is let go.
        const auto on = ToScreen(placement, static_cast<int>(*x), static_cast<int>(*y), type == GENERIC_LEFT_UP);
        // Skips this pointer alone; later ones of the packet may still hit the screen. A press
        // dropped here is not recorded as held either.
        if (!on) {
            DebugLog(4, "[QnUI][WDP][UIBC] (%u,%u) is off the screen's picture: nothing done\n", *x, *y);
            continue;
        }
        switch (type) {
        case GENERIC_LEFT_DOWN:
            mouse_event(MOUSEEVENTF_LEFTDOWN, static_cast<DWORD>(on->x), static_cast<DWORD>(on->y), 0, 0);
            if (held)
                held->LeftButton(true);
            break;
        case GENERIC_LEFT_UP:
            mouse_event(MOUSEEVENTF_LEFTUP, static_cast<DWORD>(on->x), static_cast<DWORD>(on->y), 0, 0);
            if (held)
                held->LeftButton(false);
            break;
        default: SetCursorPos(on->x, on->y); break;
        }
    }
}

void Zoom(int mode)
{
    BYTE key = 0;
    switch (mode) {
    case 0: key = VK_ADD; break;
    case 1: key = VK_SUBTRACT; break;
    case 2: key = VK_ESCAPE; break;
    default: DebugLog(2, "[QnUI][WDP][UIBC] zoom mode %d ignored\n", mode); return;
    }
    KeyStroke({VK_LWIN}, key);
}

void Horizontal(int direction)
{
    KeyStroke({VK_CONTROL}, direction == 0 ? VK_LEFT : VK_RIGHT);
}

// Takes an angle in radians, the fraction in steps of about 1/256, and reduces it to a direction.
// 1 and 128 make 1.4992, or 85 degrees: up. 3 and 0 make 171 degrees: down. The remainder keeps
// its sign, so the test covers -359 to 359, and angles within ten degrees of a full turn count as
// up.
void Rotate(int integerPart, int fraction)
{
    const int degrees = static_cast<int>(std::trunc((integerPart + fraction * 0.0039) * 57.29564553093965)) % 360;
    const bool up = (degrees >= -169 && degrees <= 169) || degrees < -349 || degrees >= 350;
    KeyStroke({VK_CONTROL, VK_MENU}, up ? VK_UP : VK_DOWN);
}

// A usage outside the table comes back unchanged, so the caller cannot tell a hit from a miss. No
// code or usage occurs twice in the table, which makes this and the next function inverse for its
// entries: 4 gives 65, and 65 gives 4.
int ConvertHIDCodeToKeyboardCode(int code)
{
    if (code == 0)
        return 0;
    for (const auto &[vk, usage] : KEYCODE_HID_TABLE)
        if (usage == (code & 0xFF))
            return vk;
    return code;
}

int ConvertKeyboardCodeToHIDCode(int code)
{
    if (code == 0)
        return 0;
    for (const auto &[vk, usage] : KEYCODE_HID_TABLE)
        if (vk == (code & 0xFF))
            return usage;
    return code;
}

// `type` alone picks the layout, while `generic` sets just the category byte: the two have to
// agree, or the receiver reads the body with the wrong handler. A move to (300, 20) becomes 00 00
// 00 0E 02 00 06 01 00 01 2C 00 14 00.
std::vector<BYTE> BuildUIBCPacket(bool generic, int type, int x, int y, int data1, int data2)
{
    std::vector<BYTE> p(4, 0);
    p[1] = generic ? 0 : 1;
    auto be16 = [&p](int v) {
        p.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
        p.push_back(static_cast<BYTE>(v & 0xFF));
    };
    auto head = [&](int describeLength) {
        p.push_back(static_cast<BYTE>(type));
        be16(describeLength);
    };
    switch (type) {
    case GENERIC_LEFT_DOWN:
    case GENERIC_LEFT_UP:
    case GENERIC_MOVE:
        head(6);
        p.push_back(1);
        p.push_back(0);
        be16(x);
        be16(y);
        break;
    case GENERIC_KEY_DOWN:
    case GENERIC_KEY_UP:
        head(5);
        p.push_back(0);
        be16(data1);
        be16(data2);
        break;
    case GENERIC_ZOOM:
        head(6);
        be16(x);
        be16(y);
        p.push_back(static_cast<BYTE>(data1 & 0xFF));
        p.push_back(0);
        break;
    case GENERIC_VSCROLL:
    case GENERIC_HSCROLL:
        head(2);
        be16(data1);
        break;
    case GENERIC_ROTATE:
        head(2);
        p.push_back(static_cast<BYTE>(data1 & 0xFF));
        p.push_back(static_cast<BYTE>(data2 & 0xFF));
        break;
    case HID_KEYBOARD:
        // Path 1, type 0 and a byte HandleHid passes over; the eight bytes of the report follow
        // its length.
        p.insert(p.end(), {1, 0, 0});
        be16(8);
        // 1 is turned into 2, the bit that HidKeyboard reads as left Shift; other values go out as
        // modifier bits.
        p.push_back(static_cast<BYTE>(x == 1 ? 2 : x));
        p.push_back(0);
        p.push_back(static_cast<BYTE>(ConvertKeyboardCodeToHIDCode(y)));
        p.insert(p.end(), 5, 0);
        break;
    case HID_MOUSE:
        p.insert(p.end(), {1, 1, 0});
        be16(3);
        p.push_back(static_cast<BYTE>(data1 & 0xFF));
        // The low byte carries a signed movement: -3 goes out as FD.
        p.push_back(static_cast<BYTE>(x & 0xFF));
        p.push_back(static_cast<BYTE>(y & 0xFF));
        break;
    default: return {};
    }
    // Padding comes before the length is written, because the length counts the padding byte too.
    if (p.size() % 2)
        p.push_back(0);
    p[2] = static_cast<BYTE>(p.size() >> 8);
    p[3] = static_cast<BYTE>(p.size() & 0xFF);
    return p;
}

} // namespace uibc
