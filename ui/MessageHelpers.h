#pragma once
// Shared helpers of every window: the modal message box and the skin
// placement of a control.
#include <string>
#include <string_view>

class TControl;
class TWinControl;

// Shows the message box modally with OK (okCancel 0) or OK and Cancel, and
// returns 1 for OK, 2 for Cancel, or 0 when the box does not exist or is
// already showing (the text and choice are replaced all the same). Main thread.
int ShowMessageBox(const std::string &text, int okCancel);

// A message about a field the user fills (a refused value): the focus goes
// onto the field first, where it can take it, so that it is there again
// when the box closes and the value can be typed anew. As ShowMessageBox with OK.
int ShowMessageAbout(TWinControl *field, const std::string &text);

// A placement of the skin file: "v,x,y", three decimal numbers read from the
// first 31 characters. False when not all three are there.
bool ParseSkinPlacement(std::string_view value, int &visible, int &left, int &top);
// Applies a placement: Visible from v; Left and Top from x and y when both
// are not 0. Anything but three numbers leaves the control as it is.
void ApplySkinPlacement(TControl *control, std::string_view value);
