#include "platform/DeviceMonitor.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace platform {
namespace {

// The mount points of the mount table, to tell an arrival from a removal.
std::set<std::string> MountPoints() {
    std::set<std::string> points;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point) points.insert(point);
    }
    return points;
}

bool MarkerPresent(const std::string& folder) {
    struct stat st;
    return !folder.empty() && ::stat((folder + "/MEMSTICK.IND").c_str(), &st) == 0;
}

}  // namespace

struct cDeviceMonitor::cState {
    Callback callback;
    int pollMilliseconds = 500;
    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::mutex lock;  // guards folders
    std::map<std::string, bool> folders;
    std::set<std::string> mounts;
    std::atomic<bool> running{false};
    // Set once the thread holds GIO's shared volume monitor: whichever thread first asks for
    // that monitor ties its signals to its own context, so this thread must be first.
    std::promise<void> started;

    void Emit(eDeviceEvent event) {
        if (callback) callback(event);
    }

    void MountsChanged() {
        std::set<std::string> now = MountPoints();
        bool removed = false, added = false;
        for (const std::string& point : mounts) removed |= !now.count(point);
        for (const std::string& point : now) added |= !mounts.count(point);
        mounts = std::move(now);
        if (removed) Emit(eDeviceEvent::kRemoveComplete);
        if (added || !removed) Emit(eDeviceEvent::kArrival);
    }

    void PollFolders() {
        std::vector<eDeviceEvent> events;
        {
            std::lock_guard guard(lock);
            for (auto& [folder, present] : folders) {
                bool now = MarkerPresent(folder);
                if (now != present)
                    events.push_back(now ? eDeviceEvent::kArrival : eDeviceEvent::kRemoveComplete);
                present = now;
            }
        }
        for (eDeviceEvent event : events) Emit(event);
    }

    static void OnMountsChanged(GUnixMountMonitor*, gpointer self) {
        static_cast<cState*>(self)->MountsChanged();
    }
    static void OnPreUnmount(GVolumeMonitor*, GMount*, gpointer self) {
        static_cast<cState*>(self)->Emit(eDeviceEvent::kRemovePending);
    }
    static void OnVolumeAdded(GVolumeMonitor*, GVolume*, gpointer self) {
        static_cast<cState*>(self)->Emit(eDeviceEvent::kArrival);
    }
    static gboolean OnPoll(gpointer self) {
        static_cast<cState*>(self)->PollFolders();
        return G_SOURCE_CONTINUE;
    }

    void Run() {
        g_main_context_push_thread_default(context);
        GUnixMountMonitor* mountMonitor = g_unix_mount_monitor_get();
        g_signal_connect(mountMonitor, "mounts-changed", G_CALLBACK(OnMountsChanged), this);
        // "About to be unmounted" comes from the desktop's volume service over the session bus;
        // without one there is no warning, and removal is only seen when it has happened.
        GVolumeMonitor* volumeMonitor = nullptr;
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            volumeMonitor = g_volume_monitor_get();
            g_signal_connect(volumeMonitor, "mount-pre-unmount", G_CALLBACK(OnPreUnmount), this);
            // A volume that is plugged in but not mounted (no automounter) changes no mount
            // table: its arrival is what lets the program mount it.
            g_signal_connect(volumeMonitor, "volume-added", G_CALLBACK(OnVolumeAdded), this);
        }
        started.set_value();
        GSource* poll = g_timeout_source_new(static_cast<guint>(pollMilliseconds));
        g_source_set_callback(poll, OnPoll, this, nullptr);
        g_source_attach(poll, context);
        g_main_loop_run(loop);
        g_source_destroy(poll);
        g_source_unref(poll);
        if (volumeMonitor) {
            g_signal_handlers_disconnect_by_data(volumeMonitor, this);
            g_object_unref(volumeMonitor);
        }
        g_signal_handlers_disconnect_by_data(mountMonitor, this);
        g_object_unref(mountMonitor);
        g_main_context_pop_thread_default(context);
    }
};

cDeviceMonitor::cDeviceMonitor() : m_state(std::make_unique<cState>()) {}

cDeviceMonitor::~cDeviceMonitor() {
    Stop();
}

bool cDeviceMonitor::Start(Callback callback, int pollMilliseconds) {
    if (m_state->running) return false;
    m_state->callback = std::move(callback);
    m_state->pollMilliseconds = pollMilliseconds > 0 ? pollMilliseconds : 500;
    m_state->mounts = MountPoints();
    m_state->context = g_main_context_new();
    m_state->loop = g_main_loop_new(m_state->context, FALSE);
    m_state->running = true;
    m_state->started = std::promise<void>();
    std::future<void> started = m_state->started.get_future();
    m_state->thread = std::thread([state = m_state.get()] { state->Run(); });
    started.wait();
    return true;
}

void cDeviceMonitor::Stop() {
    if (!m_state->running.exchange(false)) return;
    // The loop may not be running yet; quitting it from here is safe either way, and an idle
    // call in its context makes sure it sees the request.
    GSource* idle = g_idle_source_new();
    g_source_set_callback(
        idle,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_state->loop, nullptr);
    g_source_attach(idle, m_state->context);
    g_source_unref(idle);
    g_main_loop_quit(m_state->loop);
    if (m_state->thread.joinable()) m_state->thread.join();
    g_main_loop_unref(m_state->loop);
    g_main_context_unref(m_state->context);
    m_state->loop = nullptr;
    m_state->context = nullptr;
}

void cDeviceMonitor::SetWatchedFolders(const std::vector<std::string>& folders) {
    std::lock_guard guard(m_state->lock);
    std::map<std::string, bool> next;
    for (const std::string& folder : folders) {
        auto it = m_state->folders.find(folder);
        next[folder] = it != m_state->folders.end() ? it->second : MarkerPresent(folder);
    }
    m_state->folders = std::move(next);
}

}  // namespace platform
