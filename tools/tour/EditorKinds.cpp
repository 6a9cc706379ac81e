/*
 * Drives the profile editor's own controls through one run per table entry, reading the current
 * page's name after each move to learn where it is. A run needs the editor on its wireless page.
 * It picks codes from the lists, then repeats a round of recording the page, calling back, filling
 * and pressing Next. The editor itself holds the state between steps, so each lookup is made
 * afresh by control name.
 */
#include "tools/tour/EditorKinds.h"

#include "core/MenuHelpers.h"
#include "platform/vcl/StdCtrls.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseFrame.h"

#include <string_view>

using namespace profedit;

namespace qntour {

namespace {

// A control of the editor's pages by name.
template <class T>
T *Find(TFormProfileEdit &editor, const char *name)
{
    if (auto *c = dynamic_cast<T *>(editor.FindComponent(name)))
        return c;
    // Searches one level down as well, in what each of the editor's components owns, for controls
    // the editor does not find by name itself.
    for (int i = 0; i < editor.ComponentCount; ++i)
        if (auto *c = dynamic_cast<T *>(editor.Components[i]->FindComponent(name)))
            return c;
    return nullptr;
}

// Empty when no page is current, so a comparison with a page name then simply fails.
std::string PageOf(const TFormProfileEdit &editor)
{
    return editor.m_pCurrentPage ? std::string(editor.m_pCurrentPage->Name) : std::string();
}

// Chooses the item carrying the code, as a user does; false when the list
// offers none.
bool Choose(TFormProfileEdit &editor, const char *list, int code)
{
    auto *combo = Find<TComboBox>(editor, list);
    // A missing list and a code it does not carry both come out as -1.
    const int index = combo ? ComboFindItemData(combo, code) : -1;
    if (index < 0)
        return false;
    combo->UserSelected(index);
    return true;
}

void Type(TFormProfileEdit &editor, const char *name, const std::string &text)
{
    auto *edit = Find<TEdit>(editor, name);
    // Hidden or disabled fields are passed over, so Fill can name every field a page might have.
    if (edit && edit->Visible && edit->Enabled)
        edit->UserEdited(text);
}

// What the page needs to be left, typed as a user types it.
void Fill(TFormProfileEdit &editor, const EditorKind &kind)
{
    const std::string page = PageOf(editor);
    if (page == "FrameProfileEditKey") {
        // The text follows the chosen format: five characters at index 1, ten digits otherwise.
        for (const char *key : {"editWEPKey1", "editWEPKey2", "editWEPKey3", "editWEPKey4"})
            Type(editor, key, Find<TComboBox>(editor, "cboxWEPKeyFormat")->ItemIndex == 1 ? "print" : "0123456789");
        Type(editor, "editPSKey", "tour-passphrase");
    } else if (page == "FrameProfileEdit8021X") {
        Type(editor, "editAuthenID", "alice");
        Type(editor, "editAuthenPassword", "alice-pass");
    }
}

} // namespace

const std::vector<EditorKind> &EditorKinds()
{
    static const std::vector<EditorKind> kinds = {
        {"Open", AUTH_OPEN, ENC_NONE},
        {"OpenWep", AUTH_OPEN, ENC_WEP},
        {"SharedWep", AUTH_SHARED, ENC_WEP},
        {"WpaPsk", AUTH_WPAPSK, ENC_TKIP},
        {"Wpa2Psk", AUTH_WPA2PSK, ENC_AES},
        {"WpaNoneAdHoc", AUTH_WPANONE, ENC_TKIP, -1, true},
        {"WapiPsk", AUTH_WAPIPSK, ENC_SMS4},
        {"WapiCertificate", AUTH_WAPICERT, ENC_SMS4},
        {"Peap", AUTH_WPA2, ENC_AES, EAP_PEAP},
        {"Tls", AUTH_WPA2, ENC_AES, EAP_TLS},
        {"Ttls", AUTH_WPA, ENC_TKIP, EAP_TTLS},
        {"EapFast", AUTH_WPA2, ENC_AES, EAP_FAST},
        {"Md5", AUTH_8021X, ENC_WEP, EAP_MD5},
        {"Leap", AUTH_WPA2, ENC_AES, EAP_LEAP},
        {"CckmLeap", AUTH_CCKM, ENC_AES, EAP_LEAP},
        {"Dot1xWepPeap", AUTH_8021X, ENC_WEP, EAP_PEAP},
    };
    return kinds;
}

std::vector<std::string> WalkEditorKind(TFormProfileEdit &editor, const EditorKind &kind,
                                        const std::function<void()> &onPage)
{
    std::vector<std::string> pages;
    auto *ssid = Find<TComboBox>(editor, "cboxSSID");
    if (!ssid || PageOf(editor) != "FrameProfileEditWireless")
        return pages;
    ssid->UserEdited(kind.adhoc ? "TourAdHoc" : "OfficePrinter");
    if (kind.adhoc) {
        auto *adhoc = Find<TRadioButton>(editor, "rBtnAdHoc");
        // Nothing has been recorded yet, so the caller gets an empty list.
        if (!adhoc || !adhoc->Visible || !adhoc->Enabled)
            return pages;
        adhoc->UserClicked();
    }
    // The first page shows alike for every kind: the tour's pictures walk it.
    Press(editor.BtnProfileNext);
    // Encryption is looked up after authentication is chosen, in the list as that choice leaves
    // it.
    if (PageOf(editor) != "FrameProfileEditSecurity" || !Choose(editor, "cboxAuthentication", kind.auth) ||
        !Choose(editor, "cboxEncryption", kind.encry))
        return {};
    pages.push_back(PageOf(editor));
    onPage();
    if (kind.eap >= 0) {
        Press(editor.BtnProfileNext);
        // The result is empty here even though onPage has already run for the security page.
        if (PageOf(editor) != "FrameProfileEdit8021X" || !Choose(editor, "cBoxEAPMethod", kind.eap))
            return {};
    }
    // Ends when the editor closes, with twelve rounds as the upper bound.
    for (int step = 0; step < 12 && editor.Visible; ++step) {
        const std::string page = PageOf(editor);
        pages.push_back(page);
        onPage();
        // Filled after the callback, which therefore sees the page before this round's typing.
        Fill(editor, kind);
        Press(editor.BtnProfileNext);
        // A page that is not left ends the walk.
        if (editor.Visible && PageOf(editor) == page)
            break;
    }
    return pages;
}

} // namespace qntour
