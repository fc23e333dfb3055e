#include "platform/Volumes.h"

#include <gio/gio.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/Drives.h"

namespace platform {
namespace {

std::atomic<IdentityLookup> g_lookup{nullptr};

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    size_t begin = s.find_first_not_of(" \t\n");
    if (begin == std::string::npos) return {};
    size_t end = s.find_last_not_of(" \t\n");
    return s.substr(begin, end - begin + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

cDeviceIdentity UdevIdentity(dev_t number) {
    cDeviceIdentity identity;
    udev* context = udev_new();
    if (!context) return identity;
    if (udev_device* device = udev_device_new_from_devnum(context, 'b', number)) {
        identity.known = true;
        identity.mediaPlayer = Trimmed(udev_device_get_property_value(device, "ID_MEDIA_PLAYER"));
        // Parents belong to the device they were asked of: none is released on its own.
        udev_device* disk = udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
        if (!disk) disk = device;  // the device is a whole disk
        const char* removable = udev_device_get_sysattr_value(disk, "removable");
        identity.removable = removable && removable[0] == '1';
        if (udev_device* scsi =
                udev_device_get_parent_with_subsystem_devtype(device, "scsi", "scsi_device")) {
            identity.vendor = Trimmed(udev_device_get_sysattr_value(scsi, "vendor"));
            identity.model = Trimmed(udev_device_get_sysattr_value(scsi, "model"));
        }
        if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            identity.usb = true;
            identity.removable = true;
            identity.usbVendorId = Lower(Trimmed(udev_device_get_sysattr_value(usb, "idVendor")));
            identity.usbProductId = Lower(Trimmed(udev_device_get_sysattr_value(usb, "idProduct")));
        }
        udev_device_unref(device);
    }
    udev_unref(context);
    return identity;
}

// Fields of one mountinfo line: the device "major:minor", the mount point (unescaped) and the
// mount source after the " - " separator.
struct cMountLine {
    std::string majorMinor, point, source;
};

bool ParseMountLine(const std::string& line, cMountLine& out) {
    std::istringstream fields(line);
    std::string id, parent, root, field;
    if (!(fields >> id >> parent >> out.majorMinor >> root >> out.point)) return false;
    out.point = UnescapeMountField(out.point);
    while (fields >> field && field != "-") {
    }
    std::string type;
    fields >> type >> out.source;
    out.source = UnescapeMountField(out.source);
    return true;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// ---- GIO -----------------------------------------------------------------------------------

// A private main context made the thread's default for as long as the object lives: GIO's
// asynchronous calls made meanwhile report into it, and Wait turns it until they do.
class cGioScope {
public:
    cGioScope() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~cGioScope() {
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    cGioScope(const cGioScope&) = delete;
    cGioScope& operator=(const cGioScope&) = delete;
    GMainContext* Context() const { return m_context; }

private:
    GMainContext* m_context;
};

// One asynchronous call's result. It is shared by the caller and the call's callback and
// freed by whichever lets go last: a call that outlives its time-out finds it still there.
struct cPending {
    std::atomic<int> refs{2};
    bool done = false;
    GAsyncResult* result = nullptr;

    void Release() {
        if (--refs == 0) {
            if (result) g_object_unref(result);
            delete this;
        }
    }
    static void OnReady(GObject*, GAsyncResult* result, gpointer self) {
        auto* pending = static_cast<cPending*>(self);
        pending->result = G_ASYNC_RESULT(g_object_ref(result));
        pending->done = true;
        pending->Release();
    }
};

// Turns the scope's context until the call reports or the time is up. On time-out the call is
// cancelled and given a moment to say so; a call that ignores cancelling is left behind.
// Returns the result (owned by the caller) or nullptr on time-out.
GAsyncResult* Wait(const cGioScope& scope, cPending* pending, GCancellable* cancel, int timeoutMs) {
    GMainContext* context = scope.Context();
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(std::max(timeoutMs, 0)) * 1000;
    bool cancelled = false;
    while (!pending->done) {
        gint64 now = g_get_monotonic_time();
        if (now >= deadline) {
            if (cancelled) break;
            g_cancellable_cancel(cancel);
            cancelled = true;
            deadline = now + 500 * 1000;
            continue;
        }
        // A wake-up source bounds each turn, so the deadline is looked at even when nothing
        // arrives.
        GSource* tick = g_timeout_source_new(50);
        g_source_set_callback(
            tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, context);
        g_main_context_iteration(context, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    GAsyncResult* result = nullptr;
    if (pending->done) result = G_ASYNC_RESULT(g_object_ref(pending->result));
    pending->Release();
    return result;
}

cVolumeOutcome FromError(GError* error) {
    cVolumeOutcome outcome;
    outcome.message = error && error->message ? error->message : "";
    outcome.result = eVolumeResult::kFailed;
    if (error && error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_BUSY:
                outcome.result = eVolumeResult::kBusy;
                break;
            case G_IO_ERROR_PERMISSION_DENIED:
            case G_IO_ERROR_FAILED_HANDLED:  // the user dismissed the desktop's question
            case G_IO_ERROR_NOT_SUPPORTED:
                outcome.result = eVolumeResult::kNotPermitted;
                break;
            case G_IO_ERROR_CANCELLED:
            case G_IO_ERROR_TIMED_OUT:
                outcome.result = eVolumeResult::kTimedOut;
                break;
            default:
                break;
        }
    }
    if (error) g_error_free(error);
    return outcome;
}

cVolumeOutcome TimedOut() {
    cVolumeOutcome outcome;
    outcome.result = eVolumeResult::kTimedOut;
    outcome.message = "the volume service did not answer in time";
    return outcome;
}

std::string PathOf(GFile* file) {
    std::string path;
    if (char* text = file ? g_file_get_path(file) : nullptr) {
        path = text;
        g_free(text);
    }
    return path;
}

std::string MountRoot(GMount* mount) {
    GFile* root = g_mount_get_root(mount);
    std::string path = WithoutTrailingSlashes(PathOf(root));
    if (root) g_object_unref(root);
    return path;
}

std::string DeviceOf(GVolume* volume) {
    std::string device;
    if (char* text = g_volume_get_identifier(volume, G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE)) {
        device = text;
        g_free(text);
    }
    return device;
}

// The mount GIO has at root, with a reference, or nullptr.
GMount* FindMount(GVolumeMonitor* monitor, const std::string& root) {
    GMount* found = nullptr;
    GList* mounts = g_volume_monitor_get_mounts(monitor);
    for (GList* item = mounts; item; item = item->next) {
        GMount* mount = G_MOUNT(item->data);
        if (!found && !root.empty() && MountRoot(mount) == root) found = G_MOUNT(g_object_ref(mount));
    }
    g_list_free_full(mounts, g_object_unref);
    return found;
}

GVolume* FindVolume(GVolumeMonitor* monitor, const std::string& device) {
    GVolume* found = nullptr;
    GList* volumes = g_volume_monitor_get_volumes(monitor);
    for (GList* item = volumes; item; item = item->next) {
        GVolume* volume = G_VOLUME(item->data);
        if (!found && !device.empty() && DeviceOf(volume) == device) found = G_VOLUME(g_object_ref(volume));
    }
    g_list_free_full(volumes, g_object_unref);
    return found;
}

// Runs one asynchronous GIO call: start(cancel, callback, data) starts it, finish(result,
// error) ends it. Done, or what went wrong.
template <typename Start, typename Finish>
cVolumeOutcome Call(const cGioScope& scope, int timeoutMs, Start start, Finish finish) {
    GCancellable* cancel = g_cancellable_new();
    auto* pending = new cPending;
    start(cancel, &cPending::OnReady, pending);
    GAsyncResult* result = Wait(scope, pending, cancel, timeoutMs);
    g_object_unref(cancel);
    if (!result) return TimedOut();
    GError* error = nullptr;
    bool ok = finish(result, &error);
    g_object_unref(result);
    if (!ok) return FromError(error);
    if (error) g_error_free(error);
    cVolumeOutcome outcome;
    outcome.result = eVolumeResult::kDone;
    return outcome;
}

}  // namespace

bool IsPsp(const cDeviceIdentity& identity) {
    if (identity.mediaPlayer == "sony_psp") return true;
    return Lower(identity.vendor).rfind("sony", 0) == 0 && identity.model.find("PSP") != std::string::npos;
}

void SetIdentityLookup(IdentityLookup lookup) {
    g_lookup = lookup;
}

cDeviceIdentity IdentityOfDevice(const std::string& devnode) {
    if (IdentityLookup lookup = g_lookup.load()) return lookup(devnode);
    struct stat st;
    if (devnode.empty() || ::stat(devnode.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    return UdevIdentity(st.st_rdev);
}

eVolumeKind VolumeKindFrom(const std::string& mountinfo, const std::string& root,
                           bool (*isRemovable)(const std::string& majorMinor)) {
    const std::string wanted = WithoutTrailingSlashes(root);
    std::istringstream lines(mountinfo);
    std::string line;
    cMountLine found;
    bool any = false;
    // The last mount on a point is the one that shows there.
    while (std::getline(lines, line)) {
        cMountLine fields;
        if (ParseMountLine(line, fields) && WithoutTrailingSlashes(fields.point) == wanted) {
            found = fields;
            any = true;
        }
    }
    if (!any || found.majorMinor.rfind("0:", 0) == 0 || !isRemovable(found.majorMinor))
        return eVolumeKind::kFolder;
    cDeviceIdentity identity = IdentityOfDevice(found.source);
    if (!identity.known && !g_lookup.load()) {
        // The source may not name the device node (a bind mount, "/dev/root"): ask by number.
        unsigned major = 0, minor = 0;
        if (std::sscanf(found.majorMinor.c_str(), "%u:%u", &major, &minor) == 2)
            identity = UdevIdentity(makedev(major, minor));
    }
    return IsPsp(identity) ? eVolumeKind::kPsp : eVolumeKind::kRemovable;
}

eVolumeKind VolumeKindAt(const std::string& root) {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return VolumeKindFrom(text.str(), root, &IsRemovableDevice);
}

std::vector<cUnmountedVolume> UnmountedPspVolumes(int timeoutMs) {
    (void)timeoutMs;  // listing is answered from the monitor's own state, without a call out
    std::vector<cUnmountedVolume> found;
    cGioScope scope;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GList* volumes = g_volume_monitor_get_volumes(monitor);
    for (GList* item = volumes; item; item = item->next) {
        GVolume* volume = G_VOLUME(item->data);
        GMount* mount = g_volume_get_mount(volume);
        if (mount) {
            g_object_unref(mount);
            continue;
        }
        std::string device = DeviceOf(volume);
        if (device.empty() || !g_volume_can_mount(volume) || !IsPsp(IdentityOfDevice(device))) continue;
        cUnmountedVolume entry;
        entry.device = device;
        if (char* name = g_volume_get_name(volume)) {
            entry.name = name;
            g_free(name);
        }
        found.push_back(entry);
    }
    g_list_free_full(volumes, g_object_unref);
    g_object_unref(monitor);
    std::sort(found.begin(), found.end(),
              [](const cUnmountedVolume& a, const cUnmountedVolume& b) { return a.device < b.device; });
    return found;
}

cVolumeOutcome MountVolume(const std::string& device, int timeoutMs) {
    cGioScope scope;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GVolume* volume = FindVolume(monitor, device);
    cVolumeOutcome outcome;
    if (!volume) {
        outcome.result = eVolumeResult::kNotAVolume;
    } else if (GMount* already = g_volume_get_mount(volume)) {
        outcome.result = eVolumeResult::kDone;
        outcome.mountPoint = MountRoot(already);
        g_object_unref(already);
    } else {
        outcome = Call(
            scope, timeoutMs,
            [&](GCancellable* cancel, GAsyncReadyCallback ready, gpointer data) {
                g_volume_mount(volume, G_MOUNT_MOUNT_NONE, nullptr, cancel, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return g_volume_mount_finish(volume, result, error) != FALSE;
            });
        if (outcome.result == eVolumeResult::kDone) {
            if (GMount* mount = g_volume_get_mount(volume)) {
                outcome.mountPoint = MountRoot(mount);
                g_object_unref(mount);
            }
        }
    }
    if (volume) g_object_unref(volume);
    g_object_unref(monitor);
    return outcome;
}

bool CanEject(const std::string& root, int timeoutMs) {
    (void)timeoutMs;
    cGioScope scope;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GMount* mount = FindMount(monitor, WithoutTrailingSlashes(root));
    bool can = mount && (g_mount_can_unmount(mount) || g_mount_can_eject(mount));
    if (mount) g_object_unref(mount);
    g_object_unref(monitor);
    return can;
}

cVolumeOutcome EjectVolume(const std::string& root, int timeoutMs) {
    cGioScope scope;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GMount* mount = FindMount(monitor, WithoutTrailingSlashes(root));
    cVolumeOutcome outcome;
    if (!mount || !(g_mount_can_unmount(mount) || g_mount_can_eject(mount))) {
        outcome.result = eVolumeResult::kNotAVolume;
        if (mount) g_object_unref(mount);
        g_object_unref(monitor);
        return outcome;
    }
    // The drive is taken before the unmount: afterwards the mount no longer leads to it.
    GDrive* drive = g_mount_get_drive(mount);
    const gint64 started = g_get_monotonic_time();
    auto left = [&] {
        gint64 spent = (g_get_monotonic_time() - started) / 1000;
        return static_cast<int>(std::max<gint64>(timeoutMs - spent, 0));
    };
    // No mount operation: with one, a busy volume has the service wait for the files to close
    // (it shows the processes and asks); without, the unmount fails at once as busy.
    GMountOperation* operation = nullptr;
    if (g_mount_can_unmount(mount)) {
        outcome = Call(
            scope, left(),
            [&](GCancellable* cancel, GAsyncReadyCallback ready, gpointer data) {
                g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, cancel, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return g_mount_unmount_with_operation_finish(mount, result, error) != FALSE;
            });
    } else {
        // A mount that can only be ejected: the eject unmounts it too.
        outcome = Call(
            scope, left(),
            [&](GCancellable* cancel, GAsyncReadyCallback ready, gpointer data) {
                g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, cancel, ready, data);
            },
            [&](GAsyncResult* result, GError** error) {
                return g_mount_eject_with_operation_finish(mount, result, error) != FALSE;
            });
        outcome.poweredOff = outcome.result == eVolumeResult::kDone;
    }
    if (outcome.result == eVolumeResult::kDone && drive && !outcome.poweredOff) {
        // Unmounted; now the drive is powered off, which takes the PSP out of USB mode. A drive
        // that cannot be stopped is ejected instead; one that can do neither stays as it is.
        cVolumeOutcome second;
        if (g_drive_can_stop(drive)) {
            second = Call(
                scope, left(),
                [&](GCancellable* cancel, GAsyncReadyCallback ready, gpointer data) {
                    g_drive_stop(drive, G_MOUNT_UNMOUNT_NONE, operation, cancel, ready, data);
                },
                [&](GAsyncResult* result, GError** error) {
                    return g_drive_stop_finish(drive, result, error) != FALSE;
                });
        } else if (g_drive_can_eject(drive)) {
            second = Call(
                scope, left(),
                [&](GCancellable* cancel, GAsyncReadyCallback ready, gpointer data) {
                    g_drive_eject_with_operation(drive, G_MOUNT_UNMOUNT_NONE, operation, cancel, ready, data);
                },
                [&](GAsyncResult* result, GError** error) {
                    return g_drive_eject_with_operation_finish(drive, result, error) != FALSE;
                });
        } else {
            second.result = eVolumeResult::kNotAVolume;
        }
        outcome.poweredOff = second.result == eVolumeResult::kDone;
        if (!outcome.poweredOff && second.result != eVolumeResult::kNotAVolume)
            outcome.message = second.message;
    }
    if (drive) g_object_unref(drive);
    g_object_unref(mount);
    g_object_unref(monitor);
    return outcome;
}

}  // namespace platform
