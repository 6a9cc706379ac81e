#pragma once
// File dialogs, message dialogs, and the hook through which tests answer them.
#include "platform/vcl/Forms.h"

class TPopupMenu;
class TMenuItem;

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent *AOwner);
    ~TOpenDialog() override;
    String GetFileName() const { return FFileName; }
    void SetFileName(const String &v) { FFileName = v; }
    String GetFilter() const { return FFilter; }
    void SetFilter(const String &v) { FFilter = v; }
    int GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int v) { FFilterIndex = v; }
    String GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const String &v) { FDefaultExt = v; }
    String GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const String &v) { FInitialDir = v; }
    String GetTitle() const { return FTitle; }
    void SetTitle(const String &v) { FTitle = v; }
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(const TOpenOptions &v) { FOptions = v; }
    TStrings *GetFiles() const { return FFiles.get(); }
    VCL_PROPERTY(TOpenDialog, String, FileName);
    VCL_PROPERTY(TOpenDialog, String, Filter);
    VCL_PROPERTY(TOpenDialog, int, FilterIndex);
    VCL_PROPERTY(TOpenDialog, String, DefaultExt);
    VCL_PROPERTY(TOpenDialog, String, InitialDir);
    VCL_PROPERTY(TOpenDialog, String, Title);
    VCL_PROPERTY(TOpenDialog, TOpenOptions, Options);
    VCL_READONLY(TOpenDialog, TStrings *, Files);

    // The filter as (description, patterns) pairs: "Profiles|*.prof|All|*.*".
    std::vector<std::pair<String, String>> FilterPairs() const;
    // What the dialog lists for each pair: the description with its patterns
    // once, "Profile File (*.prof)", whether or not the description names
    // them itself; a bare extension (".prof") stands for every file with it.
    std::vector<String> NameFilters() const;
    // Asks the user; true with FileName set when a file was chosen.
    virtual bool Execute();
    virtual bool IsSaveDialog() const { return false; }
    // Appends DefaultExt to a chosen name that has no extension.
    String WithDefaultExt(const String &name) const;

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

private:
    String FFileName, FFilter, FDefaultExt, FInitialDir, FTitle;
    int FFilterIndex = 1;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent *AOwner) : TOpenDialog(AOwner) {}
    bool IsSaveDialog() const override { return true; }
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};

// Shows a modal message; returns the modal result of the button pressed.
int MessageDlg(const String &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const String &msg);

// Answers the dialogs in place of the user. Install one in tests (SetDialogHook); with
// none installed, dialogs ask the user, except on a display-less platform (offscreen),
// where messages go to standard error and are answered with their first button, file
// dialogs are cancelled and menus close without a choice.
class TDialogHook {
public:
    virtual ~TDialogHook() = default;
    virtual bool FileDialog(TOpenDialog &dialog) { return false; }
    virtual int MessageBox(const String &text, const String &caption, TMsgDlgType type, TMsgDlgButtons buttons)
    {
        return mrCancel;
    }
    virtual void ErrorBox(const String &text, const String &caption) {}
    virtual TMenuItem *PopupMenu(TPopupMenu &menu, int x, int y) { return nullptr; }
};
void SetDialogHook(TDialogHook *hook);
TDialogHook *GetDialogHook();
// True on a platform without a display (Qt's offscreen platform).
bool HeadlessPlatform();
