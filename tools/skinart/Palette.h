#pragma once
// One calm blue-grey palette for the whole skin.
#include <QColor>

namespace skinart::palette {

// The window body matches the forms' own colour (red 232, green 243, blue 249),
// so pages and list views lie flush on the backgrounds.
inline const QColor body{232, 243, 249};
inline const QColor header{214, 231, 243};
inline const QColor headerTop{198, 220, 237};
inline const QColor outline{58, 110, 156};
inline const QColor separator{168, 195, 218};
inline const QColor highlight{250, 253, 255};

inline const QColor ink{35, 86, 130};
inline const QColor inkDark{22, 58, 92};
inline const QColor inkDisabled{158, 172, 184};
inline const QColor accent{47, 128, 196};
inline const QColor accentLight{120, 180, 226};

inline const QColor faceTop{252, 254, 255};
inline const QColor faceBottom{220, 234, 245};
inline const QColor faceBorder{138, 170, 198};
inline const QColor downTop{186, 211, 232};
inline const QColor downBottom{208, 227, 242};
inline const QColor downBorder{86, 126, 162};
inline const QColor disabledFace{236, 241, 245};
inline const QColor disabledBorder{196, 206, 215};

inline const QColor good{46, 150, 92};
inline const QColor fair{47, 128, 196};
inline const QColor weak{226, 146, 36};
inline const QColor bad{204, 58, 52};
inline const QColor empty{196, 207, 216};
inline const QColor emptyDark{120, 134, 146};
inline const QColor sand{222, 178, 92};
inline const QColor glass{205, 228, 244};
inline const QColor gold{236, 184, 48};

// The colour key of the window outlines: pure red unless the settings say otherwise.
inline const QColor key{255, 0, 0};

} // namespace skinart::palette
