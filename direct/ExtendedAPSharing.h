#pragma once
// Connection sharing of the extended access point: the candidate adapters of
// the configuration page (which one shares its Internet connection, which one
// is the access point's side) and the worker that switches sharing over; and
// the access point or the autonomous Wi-Fi Direct group the user put on the
// air, put back on it when the radio, the adapter or a sleep took it off.
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <optional>
#include <string>
#include <vector>

class TFrameExtendedAPConfig;

namespace extap {

// GetAdapters results.
constexpr int kAdaptersDone = 0;
constexpr int kAdaptersTooFew = 1;
constexpr int kAdaptersNoMemory = 3;
constexpr int kAdaptersPortNotSupported = 12;

// Longest adapter list taken from the library.
constexpr ULONG kMaxAdapters = 64;

// The unit's shared state; main thread only. The chosen adapters are copies
// that outlive the list they were taken from.
struct SharingState {
    std::vector<ICS_ADAPTER_INFO> adapters;        // the list of the last GetAdapters
    std::optional<ICS_ADAPTER_INFO> lanAdapter;    // the own adapter, the private side
    std::optional<ICS_ADAPTER_INFO> wanAdapter;    // chosen by the last Apply
    std::optional<ICS_ADAPTER_INFO> curWanAdapter; // what sharing was last switched to
    bool onAir = false;                            // the user put the access point on the air
    unsigned onAirChecks = 0;                      // how often BringAccessPointBack ran
    bool refused = false;                          // its last set-up was refused with the radio on
};
SharingState &Sharing();

// Whether two records name the same connection.
bool SameAdapter(const ICS_ADAPTER_INFO &a, const ICS_ADAPTER_INFO &b);

// Fills the page's cBoxWAN and m_nCurAdapter from the library's adapter
// list for the virtual port `port` and chooses the private side; one of the
// results above. An unsupported port, a failed allocation, fewer than two
// usable adapters or a list whose shared adapter does not share to us leave
// the page's list as it was.
int GetAdapters(TFrameExtendedAPConfig *page, ULONG port);

// Starts the worker that moves sharing to `wan` with `lan` as the private
// side, then switches the DHCP server on. `done` is posted to `notify` when
// it ends, whatever happened.
bool StartEnableICSThread(const ICS_ADAPTER_INFO &wan, const std::optional<ICS_ADAPTER_INFO> &lan, HWND notify,
                          UINT done);

// The adapter carrying the access point or a Wi-Fi Direct group is gone.
// A group owner's DHCP server and the sharing to it are switched off, and a
// worker still under way leaves the DHCP server off; the next Apply shares
// again, whatever it shared before. The soft access point's, and those of
// the autonomous group the user started, stay as the user set them and serve
// it again when it is back (SharingServesAccessPoint, AutonomousGroupOn).
void AccessPointGone();

// In AP-client mode the DHCP server and connection sharing serve the soft
// access point, and only the user's own switches (Apply, the mode switches)
// change them; in the other modes they are a Wi-Fi Direct group owner's.
bool SharingServesAccessPoint();
// A Wi-Fi Direct group owner's DHCP server and the sharing to it go; not in
// AP-client mode, nor while the autonomous group the user started waits to
// come back.
void StopGroupSharing();

// The autonomous group owner the user started is kept in the store, so that
// a restart finds it as the radio, a replug and a sleep do: its set-up (the
// wizard's record: SSID, key, channel, names) and whether it is on. The
// Wi-Fi Direct start-up thread asks too.
void AutonomousGroupStarted(const WIFIDIRECT_WPSE_PROFILE &record);
// The user ended it: left the group, or switched Wi-Fi Direct or the mode.
// Its set-up stays, for the wizard to offer again.
void AutonomousGroupEnded();
bool AutonomousGroupOn();
// Its last set-up, on or not; false when none was ever started.
bool AutonomousGroupSetUp(WIFIDIRECT_WPSE_PROFILE &record);

// A balloon: what the user started stays off the air.
void SayStaysOff(const std::string &text, const std::string &title);

// Apply put the access point on the air.
void AccessPointStarted();
// The card's initialisation in AP-client mode: an access point on the air,
// or a connection shared to it, is one the user started, in this run or an
// earlier one.
void NoteAccessPointAtStart();
// The radio can be used again, the adapter came or the machine woke: the
// access point the user started goes back on the air when it is off, with
// the sharing and DHCP server the user had. A failed set-up is said in a
// balloon. Main thread.
void BringAccessPointBack();
// The radio poll, with the radio on: the driver has taken the access point
// off the air (the radio went off and on between two polls), so it goes back
// on; a refusal is said once, and tried again only with the next change of
// the radio, the adapter or a wake.
void KeepAccessPointOnAir();

} // namespace extap
