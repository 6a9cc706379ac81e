#pragma once
// Tab pressed round a window as a user presses it: which controls it never
// reaches, and where it goes back up the window against reading order.
// Shared by the picture tour and the keyboard test.
#include "platform/vcl/Forms.h"

#include <string>
#include <utility>
#include <vector>

namespace qntour {

// What a user works with: fields, lists, boxes, buttons, and pictures that
// do something when clicked, double-clicked or asked for their menu, except
// the buttons of the title band (above the tab row), which Escape and the
// desktop's keys stand in for.
bool TakesInput(const TControl *control);

// The control's rectangle in its window's coordinates.
TRect InWindow(const TControl *control);

// A key pressed and let go where the window's keyboard focus is (on the
// window itself when no control has it), through Qt as the desktop
// delivers it.
void TypeKey(TCustomForm *form, int key, int modifiers = 0);

struct TabWalk {
    // The stops in the order Tab reached them, round from where the window
    // put the focus.
    std::vector<TControl *> stops;
    // Shown and enabled controls that take input which neither Tab, in two
    // rounds, nor, for a radio button, the arrows of its group reach.
    std::vector<TControl *> unreached;
    // Stops Tab reached one after the other where the second lies wholly
    // above the first, but for the step from the last stop to the first:
    // where the walk goes back up the window. Compared as the parts of their
    // nearest common container that hold them, so that a group walked whole
    // before the one beside it is in order.
    std::vector<std::pair<TControl *, TControl *>> backwards;
};

// Tab pressed round the window from where its focus is, with `page` in
// front (null: as it is); afterwards the focus is where it was.
TabWalk WalkWithTab(TCustomForm *form, const TFrame *page);

} // namespace qntour
