/*
 * Sends each file or message dialog to the first answerer available: the installed hook, a fixed
 * answer when headless, or the Qt bridge. The hook is a single pointer shared by all dialogs.
 * Filter text is split at '|' into description and pattern pairs, which are then rewritten as
 * display lines with uniform patterns. An accepted file name gets its default extension before it
 * enters the file list.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/qt/QtBridge.h"

#include <cstdio>

namespace {
TDialogHook *gHook = nullptr;
}

// Takes no ownership: the hook must stay alive until another one, or null, replaces it. Null
// restores the headless and Qt paths.
void SetDialogHook(TDialogHook *hook)
{
    gHook = hook;
}
TDialogHook *GetDialogHook()
{
    return gHook;
}
bool HeadlessPlatform()
{
    return vclqt::IsHeadless();
}

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner), FFiles(new TStringList)
{}
TOpenDialog::~TOpenDialog() = default;

std::vector<std::pair<String, String>> TOpenDialog::FilterPairs() const
{
    std::vector<std::pair<String, String>> pairs;
    std::vector<String> parts;
    size_t start = 0;
    for (;;) {
        size_t p = FFilter.find('|', start);
        parts.push_back(FFilter.substr(start, p == String::npos ? String::npos : p - start));
        if (p == String::npos)
            break;
        start = p + 1;
    }
    // An empty filter has still produced one empty part above, which would otherwise become a pair
    // of empty strings.
    if (FFilter.empty())
        return pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    // A last description without a partner doubles as its own pattern: "*.txt" alone gives
    // ("*.txt", "*.txt").
    if (parts.size() % 2)
        pairs.emplace_back(parts.back(), parts.back());
    return pairs;
}

namespace {

// ".prof" or "prof" as a filter pattern means the files with that extension.
String FilePattern(String pattern)
{
    if (pattern.empty() || pattern.find_first_of("*?[") != String::npos)
        return pattern;
    return pattern[0] == '.' ? "*" + pattern : "*." + pattern;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// The description without the pattern list it may end with: "Profile File (*.prof)".
String WithoutPatternList(const String &description)
{
    size_t end = description.size();
    while (end > 0 && Blank(description[end - 1]))
        --end;
    const size_t open = description.rfind('(', end);
    if (end == 0 || description[end - 1] != ')' || open == String::npos)
        return description.substr(0, end);
    // For "Profile File (*.prof)", end is 21 and open is 13, so the six characters "*.prof" are
    // inside and the result is "Profile File".
    const String inside = description.substr(open + 1, end - open - 2);
    // Parentheses without '*' or '.' are ordinary wording, as in "Images (all)", and stay; so do
    // nested ones.
    if (inside.find_first_of("*.") == String::npos || inside.find_first_of("()") != String::npos)
        return description.substr(0, end);
    size_t cut = open;
    while (cut > 0 && Blank(description[cut - 1]))
        --cut;
    return description.substr(0, cut);
}

} // namespace

std::vector<String> TOpenDialog::NameFilters() const
{
    std::vector<String> filters;
    for (const auto &[description, patterns] : FilterPairs()) {
        String list;
        size_t start = 0;
        for (;;) {
            // Both ';' and space separate, so "*.a; *.b" yields an empty piece between them, which
            // is skipped below.
            const size_t end = patterns.find_first_of("; ", start);
            const String pattern = FilePattern(patterns.substr(start, end == String::npos ? end : end - start));
            if (!pattern.empty())
                list += (list.empty() ? "" : " ") + pattern;
            if (end == String::npos)
                break;
            start = end + 1;
        }
        const String name = WithoutPatternList(description);
        filters.push_back(list.empty() ? name : (name.empty() ? list : name + " (" + list + ")"));
    }
    return filters;
}

String TOpenDialog::WithDefaultExt(const String &name) const
{
    if (FDefaultExt.empty() || name.empty() || !ExtractFileExt(name).empty())
        return name;
    String ext = FDefaultExt[0] == '.' ? FDefaultExt : "." + FDefaultExt;
    return name + ext;
}

bool TOpenDialog::Execute()
{
    if (OnShow)
        OnShow(this);
    // Noted before the answerer is picked, so a dialog answered without a window counts too.
    Application->NoteModalRun();
    bool ok;
    if (gHook)
        ok = gHook->FileDialog(*this);
    else if (HeadlessPlatform())
        ok = false;
    else
        ok = vclqt::ExecFileDialog(this);
    if (ok) {
        // The extension goes on first so that FileName and Files hold the same name. A cancelled
        // dialog skips this, but OnClose still runs.
        FFileName = WithDefaultExt(FFileName);
        FFiles->Clear();
        FFiles->Add(FFileName);
    }
    if (OnClose)
        OnClose(this);
    return ok;
}

int MessageDlg(const String &msg, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    // Indexed by TMsgDlgType, so the order must follow that enum: mtError is 1 and gives "Error".
    static const char *const titles[] = {"Warning", "Error", "Information", "Confirm", ""};
    String caption = type == mtCustom ? Application->GetTitle() : titles[type];
    Application->NoteModalRun();
    if (gHook)
        return gHook->MessageBox(msg, caption, type, buttons);
    if (HeadlessPlatform()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), msg.c_str());
        // OK wins over Yes, and other sets give cancel: mbYesNoCancel returns mrYes, while Retry
        // with Cancel returns mrCancel.
        if (buttons.Contains(mbOK))
            return mrOk;
        if (buttons.Contains(mbYes))
            return mrYes;
        return mrCancel;
    }
    return vclqt::ModalMessageBox(msg, caption, type, buttons);
}

void ShowMessage(const String &msg)
{
    MessageDlg(msg, mtCustom, TMsgDlgButtons{mbOK});
}
