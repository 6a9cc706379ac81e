#pragma once
// Tab pressed round a window as a user presses it: which controls it never
// reaches, and where it goes back up the window against reading order.
// Shared by the picture tour and the keyboard test.
#include "platform/vcl/Forms.h"

class TQnImage;

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// What Tab and Shift+Tab meet pressed round a window from where its focus
// is, as a user presses them; afterwards the focus is where it was.
struct KeyWalk {
    // Where a key keeps the focus on a stop, leaves it on no control, or goes
    // round without coming back to where it started: "Tab stays on ...".
    std::vector<std::string> traps;
    // Stops Tab reached that are drawn alike with and without the focus, or
    // that another control shown over them covers. Looked at only while the
    // window is the active one, where a focus shows.
    std::vector<TControl *> unmarked;
};
KeyWalk WalkKeys(TCustomForm *form);

// Stops that hold the focus before a key that changes them in place (Space
// on a check box, an arrow on a radio group, a drop-down list or a row of
// tabs) and leave it on no control after: "PATH: Left", for each key, the
// opposite key that undoes the change included. A key that brings up
// another window (a question, a page that will not be left) changes nothing
// in place: that window is answered or hidden and the key not counted. A
// drop-down list with nothing chosen is left so: no key takes it back.
// Afterwards the focus is where it was.
std::vector<std::string> FocusLostOnChange(TCustomForm *form);

// Push buttons pressed by the keys (Enter on each, focused): "PATH -> PATH"
// where the press moved the focus away while the button stays shown and
// enabled, "PATH -> no control" where it left it on none. A press that
// brings up another window (a question, a dialog) or turns the window's page
// (a wizard's Next) is not counted. Afterwards the focus is where it was.
std::vector<std::string> FocusMovedByPress(TCustomForm *form);

// Where a window or page that just opened put its focus, when that is no
// control a user acts on: a read-only field, a progress bar, a control Tab
// passes by; the window itself when no control has the focus though one
// acts. Null when the focus is where a user acts.
const TControl *InertFocus(TCustomForm *form);

// Tabs the window shows that are disabled yet drawn as when they open their
// page, or give no hint of why they do not.
std::vector<TQnImage *> DisabledTabsDrawnEnabled(TCustomForm *form);
// Enabled tabs whose press by the keys brings no page but one another tab
// brings; afterwards the page that was in front is again.
std::vector<TQnImage *> TabsThatOpenNothing(TCustomForm *form);

// Whether a line of the adapter's call journal (its body, after the time
// stamp) is a call that asks the adapter for a change, not a reading.
bool AsksAChange(std::string_view call);

// Whoever answers the pop-up menus the walk below opens.
class MenuUser {
public:
    virtual ~MenuUser() = default;
    // The next menu that opens: its item of caption `pick` is chosen, none
    // when empty (the menu is closed).
    virtual void Next(const std::string &pick) = 0;
    // The captions of the enabled items the menu showed since Next; false
    // when none opened.
    virtual bool Shown(std::vector<std::string> &captions) = 0;
};
// The desktop's menus (a real window of the toolkit's), worked by their keys:
// Down to the item, Enter; Escape to close one.
std::unique_ptr<MenuUser> DesktopMenuUser();

struct MenuWalk {
    // "PATH: Caption" for an item picked that did nothing: no change of the
    // adapter counted, no window brought up, nothing the window or its menus
    // show changed.
    std::vector<std::string> idle;
    // "PATH" for a control whose menu did not open by the Menu key.
    std::vector<std::string> unopened;
    int picked = 0;
};
// The pop-up menus of the window's controls, worked by the keys as a user
// does: each shown control with a menu is focused and its menu opened by the
// Menu key, and each item it showed enabled is picked in turn from the menu
// opened afresh (one a pick before took away is not). What a pick brings up
// is answered with Cancel or hidden; a change it makes is taken back by the
// item the menu then offers in its place (Disable for Enable). `changes`
// counts the changes asked of the adapter so far. Afterwards the focus is
// where it was.
MenuWalk WalkMenus(TCustomForm *form, MenuUser &user, const std::function<size_t()> &changes);

// The main window's button a user opens `form` with; null for none.
TControl *MainButtonOf(const TCustomForm *form);

} // namespace qntour
