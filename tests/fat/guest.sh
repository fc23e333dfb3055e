# Helpers for the FAT suite's commands in the guest (sourced there; CLI names corvane-cli).

# The options a desktop mounts a USB stick's vfat volume with.
FAT_OPTS=uid=1000,gid=1000,shortname=mixed,utf8=1,showexec,flush,errors=remount-ro

fat_mount() {  # serial folder [more options]
    local dev
    dev=$(stick_dev "$1") || return 1
    mount -t vfat -o "$FAT_OPTS${3:+,$3}" "$dev" "$2"
}

# Unmounts and checks the file system without repairing it; prints what fsck found.
fat_umount_check() {  # serial folder
    local dev
    dev=$(stick_dev "$1") || return 1
    umount "$2" || return 1
    fsck.vfat -n "$dev"
}

# Checks a stick that was pulled while mounted, without repairing it. The kernel leaves two
# marks on every such FAT, whatever was written: the dirty bit (kept in the boot sector, so the
# sector then differs from its backup at offset 65) and a stale free-cluster summary. Both are
# set right by the next check without losing anything. Prints whatever else fsck found (lost
# clusters, cross-links, wrong sizes, bad entries) and fails when there is any.
fsck_damage() {  # serial
    local dev out rest
    dev=$(stick_dev "$1") || return 1
    out=$(fsck.vfat -n "$dev" 2>&1)
    rest=$(grep -vE '^(fsck\.fat [0-9.]+ .*|Dirty bit is set\. .*| *Automatically removing dirty bit\.|Free cluster summary wrong \([0-9]+ vs\. really [0-9]+\)| *Auto-correcting\.|There are differences between boot sector and its backup\.|This is mostly harmless\. Differences: \(offset:original/backup\)| *65:01/00| *Not automatically fixing this\.|Leaving filesystem unchanged\.|/dev/[a-z0-9]+: [0-9]+ files, [0-9]+/[0-9]+ clusters|)$' <<<"$out")
    [ -z "$rest" ] && return 0
    printf '%s\n' "$out"
    return 1
}

# Unmounts a stick that was pulled once and checks it as fsck_damage does.
fat_umount_damage() {  # serial folder
    umount "$2" || return 1
    fsck_damage "$1"
}

cli_in() {  # world arguments...: corvane-cli with HOME in world W
    local w=$1
    shift
    env HOME="$w/home" XDG_CONFIG_HOME="$w/home/.config" XDG_DATA_HOME="$w/home/.local/share" \
        "$CLI" "$@" </dev/null
}

# Starts "corvane-cli --yes sync" in world W in the background (it leaves W/NAME.out and, when
# it ends, W/NAME.rc) and returns once COUNT files have their final names in W/stick/FOLDER.
sync_until() {  # world name folder count
    local w=$1 name=$2 folder=$3 count=$4 i n
    rm -f "$w/$name.rc"
    (cli_in "$w" --yes sync >"$w/$name.out" 2>&1; echo $? >"$w/$name.rc") &
    for ((i = 0; i < 6000; i++)); do
        n=$(find "$w/stick/$folder" -maxdepth 1 -type f ! -name '.*' 2>/dev/null | wc -l)
        [ "$n" -ge "$count" ] && return 0
        [ -e "$w/$name.rc" ] && { echo "the sync ended before $count files were in place"; return 1; }
        sleep 0.05
    done
    echo "$count files were not in place after 300 s"
    return 1
}

wait_rc() {  # world name: waits up to 300 s for the background sync NAME to end
    local i
    for ((i = 0; i < 3000; i++)); do
        [ -e "$1/$2.rc" ] && return 0
        sleep 0.1
    done
    echo "the sync $2 did not end"
    return 1
}

# One corvane-cli command in world W with every change to the stick recorded by inotify:
# leaves W/NAME.out (what it printed), W/NAME.rc and W/NAME.events (one "EVENTS path" a line,
# paths relative to the stick).
watched() {  # world name [VAR=value...] -- arguments
    local w=$1 name=$2 vars=() i pid
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    rm -f "$w/$name.events"
    inotifywait -m -r -e create,modify,attrib,moved_to,moved_from,delete --format '%e %w%f' \
        -o "$w/$name.raw" "$w/stick" 2>"$w/$name.inotify" &
    pid=$!
    for ((i = 0; i < 600; i++)); do
        grep -q 'Watches established' "$w/$name.inotify" && break
        sleep 0.1
    done
    env HOME="$w/home" XDG_CONFIG_HOME="$w/home/.config" XDG_DATA_HOME="$w/home/.local/share" \
        "${vars[@]}" "$CLI" "$@" >"$w/$name.out" 2>&1 </dev/null
    echo $? >"$w/$name.rc"
    # A last event on the watched folder itself marks the end of the record.
    touch "$w/stick/.end-$name"
    for ((i = 0; i < 600; i++)); do
        grep -q "/.end-$name\$" "$w/$name.raw" 2>/dev/null && break
        sleep 0.1
    done
    kill "$pid"
    wait "$pid" 2>/dev/null
    rm -f "$w/stick/.end-$name"
    grep -v "/.end-$name\$" "$w/$name.raw" | sed "s|$w/stick/||" >"$w/$name.events"
    rm -f "$w/$name.raw"
}
