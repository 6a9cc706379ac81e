// Binding of the file dialogs.
#include "platform/vcl/qt/QtCommon.h"

#include <QApplication>
#include <QFileDialog>
#include <QWindow>

namespace vclqt {

// Shows a TOpenDialog's settings in a modal QFileDialog and returns the keyboard to the window
// that had it. ExecFileDialog copies the settings in, runs the dialog and writes the file name and
// filter back only once a choice is accepted. A KeyboardReturn has to be built before the dialog
// opens, because its constructor records the window active at that moment and its destructor
// activates that window again.
KeyboardReturn::KeyboardReturn() : m_window(QApplication::activeWindow())
{}

void KeyboardReturn::KeepWith(QWidget &dialog, TComponent *owner) const
{
    QWidget *over = nullptr;
    // The nearest owner that is a form with a visible widget wins; the recorded window is only the
    // fallback.
    for (TComponent *c = owner; c && !over; c = c->GetOwner())
        if (auto *form = dynamic_cast<TCustomForm *>(c))
            if (QWidget *w = form->ExistingWidget(); w && w->isVisible())
                over = w->window();
    if (!over && m_window && m_window->isVisible())
        over = m_window;
    if (!over)
        return;
    // Asking for the id creates the native window; until then windowHandle() is null and no
    // transient parent could be set.
    dialog.winId();
    if (QWindow *window = dialog.windowHandle(); window && over->windowHandle())
        window->setTransientParent(over->windowHandle());
}

KeyboardReturn::~KeyboardReturn()
{
    if (m_window && m_window->isVisible() && m_window->isEnabled() && !Application->GetTerminated()) {
        m_window->raise();
        m_window->activateWindow();
    }
}

bool ExecFileDialog(TOpenDialog *dialog)
{
    // None opens once the application ends, and a name chosen in one that the
    // end closed is not acted on.
    if (Application->GetTerminated())
        return false;
    QFileDialog fd(nullptr, Q(dialog->GetTitle()), Q(dialog->GetInitialDir()));
    QStringList filters;
    for (const String &filter : dialog->NameFilters())
        filters << Q(filter);
    if (!filters.isEmpty()) {
        fd.setNameFilters(filters);
        // FilterIndex counts from 1: 1 selects filters[0], while 0 gives -1 and leaves the
        // dialog's own default.
        int idx = dialog->GetFilterIndex() - 1;
        if (idx >= 0 && idx < filters.size())
            fd.selectNameFilter(filters[idx]);
    }
    bool save = dialog->IsSaveDialog();
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    TOpenOptions o = dialog->GetOptions();
    if (!save)
        fd.setFileMode(o.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : o.Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    if (save && !o.Contains(ofOverwritePrompt))
        fd.setOption(QFileDialog::DontConfirmOverwrite);
    String name = ExtractFileName(dialog->GetFileName());
    // A name holding '*' is a mask, not a file to preselect.
    if (!name.empty() && name.find('*') == String::npos)
        fd.selectFile(Q(name));
    if (!dialog->GetDefaultExt().empty())
        fd.setDefaultSuffix(Q(dialog->GetDefaultExt()));
    // Declared after fd, so it is destroyed first, on the cancelled path as well as the accepted
    // one.
    const KeyboardReturn keyboard;
    keyboard.KeepWith(fd, dialog->GetOwner());
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty() || Application->GetTerminated())
        return false;
    dialog->SetFileName(S(fd.selectedFiles().first()));
    // The first match counts if filters repeat; -1 leaves FilterIndex as it was.
    int idx = static_cast<int>(filters.indexOf(fd.selectedNameFilter()));
    if (idx >= 0)
        dialog->SetFilterIndex(idx + 1);
    return true;
}

} // namespace vclqt
