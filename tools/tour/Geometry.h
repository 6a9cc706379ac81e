#pragma once
// Controls that their window cuts or that lie over each other, list headers
// too narrow for their texts, and scroll bars a list shows for nothing, as a
// window shows them.
#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

namespace qntour {

enum class Fault {
    Outside,     // sticks out of its parent's client area (a skinned window's: inside its outline's edge)
    Overlaps,    // lies over a sibling
    OnLine,      // a page's control on the line of a control the window keeps over its pages
    PictureCut,  // an image whose picture is larger than the control
    AcrossBand,  // a skinned window's control across the lower edge of its title band
    OverPicture, // a picture over a label or another picture (a drawing of pictures and names)
    BoxCut,      // a group box whose frame runs along a skinned window's border, with no room between
};

struct Misplaced {
    std::string path; // the control's names, form first
    Fault fault = Fault::Outside;
    std::string other; // the sibling, for Overlaps and OnLine
    TRect rect;        // what the control shows, in its parent's (or the shared layer's) coordinates
    TRect room;        // the parent's client area, the sibling, the picture, or the title band
};

// Shown controls inside root that stick out of their parent's client area or
// overlap a sibling. What counts is what a control shows: the text of a
// transparent label, the picture of an image; a picture that fills its
// parent is the parent's background. A page is transparent: its controls
// share the layer of the window around it (the wizard's buttons over every
// page). With a page given, that page and the frames around it are the
// ones in front; the other pages stacked beside them are left out, as the
// window shows that page. A control wholly inside a picture that is its
// sibling lies on it; any other overlap is a fault, told as OverPicture when
// both are pictures or labels. A skinned window's own controls lie on its
// title band or below it, none across its lower edge; its group boxes leave
// room between their frame and the window's border, where its outline turns
// at a corner as along its sides.
std::vector<Misplaced> MisplacedControls(TWinControl *root, const TFrame *page = nullptr);

struct CutHeader {
    std::string path; // the list view's names
    int column = 0;
    std::string text;
    int needed = 0; // pixels the header text and the section's margins take
    int room = 0;   // pixels the column gives
};

// Column headers of shown report lists inside root that are narrower than their texts.
std::vector<CutHeader> CutHeaders(TWinControl *root, const TFrame *page = nullptr);

struct NeedlessBar {
    std::string path;   // the list's names
    bool across = true; // the bar under the rows; otherwise the one beside them
    int needed = 0;     // pixels the columns (or rows) take
    int room = 0;       // pixels inside the list's frame, the other bar's included
};

// Scroll bars that shown lists inside root show although their columns fit
// across inside the frame (or their rows down): there only because the
// other bar takes the room.
std::vector<NeedlessBar> NeedlessScrollBars(TWinControl *root, const TFrame *page = nullptr);

std::string Describe(const Misplaced &m);
std::string Describe(const NeedlessBar &bar);
std::string Describe(const CutHeader &cut);

} // namespace qntour
