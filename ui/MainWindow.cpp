/*
 * Holds the registered main window in one atomic pointer, null until set.
 */
#include "ui/MainWindow.h"

#include <atomic>

namespace {

std::atomic<IMainWindow *> s_mainWindow{nullptr};

} // namespace

IMainWindow *MainWindow()
{
    return s_mainWindow.load();
}

void SetMainWindow(IMainWindow *main)
{
    s_mainWindow = main;
}
