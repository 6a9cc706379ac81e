#pragma once

// Answers the Wi-Fi Direct wizard once, from inside its modal loop, when it
// shows for `action`. `watch` is the program test's ticker.

#include "direct/WiFiDirectSettingForm.h"
#include "tests/shell/ProgramFixture.h"

#include <QKeyEvent>

#include <algorithm>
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

// Chooses a radio button with the keys, as a user does: Tab to its group,
// the arrows to it.
inline void ChooseByKeys(TCustomForm *form, TRadioButton *radio)
{
    const auto inGroup = [&] {
        const std::vector<TRadioButton *> group = radio->Group();
        return std::count(group.begin(), group.end(), form->FocusedControl()) > 0;
    };
    for (size_t press = 0; press <= form->TabStops().size() && !inGroup(); ++press)
        shelltest::PressKey(form, Qt::Key_Tab);
    for (size_t press = 0; press < radio->Group().size() && !radio->Checked; ++press)
        shelltest::PressKey(form, Qt::Key_Down);
}

} // namespace directtest
