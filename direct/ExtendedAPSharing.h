#pragma once
// Connection sharing of the extended access point: the candidate adapters of
// the configuration page (which one shares its Internet connection, which one
// is the access point's side) and the worker that switches sharing over.
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <optional>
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

// The adapter carrying the access point is gone: its DHCP server and the
// sharing to it are switched off, and a worker still under way leaves the
// DHCP server off. The next Apply shares again, whatever it shared before.
void AccessPointGone();

} // namespace extap
