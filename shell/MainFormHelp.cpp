// The main window's help button. (Kept apart: the shell's window-show
// constants and the class library's carry the same names.)
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"
#include "shell/SystemLocale.h"

void TFormMain::SysBtnHelpClick(TObject *)
{
    const std::string name = ReadINIStr(IniKeys::HelpFile);
    if (FindWindowA(nullptr, name.c_str()) || FindWindowA(nullptr, "HTML Help"))
        return;
    const std::string folder = QnExeDir();
    for (const std::string &path : {folder + name + "_" + SystemCountryAbbreviation() + ".chm",
                                    folder + name + "_USA.chm"}) {
        if (QnFileExists(path.c_str())) {
            ShellExecuteA(Handle, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return;
        }
    }
    DebugLog(1, "[QnUI] Can't find the help file\n");
}

