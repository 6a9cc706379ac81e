#pragma once
// Finds every window the program created and every page inside them, so that
// tools looking at all windows (the picture tour, the text-fit check) keep up
// with windows added later without a list of their own, and opens a page as
// a user does.
#include "platform/vcl/Forms.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class TQnImage;

namespace qntour {

// The forms the application created, in creation order.
std::vector<TCustomForm *> CreatedForms();

// Whether the program lets the window stay open once shown. While the main
// window hides the soft access point's button no user opens that window,
// and in station mode the program closes it at its next status tick: a
// walk that showed it would find it closed at a moment of the timer's
// choosing.
bool StaysOpen(const TCustomForm *form);

// Every frame inside root, depth first in child order.
std::vector<TFrame *> PagesOf(TWinControl *root);

// The created window, or the page inside a window, of that name; null when none.
TCustomForm *FormNamed(const std::string &name);
TFrame *PageNamed(TWinControl *root, const std::string &name);

// Each created window with each of its pages (once with none for a window
// without pages); afterwards the page and the window are shown or hidden as
// they were before the visit.
void ForEachWindowPage(const std::function<void(TCustomForm *, TFrame *)> &visit);

// Brings a page, and every frame around it, to the front of its parent, as
// the window itself stacks its pages; no enter step runs.
void BringPageToFront(TFrame *page);

// Every control inside root, depth first in child order (root excluded).
void ForEachControl(TWinControl *root, const std::function<void(TControl *)> &visit);

// The pages a window shows behind `page`: those stacked beside it and beside
// each frame around it. None for no page.
std::set<const TControl *> PagesBehind(const TFrame *page);
// Whether the control shows inside root: visible up to it and in no page behind.
bool Shown(const TControl *control, const TWinControl *root, const std::set<const TControl *> &behind);

// "FormName.PageName.ControlName": the names from the form down to the control.
std::string PathOf(const TControl *control);

// A user's click on the control: the left button goes down and up over its
// middle, through the control's own input handling.
void Press(TControl *control);

// Whether the window switches its pages with tab buttons on its header band,
// whether or not the settings in use show any of them.
bool HasTabStrip(TCustomForm *form);
// The tab buttons the window shows, left to right.
std::vector<TQnImage *> ShownTabs(TCustomForm *form);

// Brings the page to the front with its window's own page switch, which runs
// the page's enter step (no leave check of the page before it, as a window
// opening on a page does).
void SwitchToPage(TFrame *page);

// Opens the page as a user does: a window with a tab strip by pressing its
// tabs until the page is in front (the strip then shows its tab chosen);
// any other window (a wizard, a dialog opening its pages from buttons) with
// its page switch. False when the strip shows no tab for the page: the
// settings in use keep it from the user.
bool OpenPage(TCustomForm *form, TFrame *page);

} // namespace qntour
