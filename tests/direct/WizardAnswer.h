#pragma once

// Answers the Wi-Fi Direct wizard once, from inside its modal loop, when it
// shows for `action`. `watch` is the program test's ticker.

#include "direct/WiFiDirectSettingForm.h"

#include <chrono>
#include <functional>
#include <memory>

namespace directtest {

template <class Watch>
void AnswerWizard(Watch watch, int action, std::function<void(TFormWiFiDirectSetting &)> answer)
{
    using namespace std::chrono_literals;
    auto pending = std::make_shared<bool>(true);
    watch(20ms, [pending, action, answer] {
        TFormWiFiDirectSetting *wizard = FormWiFiDirectSetting;
        if (*pending && wizard && wizard->Visible && wizard->m_enumActionTpye == action) {
            *pending = false;
            answer(*wizard);
        }
    });
}

} // namespace directtest
