#pragma once
// The input back channel's packets: parsing what a sink sent and injecting
// it into the desktop (source side), and building what this sink sends.
// Both sides share the packet layout and the key-code table. The parser is a
// pure function over the bytes received; every field is read inside the
// packet's length and inside the bytes given.
#include "platform/win32/Types.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace uibc {

// Generic input types.
constexpr int GENERIC_LEFT_DOWN = 0;
constexpr int GENERIC_LEFT_UP = 1;
constexpr int GENERIC_MOVE = 2;
constexpr int GENERIC_KEY_DOWN = 3;
constexpr int GENERIC_KEY_UP = 4;
constexpr int GENERIC_ZOOM = 5;
constexpr int GENERIC_VSCROLL = 6;
constexpr int GENERIC_HSCROLL = 7;
constexpr int GENERIC_ROTATE = 8;
// The sink's HID reports (SendUIBCData types).
constexpr int HID_KEYBOARD = 10;
constexpr int HID_MOUSE = 11;

// A connection's receive buffer; a packet never exceeds it.
constexpr size_t kReceiveBuffer = 1024;
// Packets handled in one call before the back channel is closed.
constexpr size_t kMaxPacketsPerCall = 1000;

// More than 9 bytes, and the first packet's length field not above them.
BOOL IsAtLeastOnePacket(std::span<const BYTE> bytes);
// The first packet's header (4 bytes) already shows it can never be
// handled: a version other than 0, or a length that does not cover the
// header or does not fit the receive buffer. Waiting for the rest would
// never end.
BOOL IsHeaderHopeless(std::span<const BYTE> bytes);
// More than 4 bytes and version bits 0.
BOOL IsUIBCDataCorrect(std::span<const BYTE> bytes);

// Where the sink's positions land. They are pixels of the picture the
// source sends, in which the encoder's scaler puts the screen at the
// screen's own aspect, centred, with bars at the sides or above and below;
// the injector places positions on the screen. Sizes of 0 are not known:
// positions are then used as they arrive.
struct Placement {
    int pictureWidth = 0;
    int pictureHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

// The screen's pixel under the picture's (x, y): none on the bars or off the
// picture. `clamped`: the nearest pixel of the screen instead of none.
std::optional<Point> ToScreen(const Placement &placement, int x, int y, bool clamped = false);

// The keys and the left button that the packets of one connection pressed
// and did not release, released when the connection ends, however it ends.
class HeldInput {
public:
    void Key(BYTE vk, bool down);
    void LeftButton(bool down);
    bool Empty() const { return m_keys.empty() && !m_left; }
    // Injects the release of each, the last pressed first, and forgets them.
    void ReleaseAll();

private:
    std::vector<BYTE> m_keys; // in the order pressed, each once
    bool m_left = false;
};

enum class Outcome {
    Ok,      // every whole packet handled; the rest is an unfinished packet
    Bad,     // a packet that cannot be handled: nothing of it injected
    TooMany, // the packet limit of one call
};

struct Result {
    Outcome outcome = Outcome::Ok;
    size_t consumed = 0; // bytes of the packets handled
    size_t packets = 0;
};

// Parses the packets at the start of bytes and injects each at once.
// lastZoom is the zoom factor last applied, shared by the connections;
// `held`, where given, keeps what the packets hold down.
Result HandleUIBCPackets(std::span<const BYTE> bytes, std::atomic<int> &lastZoom, const Placement &placement = {},
                         HeldInput *held = nullptr);

// Injection routines.
void DoMouseEvent(int type, std::span<const BYTE> describe, const Placement &placement = {}, HeldInput *held = nullptr);
void Zoom(int mode);
void Horizontal(int direction);
void Rotate(int integerPart, int fraction);
int ConvertHIDCodeToKeyboardCode(int code);
int ConvertKeyboardCodeToHIDCode(int code);

// One packet as the sink sends it; empty for a type it does not send.
std::vector<BYTE> BuildUIBCPacket(bool generic, int type, int x, int y, int data1, int data2);

} // namespace uibc
