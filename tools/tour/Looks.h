#pragma once
// What a window's picture shows against what its controls are: disabled
// controls drawn in their enabled colours, disabled fields filled as when
// enabled, and a skinned window's outline broken by what lies over its edge.
#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

class QImage;

namespace qntour {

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

std::string Describe(const EnabledLook &look);
std::string Describe(const EnabledField &field);
std::string Describe(const OutlineGap &gap);

} // namespace qntour
