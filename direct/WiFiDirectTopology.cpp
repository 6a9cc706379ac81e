// The Wi-Fi Direct window's topology: the list of devices and groups rebuilt
// from the driver's events, the ring and sub-group drawn from it, the
// information box and this computer's menu.
#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Top-left corners of the ring (an arc around this computer, at the bottom
// left) and of the sub-group beyond its middle. Each picture stands clear of
// its neighbours and of the name under each, below the title band and above
// the information box.
constexpr int kRingPos[TFormWiFiDirect::kRing][2] = {{20, 50}, {84, 58}, {150, 80}, {210, 122}, {268, 190}};
constexpr int kSubPos[TFormWiFiDirect::kSub][2] = {{240, 50}, {310, 90}};
// Side of a device picture; the name label starts this far below the picture's top.
constexpr int kDeviceSize = 53;
// The group-owner badge lies on its device's picture, in its top right corner.
constexpr int kBadgeSize = 20;

// Every "&" doubled, so that a caption shows it.
std::string Ampersands(const std::string &text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

std::string IpText(const UCHAR *ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

// Replaces each "%d" by hand instead of using the text as a printf format, so other percent signs
// in a translated text do no harm. The search goes on behind the inserted digits.
std::string WithCount(std::string text, int count)
{
    const std::string n = std::to_string(count);
    for (size_t at = 0; (at = text.find("%d", at)) != std::string::npos; at += n.size())
        text.replace(at, 2, n);
    return text;
}

// Fields a group entry does not supply, such as ConfigMethod and WiFiDirectFlags, stay zero. The
// name length is cut to the array before copying, so a longer reported length cannot overrun it.
_DEVICE_ENTRY FromGroupEntry(const WIFIDIRECT_GROUP_ENTRY &g)
{
    _DEVICE_ENTRY d{};
    d.nRule = g.rule;
    d.chDbm = g.chDbm;
    d.EntryStatus = g.EntryStatus;
    std::memcpy(d.chMacAddr, g.chMacAddr, sizeof d.chMacAddr);
    std::memcpy(d.IpAddrs, g.IpAddrs, sizeof d.IpAddrs);
    std::memcpy(d.nPrimaryDeviceType, &g.nPrimaryDeviceType, sizeof d.nPrimaryDeviceType);
    d.ulStringLen = std::min<ULONG>(g.ulDeviceNameLength, sizeof d.chDeviceName);
    std::memcpy(d.chDeviceName, g.chDeviceName, d.ulStringLen);
    return d;
}

// A discovery entry gives no address, signal or entry status, so these stay zero, and so does
// bConnectToMe: a device found by a scan starts as not connected.
_DEVICE_ENTRY FromDiscoveryEntry(const WIFIDIRECT_DISCOVERY_ENTRY &e)
{
    _DEVICE_ENTRY d{};
    d.ulStringLen = std::min<ULONG>(e.ulDeviceNameLength, sizeof d.chDeviceName);
    std::memcpy(d.chDeviceName, e.chDeviceName, d.ulStringLen);
    std::memcpy(d.nPrimaryDeviceType, &e.nPrimaryDeviceType, sizeof d.nPrimaryDeviceType);
    std::memcpy(d.chMacAddr, e.chMacAddr, sizeof d.chMacAddr);
    d.nRule = e.rule;
    d.ConfigMethod = e.ConfigMethod;
    d.WiFiDirectFlags = e.WiFiDirectFlags;
    return d;
}

// Returned as an array so that addresses compare with == and can be kept in m_drawnPeer and
// m_vecUnconfirmed. The MAC is a peer's identity across redraws, since its place in the list
// changes.
std::array<UCHAR, 6> MacOf(const _DEVICE_ENTRY &d)
{
    std::array<UCHAR, 6> mac{};
    std::memcpy(mac.data(), d.chMacAddr, mac.size());
    return mac;
}

void SetTray(int icon)
{
    if (IMainWindow *main = MainWindow())
        main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, icon);
}

} // namespace

// Creates the pictures, links, labels and badges once, all hidden; UpdateTopology and
// UpdateTopologySubGroup later only fill and show them.
void TFormWiFiDirect::BuildTopologyControls()
{
    // One position number covers both sets: 0 to kRing - 1 is the ring, kRing + j the sub-group.
    // EntryAt and DevicePicture decode it the same way.
    const auto deviceHandlers = [this](TImage *image, int position) {
        image->OnMouseDown = [this, position](TObject *, TMouseButton b, TShiftState, int x, int y) {
            DeviceMouseDown(position, b, x, y);
        };
        image->OnMouseUp = [this, position](TObject *, TMouseButton, TShiftState, int x, int y) {
            DeviceMouseUp(position, x, y);
        };
        image->OnDblClick = [this, position](TObject *) { DeviceDblClick(position); };
        // Position 2 is the middle, where a click would bring the device anyway, and sub-group
        // members do not turn the ring, so neither gets a click handler.
        if (position != 2 && position < kRing)
            image->OnClick = [this, position](TObject *) { DeviceClick(position); };
        image->Cursor = crHandPoint;
        image->Stretch = true;
        // A device takes the focus: the focus chooses it, Enter and Space do
        // what its double click does, the Menu key opens its menu.
        image->TabStop = true;
        image->OnEnter = [this, position](TObject *) { DeviceFocused(position); };
    };
    for (int k = 0; k < kRing; ++k) {
        const std::string n = std::to_string(k);
        const int left = kRingPos[k][0], top = kRingPos[k][1];
        ImgConnectDevice[k] = new TImage(this);
        ImgConnectDevice[k]->Name = "ImgConnectDevice" + n;
        ImgConnectDevice[k]->Parent = this;
        // The link mark sits halfway between the device's corner and the fixed point (45, 218).
        // For the first place, (20, 50), that gives (32, 134).
        ImgConnectDevice[k]->SetBounds((left + 45) / 2, (top + 218) / 2, 24, 24);
        ImgConnectDevice[k]->Visible = false;
        ImgDevice[k] = new TImage(this);
        ImgDevice[k]->Name = "ImgDevice" + n;
        ImgDevice[k]->Parent = this;
        ImgDevice[k]->SetBounds(left, top, kDeviceSize, kDeviceSize);
        ImgDevice[k]->Visible = false;
        deviceHandlers(ImgDevice[k], k);
        // The label begins 4 pixels left of the picture and is 62 wide, so it overhangs the 53
        // pixels of the picture about equally on both sides.
        lblDevice[k] = NewFixedLabel(this, ("lblDevice" + n).c_str(), left - 4, top + kDeviceSize, 62, 14);
        lblDevice[k]->Transparent = true;
        lblDevice[k]->Visible = false;
        ImgDeviceGO[k] = new TImage(this);
        ImgDeviceGO[k]->Name = "ImgDevice" + n + "_GO";
        ImgDeviceGO[k]->Parent = this;
        ImgDeviceGO[k]->SetBounds(left + kDeviceSize - kBadgeSize, top, kBadgeSize, kBadgeSize);
        ImgDeviceGO[k]->Stretch = true;
        ImgDeviceGO[k]->Visible = false;
    }
    for (int j = 0; j < kSub; ++j) {
        const std::string n = "2_" + std::to_string(j);
        const int left = kSubPos[j][0], top = kSubPos[j][1];
        ImgConnectDeviceSub[j] = new TImage(this);
        ImgConnectDeviceSub[j]->Name = "ImgConnectDevice" + n;
        ImgConnectDeviceSub[j]->Parent = this;
        // Here the halfway point is taken to (151, 112), near the middle ring device the members
        // belong to. For the first member at (240, 50) that gives (195, 81).
        ImgConnectDeviceSub[j]->SetBounds((left + 151) / 2, (top + 112) / 2, 24, 24);
        ImgConnectDeviceSub[j]->Visible = false;
        ImgDeviceSub[j] = new TImage(this);
        ImgDeviceSub[j]->Name = "ImgDevice" + n;
        ImgDeviceSub[j]->Parent = this;
        ImgDeviceSub[j]->SetBounds(left, top, kDeviceSize, kDeviceSize);
        ImgDeviceSub[j]->Visible = false;
        deviceHandlers(ImgDeviceSub[j], kRing + j);
        lblDeviceSub[j] = NewFixedLabel(this, ("lblDevice" + n).c_str(), left - 4, top + kDeviceSize, 62, 14);
        lblDeviceSub[j]->Transparent = true;
        lblDeviceSub[j]->Visible = false;
    }
    BtnRotationClockwise = NewImageButton(this, "BtnRotationClockwise", 10, 150, 26, 26, gsPushButton);
    BtnRotationCounter = NewImageButton(this, "BtnRotationCounter", 230, 200, 26, 26, gsPushButton);
    BtnRotationClockwise_sub = NewImageButton(this, "BtnRotationClockwise_sub", 208, 52, 26, 26, gsPushButton);
    BtnRotationCounter_sub = NewImageButton(this, "BtnRotationCounter_sub", 366, 160, 26, 26, gsPushButton);
    BtnRotationClockwise->OnClick = Method(this, &TFormWiFiDirect::BtnRotationClockwiseClick);
    BtnRotationCounter->OnClick = Method(this, &TFormWiFiDirect::BtnRotationCounterClick);
    BtnRotationClockwise_sub->OnClick = Method(this, &TFormWiFiDirect::BtnRotationClockwise_subClick);
    BtnRotationCounter_sub->OnClick = Method(this, &TFormWiFiDirect::BtnRotationCounter_subClick);
    // A turn to the end of the ring hides the button pressed: the focus goes
    // to the one that turns it back.
    for (const auto &[one, other] : {std::pair{BtnRotationClockwise, BtnRotationCounter},
                                     std::pair{BtnRotationClockwise_sub, BtnRotationCounter_sub}}) {
        one->FocusHeir = other;
        other->FocusHeir = one;
    }
}

// A group update rebuilds the list from nothing; a discovery update adds to the list that is
// there. Either way ShowTopology draws the result, also for a status that is neither.
void TFormWiFiDirect::UpdateTopologyData()
{
    if (!m_bEnableWiFiDirect) {
        DebugLog(3, "[QnUI] UpdateTopologyData: Wi-Fi Direct is off\n");
        return;
    }
    const WIFIDIRECT_STATUS &st = m_WiFiDirectStatus;
    if (st.WifiDirectStatus == WIFIDIRECTEVENT_STATUS_GROUP_UPDATE) {
        std::vector<_WIFI_DIRECT_TOPOPOGY> foundBefore;
        // The flag is consumed here, so only the first group update after a discovery starts
        // carries peers over. Connected peers are left out, since the group entries about to be
        // read describe them afresh.
        if (std::exchange(m_bDiscoveryStarting, false)) {
            // Limited both by the list and by the number last shown, with a negative count taken
            // as 0.
            const size_t drawn = std::min(m_vecTopology.size(), static_cast<size_t>(std::max(m_nVecTopologySize, 0)));
            for (size_t i = 0; i < drawn; ++i)
                if (!m_vecTopology[i].bConnectToMe)
                    foundBefore.push_back(m_vecTopology[i]);
        }
        m_vecUnconfirmed.clear();
        m_vecTopology.clear();
        // The reported count is cut to the size of the entry array before it is used as a loop
        // bound.
        const int count = std::min<int>(st.Group.chGroupCount, WIFIDIRECT_MAX_GROUP_ENTRIES);
        m_nNumOfMyGroup = count;
        m_bPollGroupAddress = count > 1;
        // A group entry carries no ConfigMethod, so the known one is saved across the assignment;
        // otherwise it would become zero.
        const auto takeMine = [this](const _DEVICE_ENTRY &d) {
            const USHORT method = MyDeviceData.ConfigMethod;
            MyDeviceData = d;
            MyDeviceData.ConfigMethod = method;
            m_ulMyRule = d.nRule;
        };
        for (int i = 0; i < count; ++i) {
            _DEVICE_ENTRY d = FromGroupEntry(st.Group.GroupEntry[i]);
            const bool mine = WiFiDirectMacText(d.chMacAddr) == m_strMyMacAddress;
            if (d.nRule == WIFI_DIRECT_IS_GO && !mine) {
                // This computer is a client of that owner.
                SetTray(IMainWindow::TRAY_GOOD);
                _WIFI_DIRECT_TOPOPOGY element{};
                static_cast<_DEVICE_ENTRY &>(element) = d;
                element.bConnectToMe = 1;
                // The entries behind the foreign owner are taken as its members. With three
                // entries and the owner first, 1 and 2 are its members; the one with this
                // computer's address goes to MyDeviceData instead of the member list.
                const int last = std::min(count - 1, i + (count - 1));
                int j = i + 1;
                for (; j <= last; ++j) {
                    _DEVICE_ENTRY member = FromGroupEntry(st.Group.GroupEntry[j]);
                    if (WiFiDirectMacText(member.chMacAddr) == m_strMyMacAddress)
                        takeMine(member);
                    else
                        element.vecSubDeviceList.push_back(member);
                }
                element.nNumOfSubMember = static_cast<ULONG>(element.vecSubDeviceList.size());
                m_vecTopology.push_back(element);
                // Steps past the members just taken; the loop's own increment then lands on j.
                i = j - 1;
            } else if (mine) {
                takeMine(d);
                // Only a provisional icon: a connected peer later in the same list sets it to good
                // again.
                SetTray(IMainWindow::TRAY_NORMAL);
            } else {
                // Neither a foreign owner nor this computer: a peer joined to this computer's own
                // group.
                d.bConnectToMe = 1;
                SetTray(IMainWindow::TRAY_GOOD);
                _WIFI_DIRECT_TOPOPOGY element{};
                static_cast<_DEVICE_ENTRY &>(element) = d;
                m_vecTopology.push_back(element);
                // One peer that is not a legacy device is enough to turn off the polling that a
                // count above 1 turned on.
                if (!(d.EntryStatus & ENTRYSTATUS_LEGACY))
                    m_bPollGroupAddress = 0;
            }
        }
        // Reconnecting on its own is allowed only while this computer is in no group, neither as
        // owner nor as client.
        m_bAutoReconnect = m_ulMyRule == WIFI_DIRECT_IS_DEVICE;
        // Peers shown before stay in view while the new scan runs, unless the group entries
        // already list them. Each is also noted as unconfirmed, so the scan can confirm it or
        // ForgetUnconfirmedPeers can drop it.
        for (const _WIFI_DIRECT_TOPOPOGY &t : foundBefore) {
            if (std::any_of(m_vecTopology.begin(), m_vecTopology.end(),
                            [&t](const _WIFI_DIRECT_TOPOPOGY &in) { return MacOf(in) == MacOf(t); }))
                continue;
            m_vecTopology.push_back(t);
            m_vecUnconfirmed.push_back(MacOf(t));
        }
    } else if (st.WifiDirectStatus == WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY) {
        const int count = std::min<int>(st.Discovery.chTotalNumber, WIFIDIRECT_MAX_DISCOVERY_ENTRIES);
        for (int i = 0; i < count; ++i) {
            const WIFIDIRECT_DISCOVERY_ENTRY &e = st.Discovery.DiscoveryEntry[i];
            _WIFI_DIRECT_TOPOPOGY element{};
            static_cast<_DEVICE_ENTRY &>(element) = FromDiscoveryEntry(e);
            // Reconnects when the last active peer turns up again, if this computer is free and
            // the peer is not a client of some other group.
            if (m_ulMyRule == WIFI_DIRECT_IS_DEVICE && element.nRule != WIFI_DIRECT_IS_CLIENT && m_bAutoReconnect &&
                std::memcmp(element.chMacAddr, m_szLastActiveMacAddr.data(), 6) == 0)
                CheckAndAutoReconnectWithPersist(m_szLastActiveMacAddr.data());
            // A group comes as its first entry followed by its members. With chNoOfThisGroup 3 at
            // index 2, entries 3 and 4 are members and the loop goes on at 5. The limit count - 1
            // covers a group cut off by the end of the list.
            if (e.chNoOfThisGroup > 1) {
                const int last = std::min(count - 1, i + e.chNoOfThisGroup - 1);
                for (int j = i + 1; j <= last; ++j) {
                    _DEVICE_ENTRY member = FromDiscoveryEntry(st.Discovery.DiscoveryEntry[j]);
                    // The role is set here whatever the entry says; as a client the member gets
                    // the empty menu in the sub-group.
                    member.nRule = WIFI_DIRECT_IS_CLIENT;
                    element.vecSubDeviceList.push_back(member);
                }
                i = last;
            }
            element.nNumOfSubMember = static_cast<ULONG>(element.vecSubDeviceList.size());
            // Found again by this scan: in its place, no longer to be dropped.
            const auto again = std::find(m_vecUnconfirmed.begin(), m_vecUnconfirmed.end(), MacOf(element));
            const auto drawn =
                std::find_if(m_vecTopology.begin(), m_vecTopology.end(),
                             [&element](const _WIFI_DIRECT_TOPOPOGY &t) { return MacOf(t) == MacOf(element); });
            // Replaced in place, so a confirmed peer keeps its position in the ring instead of
            // jumping to the end.
            if (again != m_vecUnconfirmed.end() && drawn != m_vecTopology.end()) {
                m_vecUnconfirmed.erase(again);
                *drawn = element;
            } else {
                m_vecTopology.push_back(element);
            }
        }
    }
    ShowTopology();
}

// Drops the peers carried over from before a scan that the scan did not find again. With none left
// to drop, the picture is not redrawn and the ring keeps its position.
void TFormWiFiDirect::ForgetUnconfirmedPeers()
{
    if (m_vecUnconfirmed.empty())
        return;
    std::erase_if(m_vecTopology, [this](const _WIFI_DIRECT_TOPOPOGY &t) {
        return std::find(m_vecUnconfirmed.begin(), m_vecUnconfirmed.end(), MacOf(t)) != m_vecUnconfirmed.end();
    });
    m_vecUnconfirmed.clear();
    // With Wi-Fi Direct off the list is still cleaned, but nothing is drawn.
    if (m_bEnableWiFiDirect)
        ShowTopology();
}

// Resets both scroll positions before drawing, so a new list starts from its default view.
// m_nVecTopologySize is set here and bounds the later drawing and turning, so a changed list has
// to pass through here.
void TFormWiFiDirect::ShowTopology()
{
    m_nVecTopologySize = static_cast<int>(m_vecTopology.size());
    for (const _WIFI_DIRECT_TOPOPOGY &t : m_vecTopology) {
        DebugLog(3, "[QnUI] topology: %s %s rule %u members %u\n", WiFiDirectDeviceName(t).c_str(),
                 WiFiDirectMacText(t.chMacAddr).c_str(), static_cast<unsigned>(t.nRule),
                 static_cast<unsigned>(t.nNumOfSubMember));
        for (const _DEVICE_ENTRY &m : t.vecSubDeviceList)
            DebugLog(3, "[QnUI] topology:   member %s %s\n", WiFiDirectDeviceName(m).c_str(),
                     WiFiDirectMacText(m.chMacAddr).c_str());
    }
    // Index of the list entry at ring position 0; a negative one leaves the first places empty.
    // One peer gives -2, which puts it at position 2, the middle. Two or three give -1 and start
    // at position 1; four or more start at 0.
    m_nIndexInVecForDevice0 = m_nVecTopologySize == 1 ? -2 : (m_nVecTopologySize <= 3 ? -1 : 0);
    if (m_nVecTopologySize == 0)
        m_nIndexInVecForDevice0 = 0;
    m_nIndexInVecForDevice2_0 = 0;
    UpdateTopology();
    ShowMyInfo();
    // The profile list marks its connected entries from this topology, so it is refreshed too, but
    // only once it has been loaded.
    if (FormWiFiDirectProfile && FormWiFiDirectProfile->ListLoaded())
        MarkConnectedProfiles(*FormWiFiDirectProfile);
}

// Visible is also what the focus, arrow key and wheel code go by, so hiding a picture takes it out
// of those as well.
void TFormWiFiDirect::HideAllDevices()
{
    for (int k = 0; k < kRing; ++k) {
        ImgDevice[k]->Visible = false;
        lblDevice[k]->Visible = false;
        ImgConnectDevice[k]->Visible = false;
        ImgDeviceGO[k]->Visible = false;
    }
    if (m_bShowRotationButtons) {
        BtnRotationClockwise->Visible = false;
        BtnRotationCounter->Visible = false;
    }
}

void TFormWiFiDirect::HideSubGroupDevices()
{
    for (int j = 0; j < kSub; ++j) {
        ImgDeviceSub[j]->Visible = false;
        lblDeviceSub[j]->Visible = false;
        ImgConnectDeviceSub[j]->Visible = false;
    }
    if (m_bShowRotationButtons) {
        BtnRotationClockwise_sub->Visible = false;
        BtnRotationCounter_sub->Visible = false;
    }
}

// The type is eight bytes: a category in the first two and a subcategory in the last two, high
// byte first. An unlisted category keeps the unknown picture. The picture still belongs to the
// resource form, so callers copy it with Assign.
TPicture *TFormWiFiDirect::GetDevicePicture(const UCHAR *type, bool owner)
{
    if (!FormResource)
        return nullptr;
    const TFormResource &r = *FormResource;
    const int category = (type[0] << 8) | type[1];
    const int sub = (type[6] << 8) | type[7];
    TImage *plain = r.ImgDeviceUnknown, *own = r.ImgDeviceUnknown_Owner;
    switch (category) {
    case 1:
        // Among computers, a nonzero byte 5 and one of these subcategories give the PC picture.
        // Subcategory 5, for example, falls to the NB picture.
        if (type[5] != 0 && (sub == 1 || sub == 2 || sub == 3 || sub == 4 || sub == 6)) {
            plain = r.ImgDevicePC;
            own = r.ImgDevicePC_Owner;
        } else {
            plain = r.ImgDeviceNB;
            own = r.ImgDeviceNB_Owner;
        }
        break;
    case 3: plain = r.ImgDevicePrinter, own = r.ImgDevicePrinter_Owner; break;
    case 4: plain = r.ImgDeviceCamera, own = r.ImgDeviceCamera_Owner; break;
    case 6: plain = r.ImgDeviceAP, own = r.ImgDeviceAP_Owner; break;
    case 7: plain = r.ImgDeviceTV, own = r.ImgDeviceTV_Owner; break;
    case 10: plain = r.ImgDeviceSmartphone, own = r.ImgDeviceSmartphone_Owner; break;
    default: break;
    }
    return (owner ? own : plain)->Picture;
}

// Refuses clients and legacy devices, and also another owner while this computer owns a group or
// has more than one entry in its own.
bool TFormWiFiDirect::Connectable(const _DEVICE_ENTRY &d) const
{
    const bool weOwn = MyDeviceData.nRule == WIFI_DIRECT_IS_GO || m_nNumOfMyGroup > 1;
    return !((weOwn && d.nRule == WIFI_DIRECT_IS_GO) || d.nRule == WIFI_DIRECT_IS_CLIENT ||
             (d.EntryStatus & ENTRYSTATUS_LEGACY));
}

// Keeps the keyboard focus on the same peer while pictures are hidden and reassigned.
// UpdateTopology calls UpdateTopologySubGroup, so these objects nest; the counter lets only the
// outermost one record and restore.
TFormWiFiDirect::KeepDeviceFocus::KeepDeviceFocus(TFormWiFiDirect &window) : m_window(window)
{
    if (window.m_nRedrawing++ > 0)
        return;
    TControl *focused = window.FocusedControl();
    // Taken out in any case, so a peer waited for is tried in one redraw only. It is used only if
    // nothing else has taken the focus meanwhile.
    const std::optional<std::array<UCHAR, 6>> awaited = std::exchange(window.m_focusAwaited, std::nullopt);
    if (!focused && awaited) {
        m_kept = true;
        m_mac = *awaited;
        // Marks a second attempt: if the peer is missing again, the destructor does not wait for
        // it any longer.
        m_again = true;
        return;
    }
    for (int p = 0; p < kRing + kSub; ++p) {
        TImage *picture = window.DevicePicture(p);
        if (picture != focused || !picture->Visible)
            continue;
        m_kept = true;
        // The address is remembered, not the position, because the redraw may put the peer
        // elsewhere.
        m_mac = window.m_drawnPeer[static_cast<size_t>(p)];
        // Off the picture before it hides: no focus is handed on from it.
        window.FocusOnNoControl();
        return;
    }
}

TFormWiFiDirect::KeepDeviceFocus::~KeepDeviceFocus()
{
    // The counter drops before the focus is restored, because DeviceFocused ignores calls while it
    // is above zero.
    if (--m_window.m_nRedrawing > 0 || !m_kept)
        return;
    for (int p = 0; p < kRing + kSub; ++p) {
        TImage *picture = m_window.DevicePicture(p);
        // m_drawnPeer keeps old addresses for hidden pictures, so Visible has to be tested along
        // with the address.
        if (picture->Visible && m_window.m_drawnPeer[static_cast<size_t>(p)] == m_mac && picture->CanFocus()) {
            picture->SetFocus();
            m_window.DeviceFocused(p);
            return;
        }
    }
    // The peer is not in this drawing; the next redraw gets one chance to give it the focus back.
    if (!m_again)
        m_window.m_focusAwaited = m_mac;
}

TImage *TFormWiFiDirect::DevicePicture(int position) const
{
    return position < kRing ? ImgDevice[position] : ImgDeviceSub[position - kRing];
}

// The order is the one the arrow keys follow: the sub-group comes right after the middle device
// that owns it, then the rest of the ring.
std::vector<TImage *> TFormWiFiDirect::ShownDevices() const
{
    std::vector<TImage *> shown;
    for (TImage *image :
         {ImgDevice[0], ImgDevice[1], ImgDevice[2], ImgDeviceSub[0], ImgDeviceSub[1], ImgDevice[3], ImgDevice[4]})
        if (image->Visible)
            shown.push_back(image);
    return shown;
}

// Ignored during a redraw, when pictures and list positions may not yet agree. The entry is
// copied, so the selection survives a rebuild of the list.
void TFormWiFiDirect::DeviceFocused(int position)
{
    if (m_nRedrawing)
        return;
    if (const _DEVICE_ENTRY *entry = EntryAt(position)) {
        m_SeleteDeviceEntry = *entry;
        ShowDeviceInfo();
    }
}

// The base class gets the key first. Then plain arrow keys move among the shown devices, provided
// one of them has the focus; other keys are left to the caller.
bool TFormWiFiDirect::ShortCut(WORD Key, TShiftState Shift)
{
    if (TFormBase::ShortCut(Key, Shift))
        return true;
    if ((Key != VK_LEFT && Key != VK_RIGHT && Key != VK_UP && Key != VK_DOWN) || !Shift.Empty())
        return false;
    const std::vector<TImage *> shown = ShownDevices();
    const auto at = std::find(shown.begin(), shown.end(), FocusedControl());
    if (at == shown.end())
        return false;
    const bool back = Key == VK_LEFT || Key == VK_UP;
    if (back ? at != shown.begin() : at + 1 != shown.end()) {
        FocusByKey(*(back ? at - 1 : at + 1));
        return true;
    }
    // At an end of the ring, the ring turns to bring the next device in.
    const auto ring = std::find(ImgDevice.begin(), ImgDevice.end(), *at);
    // A sub-group picture at the end has no ring to turn, but the key counts as handled.
    if (ring == ImgDevice.end())
        return true;
    // List index of the neighbour just out of view. With the ring starting at entry 0 and the
    // focus on position 4, Right wants entry 5; after the turn the ring starts at 1 and that entry
    // stands at position 4.
    const int wanted = m_nIndexInVecForDevice0 + static_cast<int>(ring - ImgDevice.begin()) + (back ? -1 : 1);
    if (wanted < 0 || wanted >= m_nVecTopologySize)
        return true;
    RotateRing(back);
    const int position = wanted - m_nIndexInVecForDevice0;
    // RotateRing stops at its limits, so the wanted entry may still be out of view; the focus then
    // stays where it was put.
    if (position >= 0 && position < kRing && ImgDevice[position]->Visible) {
        FocusByKey(ImgDevice[position]);
        DeviceFocused(position);
    }
    return true;
}

// Hides everything and shows again only the places that have an entry. Must run after
// m_nVecTopologySize and the start index are set, as both bound the loop.
void TFormWiFiDirect::UpdateTopology()
{
    // Must come before the pictures are hidden, since it records which one has the focus; its
    // destructor restores it once all are drawn.
    KeepDeviceFocus keep(*this);
    HideAllDevices();
    HideSubGroupDevices();
    // With two peers and a start of -1, k runs from 0 to 2: the first gives index -1 and is
    // skipped, and positions 1 and 2 show entries 0 and 1.
    for (int k = 0; k < kRing && k < m_nVecTopologySize - m_nIndexInVecForDevice0; ++k) {
        const int i = m_nIndexInVecForDevice0 + k;
        if (i < 0)
            continue;
        const _WIFI_DIRECT_TOPOPOGY &t = m_vecTopology[static_cast<size_t>(i)];
        TPicture *picture = (t.EntryStatus & ENTRYSTATUS_LEGACY) && FormResource
                                ? FormResource->ImgDeviceLegacy->Picture
                                : GetDevicePicture(t.nPrimaryDeviceType, t.nNumOfSubMember != 0);
        if (picture)
            ImgDevice[k]->Picture->Assign(picture);
        // The badge follows the reported role, while the owner picture above follows the number of
        // members, so an owner without members has the badge on a plain picture.
        ImgDeviceGO[k]->Visible = t.nRule == WIFI_DIRECT_IS_GO;
        ImgDevice[k]->Visible = true;
        // Recorded with the picture so that KeepDeviceFocus can find the peer again by its
        // address.
        m_drawnPeer[static_cast<size_t>(k)] = MacOf(t);
        const std::string name = WiFiDirectDeviceName(t);
        ImgDevice[k]->Hint = name;
        ImgDevice[k]->ShowHint = true;
        lblDevice[k]->Caption = ShortDeviceLabel(lblDevice[k], name);
        lblDevice[k]->Visible = true;
        ImgConnectDevice[k]->Visible = t.bConnectToMe != 0;
        // Enter on a device connected here disconnects it.
        ImgDevice[k]->NeverFirstFocus = t.bConnectToMe != 0;
        if (t.bConnectToMe)
            ImgDevice[k]->PopupMenu = DisconnectPopupMenu;
        else if (!Connectable(t))
            ImgDevice[k]->PopupMenu = EmptyPopupMenu;
        else
            ImgDevice[k]->PopupMenu = DevicePopupMenu;
        // A device at position 1 means there is one before the middle to turn to; in the same way
        // position 3 shows there is one after it.
        if (k == 1 && m_bShowRotationButtons)
            BtnRotationClockwise->Visible = true;
        if (k == 3 && m_bShowRotationButtons)
            BtnRotationCounter->Visible = true;
        // Only the device in the middle has its members drawn beyond it.
        if (k == 2) {
            if (t.nNumOfSubMember != 0)
                UpdateTopologySubGroup(i);
            else
                HideSubGroupDevices();
        }
    }
}

// Also called directly by RotateSubGroup without a full redraw, so it keeps the focus, hides the
// old members and checks the row itself.
void TFormWiFiDirect::UpdateTopologySubGroup(int row)
{
    KeepDeviceFocus keep(*this);
    HideSubGroupDevices();
    if (row < 0 || row >= static_cast<int>(m_vecTopology.size()))
        return;
    const std::vector<_DEVICE_ENTRY> &members = m_vecTopology[static_cast<size_t>(row)].vecSubDeviceList;
    const int j = m_nIndexInVecForDevice2_0;
    for (int s = 0; s < kSub && j + s < static_cast<int>(members.size()); ++s) {
        if (j + s < 0)
            continue;
        const _DEVICE_ENTRY &m = members[static_cast<size_t>(j + s)];
        if (TPicture *picture = GetDevicePicture(m.nPrimaryDeviceType, false))
            ImgDeviceSub[s]->Picture->Assign(picture);
        ImgDeviceSub[s]->Visible = true;
        m_drawnPeer[static_cast<size_t>(kRing + s)] = MacOf(m);
        const std::string name = WiFiDirectDeviceName(m);
        ImgDeviceSub[s]->Hint = name;
        ImgDeviceSub[s]->ShowHint = true;
        lblDeviceSub[s]->Caption = ShortDeviceLabel(lblDeviceSub[s], name);
        lblDeviceSub[s]->Visible = true;
        ImgConnectDeviceSub[s]->Visible = true;
        // A client or a legacy device cannot be connected to from here, so its menu is empty.
        const bool empty = m.nRule == WIFI_DIRECT_IS_CLIENT || (m.EntryStatus & ENTRYSTATUS_LEGACY);
        ImgDeviceSub[s]->PopupMenu = empty ? EmptyPopupMenu : DevicePopupMenu;
    }
    if (m_bShowRotationButtons) {
        // With three members and two places, a start of 0 shows only the counter button and a
        // start of 1 only the clockwise one.
        BtnRotationClockwise_sub->Visible = j > 0;
        BtnRotationCounter_sub->Visible = j + 2 < static_cast<int>(members.size());
    }
}

// The start index moves between -2 and the list size less 3, the two points where the first or the
// last entry stands in the middle. With six peers that is -2 to 3. Clockwise lowers the index, so
// each device moves one place on.
void TFormWiFiDirect::RotateRing(bool clockwise)
{
    if (clockwise) {
        if (m_nIndexInVecForDevice0 >= -1)
            --m_nIndexInVecForDevice0;
    } else if (m_nIndexInVecForDevice0 < m_nVecTopologySize - 3) {
        ++m_nIndexInVecForDevice0;
    }
    UpdateTopology();
}

// Turns the members of the middle device by one. The start stays between 0 and the member count
// less 2, so both places remain filled whenever there are two members or more.
void TFormWiFiDirect::RotateSubGroup(bool clockwise)
{
    const int middle = m_nIndexInVecForDevice0 + 2;
    if (middle < 0 || middle >= m_nVecTopologySize)
        return;
    const int members = static_cast<int>(m_vecTopology[static_cast<size_t>(middle)].nNumOfSubMember);
    if (clockwise) {
        if (m_nIndexInVecForDevice2_0 > 0)
            --m_nIndexInVecForDevice2_0;
    } else if (m_nIndexInVecForDevice2_0 < members - 2) {
        ++m_nIndexInVecForDevice2_0;
    }
    UpdateTopologySubGroup(middle);
}

void TFormWiFiDirect::BtnRotationClockwiseClick(TObject *Sender)
{
    RotateRing(true);
}

void TFormWiFiDirect::BtnRotationCounterClick(TObject *Sender)
{
    RotateRing(false);
}

void TFormWiFiDirect::BtnRotationClockwise_subClick(TObject *Sender)
{
    RotateSubGroup(true);
}

void TFormWiFiDirect::BtnRotationCounter_subClick(TObject *Sender)
{
    RotateSubGroup(false);
}

// The inverse of the drawing: it turns a position into the entry shown there, with the same two
// start indexes. Null means an empty place. The pointer goes into m_vecTopology and is valid only
// until that list changes, so callers copy the entry at once.
const _DEVICE_ENTRY *TFormWiFiDirect::EntryAt(int position) const
{
    if (position < kRing) {
        const int i = m_nIndexInVecForDevice0 + position;
        if (i < 0 || i >= static_cast<int>(m_vecTopology.size()))
            return nullptr;
        return &m_vecTopology[static_cast<size_t>(i)];
    }
    const int middle = m_nIndexInVecForDevice0 + 2;
    if (middle < 0 || middle >= static_cast<int>(m_vecTopology.size()))
        return nullptr;
    const std::vector<_DEVICE_ENTRY> &members = m_vecTopology[static_cast<size_t>(middle)].vecSubDeviceList;
    const int j = m_nIndexInVecForDevice2_0 + (position - kRing);
    if (j < 0 || j >= static_cast<int>(members.size()))
        return nullptr;
    return &members[static_cast<size_t>(j)];
}

// Either button selects the device, so a context menu finds the right one selected. Only a button
// other than the right one marks the start of a drag.
void TFormWiFiDirect::DeviceMouseDown(int position, TMouseButton Button, int X, int Y)
{
    if (const _DEVICE_ENTRY *entry = EntryAt(position)) {
        m_SeleteDeviceEntry = *entry;
        ShowDeviceInfo();
    }
    if (Button != mbRight) {
        m_nMouseDownX = X;
        m_nMouseDownY = Y;
    }
}

// Treats a drag towards a neighbouring place as a turn. It must cover more than half the way to
// that neighbour, and a release without movement on both axes is left to the click handlers.
void TFormWiFiDirect::DeviceMouseUp(int position, int X, int Y)
{
    const int dx = X - m_nMouseDownX, dy = Y - m_nMouseDownY;
    if (dx == 0 || dy == 0)
        return;
    const bool sub = position >= kRing;
    const auto at = [this](int p) -> TControl * { return p < kRing ? ImgDevice[p] : ImgDeviceSub[p - kRing]; };
    // Half the distance between two neighbouring pictures along one axis. From position 1 at (84,
    // 58) to 2 at (150, 80) that is 33 across and 11 down.
    const auto half = [&](int a, int b, bool horizontal) {
        TControl *x = at(a), *y = at(b);
        return std::abs(horizontal ? y->Left - x->Left : y->Top - x->Top) / 2;
    };
    const int first = sub ? kRing : 0, last = sub ? kRing + 1 : kRing - 1;
    bool clockwise = false, counter = false;
    // The first place has no neighbour before it, so a drag to the left that stays nearly level
    // stands for the counter turn.
    if (position == first) {
        const int hx = half(first, first + 1, true), hy = half(first, first + 1, false);
        clockwise = dx > hx && dy > hy;
        counter = -dx > hx && std::abs(dy) < hy;
    } else if (position == last) {
        // The last place has none after it: a drag almost straight down counts as clockwise, one
        // up and to the left as the counter turn.
        const int hx = half(last - 1, last, true), hy = half(last - 1, last, false);
        clockwise = std::abs(dx) < hx && dy > hy;
        counter = -dx > hx && -dy > hy;
    } else {
        // In between, a drag down and right past half the way to the next place turns clockwise,
        // and one up and left past half the way to the previous place turns back.
        clockwise = dx > half(position, position + 1, true) && dy > half(position, position + 1, false);
        counter = -dx > half(position - 1, position, true) && -dy > half(position - 1, position, false);
    }
    if (clockwise || counter) {
        if (sub)
            RotateSubGroup(clockwise);
        else
            RotateRing(clockwise);
    }
}

// Relies on DeviceMouseDown having just selected the device. One without members has no sub-group
// to show, so the ring stays as it is.
void TFormWiFiDirect::DeviceClick(int position)
{
    if (m_SeleteDeviceEntry.nNumOfSubMember == 0)
        return;
    // A group owner with members comes to the middle.
    switch (position) {
    // Each turn moves a device one place, so the outer positions need two to reach position 2.
    case 0: RotateRing(true), RotateRing(true); break;
    case 1: RotateRing(true); break;
    case 3: RotateRing(false); break;
    case 4: RotateRing(false), RotateRing(false); break;
    default: break;
    }
}

// The same gesture toggles: a connected device is disconnected, another one is connected. It goes
// by the selected entry, not by the position.
void TFormWiFiDirect::DeviceDblClick(int position)
{
    if (m_SeleteDeviceEntry.bConnectToMe)
        OnDisconnectDevice(nullptr);
    else
        OnConnectDevice(nullptr);
}

// Tells whether a point in the window belongs to the sub-group. The ring wins first: a point left
// of a visible ring picture's right edge and below its top counts as the ring's.
bool TFormWiFiDirect::SubGroupPointer(int x, int y) const
{
    const bool ringHit = std::any_of(ImgDevice.begin(), ImgDevice.end(), [&](TImage *image) {
        return image->Visible && x <= image->Left + image->Width && y >= image->Top;
    });
    const bool subShown = ImgDeviceSub[0]->Visible || ImgDeviceSub[1]->Visible;
    if (ringHit || !subShown)
        return false;
    const TImage *two = ImgDevice[2];
    if (ImgDeviceSub[0]->Visible && y <= two->Top && x >= std::min(two->Left, ImgDeviceSub[0]->Left))
        return true;
    return ImgDeviceSub[1]->Visible && x >= two->Left + two->Width &&
           y <= std::max(two->Top + two->Height, ImgDeviceSub[1]->Top + ImgDeviceSub[1]->Height);
}

// Turns the ring or the sub-group, whichever the pointer is over. Without a visible sub-group the
// whole area above the information box belongs to the ring.
void TFormWiFiDirect::FormMouseWheel(int delta, int screenX, int screenY)
{
    // The position comes in screen coordinates; the controls' bounds count from the window's
    // corner.
    const int x = screenX - Left, y = screenY - Top;
    if (y > grpBoxDeivceInfo->Top)
        return;
    const bool ringHit = std::any_of(ImgDevice.begin(), ImgDevice.end(), [&](TImage *image) {
        return image->Visible && x <= image->Left + image->Width && y >= image->Top;
    });
    const bool subShown = ImgDeviceSub[0]->Visible || ImgDeviceSub[1]->Visible;
    int *counter = nullptr;
    bool sub = false;
    if (ringHit || !subShown) {
        counter = &m_nWheelEvent;
    } else if (SubGroupPointer(x, y)) {
        counter = &m_nWheelEventSubGroup;
        sub = true;
    } else {
        DebugLog(3, "[QnUI] FormMouseWheel: not over the devices\n");
        return;
    }
    // Each area has a counter that runs 3, 2, 1 and back to 3, and only an event that finds 3
    // turns anything: one in three. This damps fast wheels.
    const bool acts = *counter == 3;
    if (--*counter == 0)
        *counter = 3;
    // Only a single notch, 120 in either direction, turns. Another delta has still used up its
    // step of the counter.
    if (!acts || (delta != 120 && delta != -120))
        return;
    if (sub)
        RotateSubGroup(delta == 120);
    else
        RotateRing(delta == 120);
}

// Shows the copy held in m_SeleteDeviceEntry, so that has to be set first. It shares the box with
// ShowMyInfo and replaces what that wrote.
void TFormWiFiDirect::ShowDeviceInfo()
{
    const _DEVICE_ENTRY &d = m_SeleteDeviceEntry;
    grpBoxDeivceInfo->Caption = Ampersands(UIStr(STR_WIFIDIRECT_DEVICEINFO) + " " + WiFiDirectDeviceName(d));
    lblSSIDText->Caption = UIStr(STR_SSID);
    lblSSID->Caption = "";
    lblMACAddressText->Caption = UIStr(STR_MAC_ADDRESS);
    lblMACAddress->Caption = WiFiDirectMacText(d.chMacAddr);
    lblPresharedKeyText->Caption = UIStr(STR_WIFIDIRECT_RULE);
    if (d.nRule == WIFI_DIRECT_IS_GO) {
        lblPreSharedKey->Caption = UIStr(STR_WIFIDIRECT_OWNER);
        // This computer is kept out of the member list, so it is added when connected: an owner
        // with two other members and this computer shows 3.
        m_strDeviceNum =
            WithCount(UIStr(STR_WIFIDIRECT_MEMBERNUM), static_cast<int>(d.nNumOfSubMember) + (d.bConnectToMe ? 1 : 0));
        lblDeviceNum->Caption = m_strDeviceNum;
    } else {
        lblPreSharedKey->Caption = UIStr(STR_WIFIDIRECT_CLIENT);
        lblDeviceNum->Caption = "";
    }
    // These two buttons concern this computer's own group, so they are hidden while another device
    // is described.
    BtnWPSConnect->Visible = false;
    BtnSetGOKey->Visible = false;
}

// Fills the information box for this computer and rebuilds its menu, all under m_infoLock.
// std::mutex is not recursive, so nothing called from here, BuildMyPopupMenu included, may call
// ShowMyInfo again.
void TFormWiFiDirect::ShowMyInfo()
{
    std::lock_guard<std::mutex> lock(m_infoLock);
    DebugLog(5, "[QnUI] ShowMyInfo: EnterCS\n");
    m_strMyDeviceName = WiFiDirectDeviceName(MyDeviceData);
    grpBoxDeivceInfo->Caption = Ampersands(UIStr(STR_WIFIDIRECT_MYDEVICEINFO) + " " + m_strMyDeviceName);
    lblSSIDText->Caption = UIStr(STR_SSID);
    lblMACAddressText->Caption = UIStr(STR_MAC_ADDRESS);
    lblMACAddress->Caption = m_strMyMacAddress;
    m_strDeviceNum = WithCount(UIStr(STR_WIFIDIRECT_DEVICENUM), m_nVecTopologySize);
    lblDeviceNum->Caption = m_strDeviceNum;
    lblSSID->Caption = m_strGroupSSID;
    if (MyDeviceData.nRule == WIFI_DIRECT_IS_GO) {
        lblSSID->Visible = true;
        lblPresharedKeyText->Caption = UIStr(STR_IP);
        lblPreSharedKey->Caption = IpText(MyDeviceData.IpAddrs);
        // The key button and the owner picture wait for the driver's ready flag, not just for the
        // owner role.
        const bool ready = (MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0;
        BtnSetGOKey->Visible = ready;
        ImgIm_GO->Visible = ready;
        BtnWPSConnect->Visible = false;
    } else {
        // As a connected client this computer has an address to show; otherwise the SSID is hidden
        // and the same two labels show the role.
        if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT) &&
            m_WiFiDirectQnstatus == static_cast<int>(QnStatus_Connected)) {
            lblSSID->Visible = true;
            lblPresharedKeyText->Caption = UIStr(STR_IP);
            lblPreSharedKey->Caption = IpText(MyDeviceData.IpAddrs);
        } else {
            lblSSID->Visible = false;
            lblPresharedKeyText->Caption = UIStr(STR_WIFIDIRECT_RULE);
            lblPreSharedKey->Caption = UIStr(STR_WIFIDIRECT_CLIENT);
        }
        BtnWPSConnect->Visible = false;
        BtnSetGOKey->Visible = false;
        ImgIm_GO->Visible = false;
    }

    BuildMyPopupMenu();
    DebugLog(5, "[QnUI] ShowMyInfo: LeaveCS\n");
}

// Built anew each time because its items depend on the current state. The running index at keeps
// the order right when optional items are left out.
void TFormWiFiDirect::BuildMyPopupMenu()
{
    ClearPopupMenu(MyPopupMenu);
    int at = 0;
    AddPopupMenuItem(
        MyPopupMenu, at++, UIStr(STR_WIFIDIRECT_SCAN).c_str(), [this](TObject *s) { OnScan(s); }, this);
    // Index 0 is the scan item only because it was added first.
    MyPopupMenu->Items->Items[0]->Enabled = !m_bDisableScan;
    if (QNWLAPI.bSupportWiFiDirectPersist) {
        BOOL persist = 0;
        QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
        // The WPS page keeps its own copy of this state, so it is brought up to date here as well.
        if (FormWiFiDirectSetting)
            FormWiFiDirectSetting->FrameWiFiDirectSettingWPS->m_bPersist = persist;
        AddPopupMenuItem(MyPopupMenu, at++,
                         UIStr(persist ? STR_WIFIDIRECT_DISABLE_P2PPERSIST : STR_WIFIDIRECT_ENABLE_P2PPERSIST).c_str(),
                         Method(this, &TFormWiFiDirect::OnP2PPersistEnableDisable), this);
    }
    // Disconnect is offered while a group exists or is being set up: more than one entry, an
    // autonomous owner enabled, or the ready flag. Otherwise its place goes to starting an
    // autonomous group.
    if (m_nNumOfMyGroup > 1 || m_bEnableAutonomousGO || (MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY))
        AddPopupMenuItem(
            MyPopupMenu, at++, UIStr(STR_WIFIDIRECT_DISCONNECT).c_str(), [this](TObject *s) { OnDisconnect(s); }, this);
    else
        AddPopupMenuItem(MyPopupMenu, at++, UIStr(STR_WIFIDIRECT_ENABLE_AUTOGO).c_str(),
                         Method(this, &TFormWiFiDirect::OnAutonomousGO), this);
    if (m_bMediaServerInstalled) {
        // The caption "-" makes a separator, so it needs no handler.
        AddPopupMenuItem(MyPopupMenu, at++, "-", nullptr, this);
        AddPopupMenuItem(MyPopupMenu, at++, UIStr(STR_WIFIDIRECT_MEDIA_SHARING).c_str(),
                         Method(this, &TFormWiFiDirect::OnMediaSharing), this);
    }
    if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED) {
        AddPopupMenuItem(MyPopupMenu, at++, "-", nullptr, this);
        AddPopupMenuItem(MyPopupMenu, at++, UIStr(STR_WIFIDIRECT_OPEN_PROFILE).c_str(),
                         Method(this, &TFormWiFiDirect::OnOpenProfile), this);
    }
}

void TFormWiFiDirect::BtnWPSConnectClick(TObject *Sender)
{
    RunWizard(ACTION_WPS);
}

// Under this action the autonomous owner page checks the key on leaving, and locks it while the
// driver is in the combined station and Wi-Fi Direct mode.
void TFormWiFiDirect::BtnSetGOKeyClick(TObject *Sender)
{
    RunWizard(ACTION_SET_GO_KEY);
}
