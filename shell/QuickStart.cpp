/*
 * Runs fontconfig's FcInit on a background thread and joins it in the destructor, unless the
 * thread never started.
 */
#include "shell/QuickStart.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

QnFontConfigurationAhead::QnFontConfigurationAhead()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread: the first window reads it.
    }
}

QnFontConfigurationAhead::~QnFontConfigurationAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}
