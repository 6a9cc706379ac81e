#pragma once
// Work taken off the start's path.
#include <thread>

// Reads the desktop's font configuration on a thread of its own while the
// start goes on: the first window with text needs it, and reading it takes
// about as long as making all the other windows. The library makes the
// configuration once for all threads; should the start get there first, it
// reads it itself as it always did. The thread is joined when the object
// goes; the start keeps it until the process exits, so that it is joined
// however the process ends. Only in the first instance: a second one leaves
// at once.
class QnFontConfigurationAhead {
public:
    QnFontConfigurationAhead();
    ~QnFontConfigurationAhead();
    QnFontConfigurationAhead(const QnFontConfigurationAhead &) = delete;
    QnFontConfigurationAhead &operator=(const QnFontConfigurationAhead &) = delete;

private:
    std::thread m_thread;
};
