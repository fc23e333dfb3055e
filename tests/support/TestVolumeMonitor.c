/* A GIO module with a volume monitor of its own, for tests that mount and eject a PSP where no
 * udisks2 runs. GIO loads it from GIO_MODULE_DIR like any volume monitor and merges it into the
 * monitor g_volume_monitor_get() returns; the program's GIO calls then reach these volumes,
 * mounts and drives the same way they reach gvfs's.
 *
 * The world is a control file named by CORVANE_TEST_VOLUMES, one volume a line, fields split
 * by tabs: device node, name, mount root (a folder the test made), 1 when mounted else 0, and
 * what the volume does when asked:
 *   ok          mounts, unmounts and powers off
 *   busy        the unmount fails as busy
 *   denied      mounting and unmounting are refused
 *   stopdenied  unmounts, but powering off is refused
 *   hang        mounting and unmounting never answer
 * Each monitor reads the file when it is made, and looks again every 50 ms for volumes added to
 * it (announced with "volume-added"); a mount or an unmount writes it back, and every
 * operation that happened is appended to the file's name plus ".log" ("mount DEVICE",
 * "unmount DEVICE", "stop DEVICE"). */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

/* One line of the control file, held by value in each drive, volume and mount, so none of them has
   strings to free. Longer text is cut to fit: a device keeps 255 bytes, a root 2047 and a
   behaviour 31. */
typedef struct {
    char device[256];
    char name[256];
    char root[2048];
    int mounted;
    char behaviour[32];
} Record;

static GList* hung_tasks; /* calls that never answer; kept reachable on purpose */

static const char* control_path(void) {
    return g_getenv("CORVANE_TEST_VOLUMES");
}

/* Reads the control file afresh on each call. An unset variable or an unreadable file gives an
   empty array, never NULL, so callers loop over it without a check and release it with
   g_array_unref. */
static GArray* read_records(void) {
    GArray* records = g_array_new(FALSE, TRUE, sizeof(Record));
    const char* path = control_path();
    gchar* text = NULL;
    if (!path || !g_file_get_contents(path, &text, NULL, NULL)) return records;
    gchar** lines = g_strsplit(text, "\n", -1);
    for (gchar** line = lines; *line; ++line) {
        gchar** fields = g_strsplit(*line, "\t", -1);
        /* Lines with fewer than five fields are passed over, which also drops the empty string
           that g_strsplit leaves after the last newline. Fields past the fifth are ignored. */
        if (g_strv_length(fields) >= 5) {
            Record r;
            memset(&r, 0, sizeof r);
            g_strlcpy(r.device, fields[0], sizeof r.device);
            g_strlcpy(r.name, fields[1], sizeof r.name);
            g_strlcpy(r.root, fields[2], sizeof r.root);
            /* Only the first character counts: "1" is mounted, "0" or an empty field is not. */
            r.mounted = fields[3][0] == '1';
            g_strlcpy(r.behaviour, fields[4], sizeof r.behaviour);
            g_array_append_val(records, r);
        }
        g_strfreev(fields);
    }
    g_strfreev(lines);
    g_free(text);
    return records;
}

/* Writes the fields in the order read_records expects them, so both have to change together. */
static void write_records(GArray* records) {
    const char* path = control_path();
    if (!path) return;
    GString* text = g_string_new(NULL);
    for (guint i = 0; i < records->len; ++i) {
        Record* r = &g_array_index(records, Record, i);
        g_string_append_printf(text, "%s\t%s\t%s\t%d\t%s\n", r->device, r->name, r->root, r->mounted,
                               r->behaviour);
    }
    /* g_file_set_contents puts the new file in place of the old one in one step, so a monitor that
       polls at that moment reads either the old list or the new one, not half a line. */
    g_file_set_contents(path, text->str, (gssize)text->len, NULL);
    g_string_free(text, TRUE);
}

/* Opens, appends and closes for each entry, so the line is in the log file before the operation
   answers and a test can read it from the callback on. */
static void note(const char* what, const char* device) {
    const char* path = control_path();
    if (!path) return;
    gchar* log = g_strconcat(path, ".log", NULL);
    FILE* f = fopen(log, "a");
    if (f) {
        fprintf(f, "%s %s\n", what, device);
        fclose(f);
    }
    g_free(log);
}

/* Starts from the file rather than from a monitor's records, so volumes the test added since the
   last look survive the rewrite. Only the file changes: the mounted field in the objects' own
   records stays as it was read, and whether a volume is mounted now is told by its mount pointer. */
static void set_mounted(const char* device, int mounted) {
    GArray* records = read_records();
    for (guint i = 0; i < records->len; ++i) {
        Record* r = &g_array_index(records, Record, i);
        if (strcmp(r->device, device) == 0) r->mounted = mounted;
    }
    write_records(records);
    g_array_unref(records);
}

/* One operation: answers at once as the record's behaviour says, or never. */
static void run_operation(gpointer source, const Record* r, const char* what, GCancellable* cancel,
                          GAsyncReadyCallback callback, gpointer data) {
    /* The task holds a reference to the source object, so the drive, volume or mount lives at
       least until the answer is delivered. An answer given right here, in the same turn of the
       main loop, reaches the callback from a later turn, so callers can still finish their own
       changes after this function returns. */
    GTask* task = g_task_new(source, cancel, callback, data);
    int unmount = strcmp(what, "unmount") == 0, mount = strcmp(what, "mount") == 0;
    int stop = strcmp(what, "stop") == 0;
    /* Only mounting and unmounting hang; a stop on such a volume goes on below and succeeds. The
       task's reference moves to the list, so it is not dropped here, and cancelling does not bring
       an answer either, as a GTask does not complete by itself. */
    if (strcmp(r->behaviour, "hang") == 0 && (mount || unmount)) {
        hung_tasks = g_list_prepend(hung_tasks, task);
        return;
    }
    /* Busy concerns the unmount alone: a volume with this behaviour mounts and powers off
       normally. */
    if (strcmp(r->behaviour, "busy") == 0 && unmount) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_BUSY, "Error unmounting %s: target is busy",
                                r->device);
    } else if ((strcmp(r->behaviour, "denied") == 0 && (mount || unmount)) ||
               (strcmp(r->behaviour, "stopdenied") == 0 && stop)) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                "Not authorized to perform operation");
    } else {
        /* Log and control file are written before the task gets its result, so both show the
           operation by the time the callback runs. Refused and hanging operations reach neither. */
        note(what, r->device);
        if (mount) set_mounted(r->device, 1);
        if (unmount) set_mounted(r->device, 0);
        g_task_return_boolean(task, TRUE);
    }
    /* Drops the reference from g_task_new; the pending answer keeps its own until the callback has
       run. */
    g_object_unref(task);
}

/* Shared by the finish functions of stop, mount and unmount, since each of their results is a task
   made by run_operation. It hands over the error, if there is one, and returns FALSE then. */
static gboolean finish_operation(GAsyncResult* result, GError** error) {
    return g_task_propagate_boolean(G_TASK(result), error);
}

/* ---- types ------------------------------------------------------------------------------ */

typedef struct _CtvDrive CtvDrive;
typedef struct _CtvVolume CtvVolume;
typedef struct _CtvMount CtvMount;

/* The parent instance has to stay the first field in this and the other object structs, because
   GObject and the CTV_ casts treat a pointer to the object as a pointer to its parent. */
struct _CtvDrive {
    GObject parent;
    Record record;
    /* The volume holds the counted reference to its drive; a counted one back would make a cycle,
       and neither would ever be freed. */
    CtvVolume* volume; /* not owned */
};
typedef struct {
    GObjectClass parent_class;
} CtvDriveClass;

/* Centre of the three objects: it holds a reference to its drive and to its mount, while both
   point back without one. The mount pointer comes and goes with mounting; the drive is set once,
   when add_new_volumes makes the pair. */
struct _CtvVolume {
    GObject parent;
    Record record;
    CtvDrive* drive; /* owned */
    CtvMount* mount; /* owned, NULL when not mounted */
};
typedef struct {
    GObjectClass parent_class;
} CtvVolumeClass;

struct _CtvMount {
    GObject parent;
    Record record;
    CtvVolume* volume; /* not owned: the volume owns its mount */
};
typedef struct {
    GObjectClass parent_class;
} CtvMountClass;

/* Each list holds one reference to each of its objects. Mounts have no list of their own, as they
   are found through the volumes. */
typedef struct {
    GVolumeMonitor parent;
    GList* drives;
    GList* volumes;
    GSource* watch; /* looks at the control file for volumes plugged in later */
} CtvMonitor;
typedef struct {
    GVolumeMonitorClass parent_class;
} CtvMonitorClass;

/* Declared ahead because the type macros below name these functions, while their bodies need the
   accessors that come later. */
static void ctv_drive_iface_init(GDriveIface* iface);
static void ctv_volume_iface_init(GVolumeIface* iface);
static void ctv_mount_iface_init(GMountIface* iface);

/* The dynamic form of the macro also makes ctv_drive_register_type, which g_io_module_load must
   call before ctv_drive_get_type gives a usable type. The same holds for the other three types. */
G_DEFINE_DYNAMIC_TYPE_EXTENDED(CtvDrive, ctv_drive, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(G_TYPE_DRIVE, ctv_drive_iface_init))
G_DEFINE_DYNAMIC_TYPE_EXTENDED(CtvVolume, ctv_volume, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(G_TYPE_VOLUME, ctv_volume_iface_init))
G_DEFINE_DYNAMIC_TYPE_EXTENDED(CtvMount, ctv_mount, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(G_TYPE_MOUNT, ctv_mount_iface_init))
G_DEFINE_DYNAMIC_TYPE(CtvMonitor, ctv_monitor, G_TYPE_VOLUME_MONITOR)

#define CTV_DRIVE(o) ((CtvDrive*)(o))
#define CTV_VOLUME(o) ((CtvVolume*)(o))
#define CTV_MOUNT(o) ((CtvMount*)(o))

static GIcon* drive_icon(void) {
    return g_themed_icon_new("drive-removable-media");
}

/* drive */
static void ctv_drive_init(CtvDrive* self) {
    (void)self;
}
static void ctv_drive_class_init(CtvDriveClass* klass) {
    (void)klass;
}
/* Empty, but the dynamic type macro declares and uses it, so it has to exist. */
static void ctv_drive_class_finalize(CtvDriveClass* klass) {
    (void)klass;
}
static char* drive_get_name(GDrive* d) {
    return g_strdup(CTV_DRIVE(d)->record.name);
}
static GIcon* drive_get_icon(GDrive* d) {
    (void)d;
    return drive_icon();
}
static gboolean drive_has_volumes(GDrive* d) {
    return CTV_DRIVE(d)->volume != NULL;
}
/* The caller owns the list and a reference to its one volume; with no volume the answer is NULL,
   which is GLib's empty list. */
static GList* drive_get_volumes(GDrive* d) {
    CtvDrive* self = CTV_DRIVE(d);
    return self->volume ? g_list_append(NULL, g_object_ref(self->volume)) : NULL;
}
static gboolean drive_true(GDrive* d) {
    (void)d;
    return TRUE;
}
static gboolean drive_false(GDrive* d) {
    (void)d;
    return FALSE;
}
static void drive_stop(GDrive* d, GMountUnmountFlags flags, GMountOperation* op, GCancellable* cancel,
                       GAsyncReadyCallback callback, gpointer data) {
    (void)flags;
    (void)op;
    run_operation(d, &CTV_DRIVE(d)->record, "stop", cancel, callback, data);
}
static gboolean drive_finish(GDrive* d, GAsyncResult* result, GError** error) {
    (void)d;
    return finish_operation(result, error);
}
static GDriveStartStopType drive_start_stop_type(GDrive* d) {
    (void)d;
    return G_DRIVE_START_STOP_TYPE_SHUTDOWN;
}
/* can_stop is true while can_eject is false, so a program that goes by these answers has to power
   the drive off through stop, which is the operation the log records. */
static void ctv_drive_iface_init(GDriveIface* iface) {
    iface->get_name = drive_get_name;
    iface->get_icon = drive_get_icon;
    iface->get_symbolic_icon = drive_get_icon;
    iface->has_volumes = drive_has_volumes;
    iface->get_volumes = drive_get_volumes;
    iface->is_media_removable = drive_true;
    iface->has_media = drive_true;
    iface->is_media_check_automatic = drive_true;
    iface->can_eject = drive_false;
    iface->can_poll_for_media = drive_false;
    iface->can_stop = drive_true;
    iface->can_start = drive_false;
    iface->stop = drive_stop;
    iface->stop_finish = drive_finish;
    iface->get_start_stop_type = drive_start_stop_type;
}

/* mount */
static void ctv_mount_init(CtvMount* self) {
    (void)self;
}
static void ctv_mount_class_init(CtvMountClass* klass) {
    (void)klass;
}
static void ctv_mount_class_finalize(CtvMountClass* klass) {
    (void)klass;
}
/* Only wraps the path from the control file: nothing is mounted by the kernel, and the root is an
   ordinary folder. */
static GFile* mount_get_root(GMount* m) {
    return g_file_new_for_path(CTV_MOUNT(m)->record.root);
}
static char* mount_get_name(GMount* m) {
    return g_strdup(CTV_MOUNT(m)->record.name);
}
static GIcon* mount_get_icon(GMount* m) {
    (void)m;
    return drive_icon();
}
static char* mount_get_uuid(GMount* m) {
    (void)m;
    return NULL;
}
static GVolume* mount_get_volume(GMount* m) {
    CtvMount* self = CTV_MOUNT(m);
    return self->volume ? G_VOLUME(g_object_ref(self->volume)) : NULL;
}
/* The drive is reached through the volume, as a mount keeps no pointer to it; the caller gets a
   reference of its own. */
static GDrive* mount_get_drive(GMount* m) {
    CtvMount* self = CTV_MOUNT(m);
    return self->volume && self->volume->drive ? G_DRIVE(g_object_ref(self->volume->drive)) : NULL;
}
static gboolean mount_true(GMount* m) {
    (void)m;
    return TRUE;
}
static gboolean mount_false(GMount* m) {
    (void)m;
    return FALSE;
}
static void mount_unmount(GMount* m, GMountUnmountFlags flags, GMountOperation* op, GCancellable* cancel,
                          GAsyncReadyCallback callback, gpointer data) {
    (void)flags;
    (void)op;
    CtvMount* self = CTV_MOUNT(m);
    run_operation(m, &self->record, "unmount", cancel, callback, data);
    /* Decided from the behaviour because the answer is not delivered yet. This list has to agree
       with what run_operation lets through: a busy, denied or hanging unmount leaves the mount on
       its volume. */
    int gone = strcmp(self->record.behaviour, "ok") == 0 || strcmp(self->record.behaviour, "stopdenied") == 0;
    CtvVolume* volume = self->volume;
    /* The comparison makes sure that a second unmount through an old mount object neither removes
       a newer mount nor drops the volume's reference twice. */
    if (gone && volume && volume->mount == self) {
        volume->mount = NULL;
        g_object_unref(self); /* the caller still holds its own reference */
    }
}
static gboolean mount_finish(GMount* m, GAsyncResult* result, GError** error) {
    (void)m;
    return finish_operation(result, error);
}
static void ctv_mount_iface_init(GMountIface* iface) {
    iface->get_root = mount_get_root;
    iface->get_name = mount_get_name;
    iface->get_icon = mount_get_icon;
    iface->get_symbolic_icon = mount_get_icon;
    iface->get_uuid = mount_get_uuid;
    iface->get_volume = mount_get_volume;
    iface->get_drive = mount_get_drive;
    iface->can_unmount = mount_true;
    iface->can_eject = mount_false;
    iface->unmount_with_operation = mount_unmount;
    iface->unmount_with_operation_finish = mount_finish;
}

/* volume */
static void ctv_volume_init(CtvVolume* self) {
    (void)self;
}
/* Gives back the two references the volume owns, then chains up, which GObject needs to free the
   instance itself. Drives and mounts own nothing and so have no finalize. */
static void ctv_volume_finalize(GObject* object) {
    CtvVolume* self = CTV_VOLUME(object);
    if (self->mount) g_object_unref(self->mount);
    if (self->drive) g_object_unref(self->drive);
    G_OBJECT_CLASS(ctv_volume_parent_class)->finalize(object);
}
static void ctv_volume_class_init(CtvVolumeClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = ctv_volume_finalize;
}
static void ctv_volume_class_finalize(CtvVolumeClass* klass) {
    (void)klass;
}
static char* volume_get_name(GVolume* v) {
    return g_strdup(CTV_VOLUME(v)->record.name);
}
static GIcon* volume_get_icon(GVolume* v) {
    (void)v;
    return drive_icon();
}
static char* volume_get_uuid(GVolume* v) {
    (void)v;
    return NULL;
}
static GDrive* volume_get_drive(GVolume* v) {
    CtvVolume* self = CTV_VOLUME(v);
    return self->drive ? G_DRIVE(g_object_ref(self->drive)) : NULL;
}
static GMount* volume_get_mount(GVolume* v) {
    CtvVolume* self = CTV_VOLUME(v);
    return self->mount ? G_MOUNT(g_object_ref(self->mount)) : NULL;
}
static gboolean volume_true(GVolume* v) {
    (void)v;
    return TRUE;
}
static gboolean volume_false(GVolume* v) {
    (void)v;
    return FALSE;
}
/* Returns the mount with its first reference, which the caller stores in volume->mount. The record
   is a copy, so the mount can still tell its name and root after it has left the volume. */
static CtvMount* new_mount(CtvVolume* volume) {
    CtvMount* mount = g_object_new(ctv_mount_get_type(), NULL);
    mount->record = volume->record;
    mount->volume = volume;
    return mount;
}
static void volume_mount(GVolume* v, GMountMountFlags flags, GMountOperation* op, GCancellable* cancel,
                         GAsyncReadyCallback callback, gpointer data) {
    (void)flags;
    (void)op;
    CtvVolume* self = CTV_VOLUME(v);
    /* A busy volume is not refused here, as it fails only when unmounted. A mount that exists
       already is kept, so mounting twice neither leaks nor replaces it. */
    int refused =
        strcmp(self->record.behaviour, "denied") == 0 || strcmp(self->record.behaviour, "hang") == 0;
    /* The mount shows on the volume once the call has answered yes, as with a real service. */
    if (!refused && !self->mount) self->mount = new_mount(self);
    run_operation(v, &self->record, "mount", cancel, callback, data);
}
static gboolean volume_mount_finish(GVolume* v, GAsyncResult* result, GError** error) {
    (void)v;
    return finish_operation(result, error);
}
/* Knows the device node only; any other kind gives NULL, in line with the single kind that
   volume_enumerate_identifiers lists. */
static char* volume_get_identifier(GVolume* v, const char* kind) {
    return strcmp(kind, G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE) == 0 ? g_strdup(CTV_VOLUME(v)->record.device)
                                                                   : NULL;
}
static char** volume_enumerate_identifiers(GVolume* v) {
    (void)v;
    /* Two zeroed slots for one kind: the second stays NULL and ends the array. */
    char** kinds = g_new0(char*, 2);
    kinds[0] = g_strdup(G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE);
    return kinds;
}
static void ctv_volume_iface_init(GVolumeIface* iface) {
    iface->get_name = volume_get_name;
    iface->get_icon = volume_get_icon;
    iface->get_symbolic_icon = volume_get_icon;
    iface->get_uuid = volume_get_uuid;
    iface->get_drive = volume_get_drive;
    iface->get_mount = volume_get_mount;
    iface->can_mount = volume_true;
    iface->can_eject = volume_false;
    iface->should_automount = volume_false;
    iface->mount_fn = volume_mount;
    iface->mount_finish = volume_mount_finish;
    iface->get_identifier = volume_get_identifier;
    iface->enumerate_identifiers = volume_enumerate_identifiers;
}

/* monitor */
static GList* copy_objects(GList* list) {
    /* Copies the list and takes a reference to each object, as the caller will release both. The
       cast goes by way of a plain function pointer because GCopyFunc has a second parameter that
       g_object_ref lacks. */
    return g_list_copy_deep(list, (GCopyFunc)(void (*)(void))g_object_ref, NULL);
}
static GList* monitor_get_drives(GVolumeMonitor* m) {
    return copy_objects(((CtvMonitor*)m)->drives);
}
static GList* monitor_get_volumes(GVolumeMonitor* m) {
    return copy_objects(((CtvMonitor*)m)->volumes);
}
/* Collected anew on each call, so a mount or unmount made through this monitor's objects shows in
   the next answer without a list to keep in step. */
static GList* monitor_get_mounts(GVolumeMonitor* m) {
    GList* mounts = NULL;
    for (GList* item = ((CtvMonitor*)m)->volumes; item; item = item->next) {
        CtvVolume* volume = CTV_VOLUME(item->data);
        if (volume->mount) mounts = g_list_append(mounts, g_object_ref(volume->mount));
    }
    return mounts;
}
/* Volumes and mounts here report no UUID, so a search for one finds nothing. */
static GVolume* monitor_volume_for_uuid(GVolumeMonitor* m, const char* uuid) {
    (void)m;
    (void)uuid;
    return NULL;
}
static GMount* monitor_mount_for_uuid(GVolumeMonitor* m, const char* uuid) {
    (void)m;
    (void)uuid;
    return NULL;
}
static gboolean monitor_is_supported(void) {
    return TRUE;
}
/* Adds the records' volumes that the monitor does not have yet; true when it added one. With
 * announce, each one added is announced as a volume monitor announces a volume plugged in. */
static gboolean add_new_volumes(CtvMonitor* self, gboolean announce) {
    gboolean added = FALSE;
    GArray* records = read_records();
    for (guint i = 0; i < records->len; ++i) {
        Record* r = &g_array_index(records, Record, i);
        gboolean known = FALSE;
        /* The device node is the identity. Of two lines with the same device the first wins, since
           its volume is in the list by the time the second is looked at. A known volume is left
           alone, so later edits to its line, or its removal, do not change the object. */
        for (GList* item = self->volumes; item; item = item->next)
            known |= strcmp(CTV_VOLUME(item->data)->record.device, r->device) == 0;
        if (known) continue;
        CtvDrive* drive = g_object_new(ctv_drive_get_type(), NULL);
        CtvVolume* volume = g_object_new(ctv_volume_get_type(), NULL);
        drive->record = *r;
        volume->record = *r;
        /* The volume takes over the drive's first reference, which is why the monitor's list of
           drives takes another one below. The volume's own first reference goes to the list of
           volumes. */
        volume->drive = drive;
        drive->volume = volume;
        if (r->mounted) volume->mount = new_mount(volume);
        self->volumes = g_list_append(self->volumes, volume);
        self->drives = g_list_append(self->drives, g_object_ref(drive));
        /* Sent after both lists are updated, so a handler that asks the monitor for its volumes or
           drives finds the new one. */
        if (announce) g_signal_emit_by_name(self, "volume-added", volume);
        added = TRUE;
    }
    g_array_unref(records);
    return added;
}
/* G_SOURCE_CONTINUE keeps the timer going; any volume the test has added by now is announced from
   here. */
static gboolean on_watch(gpointer self) {
    add_new_volumes((CtvMonitor*)self, TRUE);
    return G_SOURCE_CONTINUE;
}
/* The first look is silent, as nobody can have connected to the signal while the object is still
   being made. */
static void ctv_monitor_init(CtvMonitor* self) {
    add_new_volumes(self, FALSE);
    self->watch = g_timeout_source_new(50);
    g_source_set_callback(self->watch, on_watch, self, NULL);
    /* The timer runs in the main context of the thread that makes the monitor, so later volumes
       appear only while that context is being run. */
    g_source_attach(self->watch, g_main_context_get_thread_default());
}
static void ctv_monitor_finalize(GObject* object) {
    CtvMonitor* self = (CtvMonitor*)object;
    /* The timer holds the monitor's bare pointer without a reference, so it has to be gone before
       the object is. Destroying takes it out of its context, and the unref drops the reference
       kept since it was made. */
    g_source_destroy(self->watch);
    g_source_unref(self->watch);
    g_list_free_full(self->drives, g_object_unref);
    g_list_free_full(self->volumes, g_object_unref);
    G_OBJECT_CLASS(ctv_monitor_parent_class)->finalize(object);
}
static void ctv_monitor_class_init(CtvMonitorClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = ctv_monitor_finalize;
    GVolumeMonitorClass* monitor = G_VOLUME_MONITOR_CLASS(klass);
    monitor->is_supported = monitor_is_supported;
    monitor->get_connected_drives = monitor_get_drives;
    monitor->get_volumes = monitor_get_volumes;
    monitor->get_mounts = monitor_get_mounts;
    monitor->get_volume_for_uuid = monitor_volume_for_uuid;
    monitor->get_mount_for_uuid = monitor_mount_for_uuid;
}
static void ctv_monitor_class_finalize(CtvMonitorClass* klass) {
    (void)klass;
}

/* GIO calls this when it loads the module. The types have to be registered first, because the
   extension point is given the monitor's type, and making a monitor at once makes drives, volumes
   and perhaps mounts. */
G_MODULE_EXPORT void g_io_module_load(GIOModule* module) {
    GTypeModule* types = G_TYPE_MODULE(module);
    ctv_drive_register_type(types);
    ctv_volume_register_type(types);
    ctv_mount_register_type(types);
    ctv_monitor_register_type(types);
    g_io_extension_point_implement(G_VOLUME_MONITOR_EXTENSION_POINT_NAME, ctv_monitor_get_type(),
                                   "corvane-test", 0);
}

/* Nothing to undo: load allocates nothing of its own, but GIO expects a module to export this
   function. */
G_MODULE_EXPORT void g_io_module_unload(GIOModule* module) {
    (void)module;
}
