#pragma once
// The profile editor walked for each kind of security, as a user makes a new
// profile of it: the kind chosen on its Security page (and the method on its
// 802.1X page), each page filled as the walk needs and left with Next, so
// that the key walk sees every page each kind shows (the WEP key page among
// them), which the tour's pictures of a stored profile do not reach.
#include <functional>
#include <string>
#include <vector>

class TFormProfileEdit;

namespace qntour {

struct EditorKind {
    const char *name;
    int auth, encry;
    int eap = -1; // the 802.1X page's method, -1 when none
    bool adhoc = false;
};

// Every kind the editor can offer; which it offers depends on the settings
// and the Windows version in use.
const std::vector<EditorKind> &EditorKinds();

// In the editor, open on its first page for a new profile: walks to the kind
// and on, calling `onPage` on each page it shows before it is left. The
// names of the pages shown, in order; none when the editor does not offer
// the kind. A walk that ends stores the profile, as the user's would.
std::vector<std::string> WalkEditorKind(TFormProfileEdit &editor, const EditorKind &kind,
                                        const std::function<void()> &onPage);

} // namespace qntour
