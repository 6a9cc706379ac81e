#pragma once
// The pictures of the default skin: every stored picture of the resource form
// and the image lists the windows carry themselves, with the kind and size the
// program expects and what to draw in each.
#include <span>

namespace skinart {

enum class Kind { Jpeg, Png, Bmp, Ico };

enum class Art {
    Background,  // skinned window: header band, body, outline cut by the colour key
    PageFrame,   // background of a wizard page
    ProgressBox, // the progress box window
    TitleButton, // 15x15 caption-bar button
    Partition,   // divider between the caption-bar buttons
    ToolButton,  // push button on the header band
    TabButton,   // tab on the header band
    BodyButton,  // push button on the window body
    MediaButton, // round player button with transparency
    SignalBars,  // link quality: 0 full, 1 empty, 2 disconnected
    Radio,       // 1 on, 0 off
    Lock,        // 1 security on, 0 off
    Toggle,      // Wi-Fi Direct switch: 1 on, 0 off
    BarFull,     // filled progress or signal bar
    BarEmpty,    // trough under a bar
    SandGlass,   // waiting animation frame (param = frame 0..9)
    TrayIcon,    // param = tray state 0..5
    ListIcon,    // 16x16 list or survey icon; param 1 = greyed
    DeviceIcon,  // Wi-Fi Direct peer; param 1 = group owner
    ConnectLine, // topology line: 0 vertical, 1 diagonal, 2 horizontal
    GoBadge,
    AppIcon,
    Logo,
    MessageIcon,
};

enum class Glyph {
    None,
    Close,
    Help,
    Cross,
    Plus,
    Trash,
    Pencil,
    Import,
    Export,
    Magnifier,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    Restart,
    Renew4,
    RotateCw,
    RotateCcw,
    ResetCounter,
    Play,
    Pause,
    Stop,
    Info,
    Gear,
    Pulse,
    ProfileList,
    Radar,
    Direct,
    Display,
    AccessPoint,
    HotSpot,
    Waves,
    UpDown,
    BarChart,
    Antenna,
    Multimedia,
    Shield,
    Certificate,
    InstallCert,
    Flask,
    Sliders,
    Table,
    AddCredential,
    AddProfile,
    AddToList,
    Connect,
    Wps,
    Key,
    Padlock,
    Folder,
    ShareMedia,
    Check,
    AdHoc,
    LetterA,
    LetterB,
    LetterG,
    LetterN,
    LetterAC,
    DisplayLinked,
    DisplayIdle,
    DevUnknown,
    DevNotebook,
    DevDesktop,
    DevCamera,
    DevTv,
    DevRouter,
    DevPhone,
    DevPrinter,
    DevLegacy,
};

enum class State { Normal, Down, Disabled };

struct Picture {
    const char *name; // component name; the file is name + extension of the kind
    Kind kind;
    int width;
    int height;
    Art art;
    Glyph glyph;
    State state;
    int param;
};

std::span<const Picture> catalogue();

const char *extension(Kind kind);
const char *kindName(Kind kind);

} // namespace skinart
