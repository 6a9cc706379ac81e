#pragma once
// Finds every window the program created and every page inside them, so that
// tools looking at all windows (the picture tour, the text-fit check) keep up
// with windows added later without a list of their own.
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>
#include <vector>

namespace qntour {

// The forms the application created, in creation order.
std::vector<TCustomForm *> CreatedForms();

// Every frame inside root, depth first in child order.
std::vector<TFrame *> PagesOf(TWinControl *root);

// Brings a page, and every frame around it, to the front of its parent, as
// the window itself stacks its pages.
void BringPageToFront(TFrame *page);

// Every control inside root, depth first in child order (root excluded).
void ForEachControl(TWinControl *root, const std::function<void(TControl *)> &visit);

// "FormName.PageName.ControlName": the names from the form down to the control.
std::string PathOf(const TControl *control);

} // namespace qntour
