/*
 * Hands messages to the one shared box, and reads skin placements, which must parse completely
 * before a control is touched.
 */
#include "ui/MessageHelpers.h"

#include "platform/vcl/Controls.h"
#include "ui/MessageBoxDialog.h"
#include "ui/SkinNumbers.h"

int ShowMessageBox(const std::string &text, int okCancel)
{
    if (!FormMessageBox)
        return 0;
    FormMessageBox->m_strMessage = text;
    FormMessageBox->m_bOkCancel = okCancel != 0 ? 1 : 0;
    // The open box goes on showing its old message: the label takes m_strMessage only in FormShow.
    if (FormMessageBox->Visible)
        return 0;
    return FormMessageBox->ShowModal();
}

int ShowMessageAbout(TWinControl *field, const std::string &text)
{
    if (field && field->CanFocus())
        field->SetFocus();
    return ShowMessageBox(text, 0);
}

bool ParseSkinPlacement(std::string_view value, int &visible, int &left, int &top)
{
    constexpr size_t kPlacementChars = 31;
    value = value.substr(0, kPlacementChars);
    // Scanned into locals first, so a failure halfway leaves the caller's values untouched.
    int v = 0, x = 0, y = 0;
    if (!qnui::ScanSkinInt(value, v) || !qnui::ScanSkinComma(value) || !qnui::ScanSkinInt(value, x) ||
        !qnui::ScanSkinComma(value) || !qnui::ScanSkinInt(value, y))
        return false;
    visible = v;
    left = x;
    top = y;
    return true;
}

void ApplySkinPlacement(TControl *control, std::string_view value)
{
    int v = 0, x = 0, y = 0;
    if (!control || !ParseSkinPlacement(value, v, x, y))
        return;
    control->Visible = v != 0;
    // One zero coordinate is enough to keep both: "1,0,40" shows the control where it already
    // stands.
    if (x != 0 && y != 0) {
        control->Left = x;
        control->Top = y;
    }
}
