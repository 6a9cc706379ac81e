#pragma once
// What a window's picture shows against what its controls are: disabled
// controls drawn in their enabled colours, disabled fields filled as when
// enabled, a skinned window's outline broken by what lies over its edge,
// marks and texts that do not stand out from what is behind them, and
// frames that a scale which is not whole breaks.
#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

class QImage;
class QPalette;
class QWidget;

namespace qntour {

// The widget as drawn at one pixel a point, whatever the screen's scale: the
// picture the checks measure in the controls' own coordinates.
QImage PointPicture(QWidget *widget);

struct EnabledLook {
    std::string path; // the disabled control's names, form first
    TColor font = 0;  // its font's colour, which its picture shows
};

// Shown controls inside root, with page in front as in MisplacedControls,
// that are disabled (themselves or through a parent) yet show their font's
// colour, as an enabled control draws its text. A font colour close to the
// greyed text colour tells nothing and is not looked for.
std::vector<EnabledLook> DisabledDrawnEnabled(TWinControl *root, const TFrame *page = nullptr);

struct EnabledField {
    std::string path; // the disabled field's names, form first
    TColor fill = 0;  // the colour its field shows, the one it has enabled
};

// Shown edits, drop-down lists and lists inside root, with page in front as
// in MisplacedControls, that are disabled (themselves or through a parent)
// yet fill their field with the colour an enabled field has, as a field a
// user can type in or choose from.
std::vector<EnabledField> DisabledFieldsDrawnEnabled(TWinControl *root, const TFrame *page = nullptr);

struct OutlineGap {
    std::string form;
    TRect run; // edge pixels along one column or one row that show something else
};

// Where the window's picture (its widget grabbed, outline not applied) does
// not show its background's pixels on the edge of its outline, where the
// skin draws the window's border. Nothing for a window without outline or
// background.
std::vector<OutlineGap> OutlineGaps(TCustomForm *form, const QImage &picture);
// The same for the window as it shows now.
std::vector<OutlineGap> OutlineGaps(TCustomForm *form);

// The palette a desktop with a dark theme hands the application (as the
// platform theme of a dark desktop does): what the windows are to read the
// same under.
QPalette DarkDesktopPalette();

struct HardToRead {
    std::string path; // the control's names, form first
    std::string what; // what does not read
};

// Shown controls inside root, with page in front as in MisplacedControls,
// that do not read: radio buttons whose chosen and unchosen marks look alike
// and check boxes whose tick does not show (a mark's contrast with what is
// behind it under 3:1), and enabled buttons, fields and lists whose text
// has a contrast under 4.5:1 with what is behind it. Each is drawn as it is
// and with its mark or text taken away, and compared.
std::vector<HardToRead> HardToReadControls(TWinControl *root, const TFrame *page = nullptr);

struct BrokenFrame {
    std::string path;  // the list's or group box's names, form first
    double scale = 1;  // device pixels a point of the picture
    std::string sides; // the sides its frame line does not run along whole
};

// The window drawn at `scale` device pixels a point, as a screen of that
// scale shows it.
QImage ScaledPicture(QWidget *window, double scale);
// Shown lists, memos and group boxes of the form, with page in front, whose
// frame line does not run whole along each side in `picture` (the window
// drawn at its device pixel ratio) as it does drawn at one pixel a point.
std::vector<BrokenFrame> BrokenFrames(TCustomForm *form, const TFrame *page, const QImage &picture);

std::string Describe(const EnabledLook &look);
std::string Describe(const EnabledField &field);
std::string Describe(const OutlineGap &gap);
std::string Describe(const HardToRead &control);
std::string Describe(const BrokenFrame &frame);

} // namespace qntour
