// Device events in place of the system's device-change broadcast: a change of the mount table
// (arrival or removal), the desktop's "about to be unmounted" where it has one, and the marker
// file MEMSTICK.IND appearing in or vanishing from a watched folder. Events come on the monitor's
// own thread; the receiver carries them to wherever it handles them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class eDeviceEvent {
    kArrival,         // something was mounted, a volume appeared, or a marker appeared
    kRemovePending,   // a mount is about to go; the sync on it should stop
    kRemoveComplete,  // something was unmounted, or a marker vanished
};

class cDeviceMonitor {
public:
    using Callback = std::function<void(eDeviceEvent)>;

    cDeviceMonitor();
    ~cDeviceMonitor();  // stops the monitor
    cDeviceMonitor(const cDeviceMonitor&) = delete;
    cDeviceMonitor& operator=(const cDeviceMonitor&) = delete;

    // Starts the thread; callback runs on it. pollMilliseconds is how often the watched folders
    // are looked at. False when it could not start.
    bool Start(Callback callback, int pollMilliseconds = 500);
    // Waits for the thread to end; no callback runs after it returns.
    void Stop();
    // The folders (UTF-8) whose MEMSTICK.IND is watched; their present state is the baseline.
    void SetWatchedFolders(const std::vector<std::string>& folders);

private:
    struct cState;
    std::unique_ptr<cState> m_state;
};

}  // namespace platform
