#pragma once
// Texts that do not fit their controls, measured with the font each control
// shows and the desktop style's own sizes of boxes and buttons.
#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

namespace qntour {

struct CutText {
    std::string path; // the control's names, form first
    std::string text;
    int needed = 0;    // pixels the text takes, in the dimension that is short
    int room = 0;      // pixels the control gives it
    bool wide = true;  // too wide; otherwise too high (a wrapping label, or lines under each other)
    bool shown = true; // the control and its parents are visible
};

// Labels, check boxes, radio buttons and buttons inside root whose text is
// cut: any of its lines too wide, or its lines together too high.
std::vector<CutText> CutTexts(TWinControl *root);

// One line a person can act on.
std::string Describe(const CutText &cut);

} // namespace qntour
