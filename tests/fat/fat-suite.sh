#!/usr/bin/env bash
# End-to-end tests of corvane-cli syncing onto FAT32 stick images, mounted by the real vfat
# driver of a guest kernel (tests/vm/vm.sh) with a desktop's mount options. One boot for the
# whole suite; each case has its own world (tests/fat/world.sh) and its own stick image.
#   tests/fat/fat-suite.sh CORVANE-CLI CACHE-FOLDER [CASE...]
# Exits 77 (skipped) with one line when the guest cannot run here, 1 when a check failed.
#
# A check is "must" (it holds today and fails the suite when it breaks) or "known" (a fault
# still open: it prints what it saw and does not fail the suite; once it holds it says so, and
# should become a "must").
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CLI=$(readlink -f "${1:?usage: fat-suite.sh CORVANE-CLI CACHE-FOLDER [CASE...]}")
cache=${2:?usage: fat-suite.sh CORVANE-CLI CACHE-FOLDER [CASE...]}
shift 2
# shellcheck source=../vm/vm.sh
. "$here/tests/vm/vm.sh"
# shellcheck source=world.sh
. "$here/tests/fat/world.sh"

for tool in mkfs.vfat fsck.vfat mkfs.exfat inotifywait; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages dosfstools, exfatprogs, inotify-tools)"
        exit 77
    fi
done
[ -x "$CLI" ] || { echo "no corvane-cli at $CLI" >&2; exit 1; }
vm_prepare "$cache"
status=$?
[ "$status" = 0 ] || exit "$status"

# The work folder's path goes on the guest kernel's command line: keep it plain.
base=${TMPDIR:-/tmp}
case $base in *[!A-Za-z0-9/._-]*) base=/tmp ;; esac
work=$(mktemp -d "$base/corvane-fat-XXXXXX")
trap 'vm_kill; rm -rf "$work"' EXIT
started=$SECONDS
vm_start "$work" || exit 1
echo "guest up in $((SECONDS - started)) s"

passed=0 failed=0 known=0 fixed=0
check() {  # must|known name condition-status detail
    local kind=$1 name=$2 ok=$3 detail=${4:-}
    if [ "$ok" = 0 ]; then
        if [ "$kind" = known ]; then
            echo "FIXED  $name: holds now, make it a must check"
            fixed=$((fixed + 1))
        else
            echo "ok     $name"
            passed=$((passed + 1))
        fi
    elif [ "$kind" = known ]; then
        echo "KNOWN  $name"
        [ -n "$detail" ] && printf '%s\n' "$detail" | sed 's/^/         /'
        known=$((known + 1))
    else
        echo "FAIL   $name"
        [ -n "$detail" ] && printf '%s\n' "$detail" | sed 's/^/         /'
        failed=$((failed + 1))
    fi
}

# In the guest, with the guest helpers loaded.
guest() { vm_run "CLI='$CLI'; . '$here/tests/fat/guest.sh'; $1"; }

stick_serial=0
# A fresh 64 MB FAT32 image for world $W, plugged in and mounted on $W/stick.
stick_new() {  # [mkfs options]
    stick_serial=$((stick_serial + 1))
    SERIAL="stick$stick_serial"
    truncate -s 64M "$W/stick.img"
    mkfs.vfat -F 32 -n PSP "$@" "$W/stick.img" >/dev/null
    vm_plug "$SERIAL" "$W/stick.img"
    local out
    out=$(guest "fat_mount $SERIAL '$W/stick' && touch '$W/stick/MEMSTICK.IND' && mkdir -p '$W/stick/PSP/GAME'" 2>&1)
    check must "${W##*/}: the stick image mounts as vfat" $? "$out"
}

# Runs "corvane-cli --yes sync" in the guest as watched NAME; sets RC, OUT, EVENTS (events
# other than those below), AUTORUN (those on autorun.inf and its temporary files) and BROWSER
# (those in the browser folder, where bookmarks.html lives).
sync_watched() {  # name [VAR=value...]
    local name=$1
    shift
    guest "watched '$W' $name $* -- --yes sync" >/dev/null
    RC=$(cat "$W/$name.rc")
    OUT=$(cat "$W/$name.out")
    EVENTS=$(grep -iv 'autorun' "$W/$name.events" | grep -v ' PSP/SYSTEM/BROWSER/')
    AUTORUN=$(grep -i 'autorun' "$W/$name.events")
    BROWSER=$(grep ' PSP/SYSTEM/BROWSER/' "$W/$name.events")
}

# Each file written (created or replaced) in the last watched sync, once.
written() { grep -E '^(CLOSE_WRITE|MOVED_TO|CREATE)[A-Z_,]* ' <<<"$EVENTS" | cut -d' ' -f2- | sort -u; }

synced_ok() {  # name: checks the last sync ended "Sync Successful" with exit 0
    [ "$RC" = 0 ] && grep -qx 'Sync Successful' <<<"$OUT"
}

stick_files() { guest "cd '$W/stick' && find . -type f ! -name '.end-*' | sed 's|^\./||' | LC_ALL=C sort"; }

fsck_check() {  # kind name: unmounts, fsck -n must find nothing to repair
    local out
    out=$(guest "fat_umount_check $SERIAL '$W/stick'" 2>&1)
    check "$1" "$2" $? "$out"
}

# ---------------------------------------------------------------------------------------------
# A realistic world syncs; a second sync, and syncs under other time zones, write nothing.
case_realistic() {
    world_realistic "$work/realistic"
    stick_new
    guest "mkdir -p '$W/stick/PSP/SAVEDATA' && cp -r '$W/save/DEMO00001' '$W/stick/PSP/SAVEDATA/'"
    sync_watched first
    synced_ok
    check must "realistic: first sync succeeds" $? "exit $RC; output:
$OUT"
    local files missing="" f
    files=$(stick_files)
    for f in "PSP/MUSIC/The Demo Band/Café Nights.mp3" "PSP/MUSIC/The Demo Band/Morning Light.mp3" \
        "PSP/MUSIC/Solo Artist/Road_ Trip_.mp3" "PSP/MUSIC/Quiet People/Slow Song.mp3" \
        "PSP/MUSIC/Quiet People/Encore.mp3" "PSP/MUSIC/Dropbox/Voice memo.mp3" \
        "PSP/PHOTO/Holiday/Beach 1.jpg" "PSP/PHOTO/Holiday/Beach 3.jpg" \
        "PSP/PHOTO/Dropbox/Whiteboard.jpg" "PSP/PHOTO/Party/Cake.jpg" \
        "PSP/SYSTEM/BROWSER/bookmarks.html" "PSP/SAVEDATA/DEMO00001/PARAM.SFO"; do
        grep -qxF "$f" <<<"$files" || missing+="$f"$'\n'
    done
    if command -v ffmpeg >/dev/null 2>&1; then
        grep -qx 'MP_ROOT/100MNV01/M4V00001.MP4' <<<"$files" || missing+="MP_ROOT/100MNV01/M4V00001.MP4"$'\n'
    fi
    [ -z "$missing" ]
    check must "realistic: the stick holds the songs, photos, movie, bookmarks and save" $? \
        "missing:
${missing}the stick holds:
$files"
    guest "cmp '$W/home/Music/iTunes/Songs/Café Nights.mp3' '$W/stick/PSP/MUSIC/The Demo Band/Café Nights.mp3' &&
           cmp '$W/home/Pictures/Holiday/Beach 3.jpg' '$W/stick/PSP/PHOTO/Holiday/Beach 3.jpg'" >/dev/null 2>&1
    check must "realistic: copies are byte for byte" $?

    local name tz
    for name in second tz-new-york tz-kolkata; do
        case $name in
            second) tz=UTC ;;
            tz-new-york) tz=America/New_York ;;
            tz-kolkata) tz=Asia/Kolkata ;;
        esac
        sync_watched $name TZ=$tz
        synced_ok && [ -z "$EVENTS" ]
        check must "realistic: a sync with nothing changed (TZ=$tz) writes nothing" $? \
            "exit $RC; changes on the stick:
$EVENTS"
    done
    [ -z "$AUTORUN" ]
    check must "realistic: an unchanged sync leaves autorun.inf alone" $? "changes on the stick:
$AUTORUN"
    [ -z "$BROWSER" ]
    check must "realistic: an unchanged sync leaves bookmarks.html alone" $? "changes on the stick:
$BROWSER"
    local sets
    sets=$(world_cli backups | grep -cE '^[[:space:]]+[0-9]+'$'\t')
    [ "$sets" = 1 ]
    check must "realistic: unchanged saves take no further backup set" $? "$(world_cli backups)"

    # A change of the kernel's time offset (as at a change to or from daylight saving time),
    # either way.
    local song="$W/stick/PSP/MUSIC/Quiet People/Encore.mp3" before after offset
    before=$(guest "stat -c %Y '$song'")
    for offset in 60 -60; do
        guest "umount '$W/stick' && fat_mount $SERIAL '$W/stick' time_offset=$offset"
        after=$(guest "stat -c %Y '$song'")
        [ $((before - after)) = $((offset * 60)) ]
        check must "realistic: time_offset=$offset moves the stick's times by $offset minutes" $? \
            "before $before, after $after"
        sync_watched dst$offset
        synced_ok && [ -z "$EVENTS" ]
        check must "realistic: a time offset change of $offset minutes writes nothing" $? \
            "exit $RC; $(written | wc -l) files written:
$(written)"
        sets=$(world_cli backups | grep -cE '^[[:space:]]+[0-9]+'$'\t')
        [ "$sets" = 1 ]
        check must "realistic: a time offset change of $offset minutes takes no further backup set" $? \
            "$sets backup sets"
    done
    # The free space shown is what df calls available, in the program's own rounding.
    local shown avail expected
    shown=$(guest "cli_in '$W' status" 2>&1 | grep -oE '[0-9]+\.[0-9] (b|KB|MB|GB|TB) Available')
    avail=$(guest "df -B1 --output=avail '$W/stick' | tail -n 1")
    expected=$(awk -v x="$avail" 'BEGIN {
        u = "b"; if (x > 1024) { u = "KB"; x /= 1024 } if (x > 1024) { u = "MB"; x /= 1024 }
        if (x > 1024) { u = "GB"; x /= 1024 } printf "%.1f %s Available", x, u }')
    [ -n "$shown" ] && [ "$shown" = "$expected" ]
    check must "realistic: the free space shown matches df" $? "shown '$shown', df: $avail bytes ('$expected')"
    fsck_check must "realistic: the file system is clean after the syncs"
}

# Source times on odd seconds (FAT keeps even ones) and with fractions: a second sync copies nothing.
case_odd_seconds() {
    world_new "$work/odd"
    local box="$W/home/Documents/Corvane/Dropboxes" t
    for t in 1700000001 1700000003.9 1700000004.5 1700000007.000000001 1700000010; do
        world_song "$box/Music/At $t.mp3" 1 440
        touch -d "@$t" "$box/Music/At $t.mp3"
    done
    world_picture "$box/Photos/Odd.jpg"
    touch -d @1700000011.75 "$box/Photos/Odd.jpg"
    stick_new
    sync_watched first
    synced_ok
    check must "odd seconds: first sync succeeds" $? "exit $RC; $OUT"
    local times
    times=$(guest "stat -c '%Y %n' '$W/stick/PSP/MUSIC/Dropbox/'*")
    sync_watched second
    synced_ok && [ -z "$EVENTS" ]
    check must "odd seconds: a second sync writes nothing" $? "exit $RC; stick times:
$times
changes on the stick:
$EVENTS"
    fsck_check must "odd seconds: the file system is clean"
}

# Names FAT cannot hold: each becomes FAT-safe, the sync says so truthfully, a second sync
# finds what the first wrote.
case_names() {
    world_new "$work/names"
    local box="$W/home/Documents/Corvane/Dropboxes" n
    # source name, then the name expected on the stick
    local table=(
        "What? Why.mp3" "What_ Why.mp3"
        "Time: 10.mp3" "Time_ 10.mp3"
        "Star*.mp3" "Star_.mp3"
        'Quote".mp3' "Quote'.mp3"
        "a<b>c.mp3" "a_b_c.mp3"
        "pipe|.mp3" "pipe_.mp3"
        'back\slash.mp3' "back_slash.mp3"
        "Dot." "Dot"
        "Blank " "Blank"
    )
    for ((n = 0; n < ${#table[@]}; n += 2)); do world_song "$box/Music/${table[$n]}" 1 $((300 + n * 10)); done
    world_picture "$box/Photos/Trip: Rome/Colosseum.jpg"
    world_picture "$box/Photos/Shot: 1?.jpg"
    # An artist whose name ends in a dot.
    local songs="$W/home/Music/iTunes/Songs"
    world_song "$songs/Dotted.mp3" 1 500
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n'
        world_track 201 "Dotted" "Artist." "" "$songs/Dotted.mp3"
        printf '\t</dict>\n\t<key>Playlists</key>\n\t<array>\n'
        world_playlist "Dots" 201
        printf '\t</array>\n</dict>\n</plist>\n'
    } >"$W/home/Music/iTunes/iTunes Music Library.xml"
    world_cli playlists choose Dots >/dev/null
    stick_new
    sync_watched first
    synced_ok
    check must "names: the first sync finishes" $? "exit $RC; $OUT"
    local files missing=""
    files=$(stick_files)
    for ((n = 1; n < ${#table[@]}; n += 2)); do
        grep -qxF "PSP/MUSIC/Dropbox/${table[$n]}" <<<"$files" || missing+="PSP/MUSIC/Dropbox/${table[$n]}"$'\n'
    done
    local f
    for f in "PSP/PHOTO/Trip_ Rome/Colosseum.jpg" "PSP/PHOTO/Dropbox/Shot_ 1_.jpg" "PSP/MUSIC/Artist/Dotted.mp3"; do
        grep -qxF "$f" <<<"$files" || missing+="$f"$'\n'
    done
    [ -z "$missing" ]
    check must "names: every item reaches the stick under its FAT-safe name" $? "sync said: $(tail -n 1 <<<"$OUT") (exit $RC)
missing:
${missing}the stick holds:
$(grep -v '^MEMSTICK\|^autorun\|^\.corvane' <<<"$files")"
    sync_watched second
    synced_ok && [ -z "$EVENTS" ]
    check must "names: a second sync writes nothing" $? "exit $RC; written again:
$(written)"
    fsck_check must "names: the file system is clean"
}

# Names that differ only in letter case.
case_letter_case() {
    world_new "$work/case"
    local box="$W/home/Documents/Corvane/Dropboxes/Music"
    world_song "$box/Song.mp3" 1 440
    world_song "$box/song.mp3" 2 660
    world_song "$box/Memo.mp3" 1 550
    stick_new
    sync_watched first
    local files
    files=$(stick_files)
    synced_ok && grep -qx 'PSP/MUSIC/Dropbox/Memo.mp3' <<<"$files"
    check must "case: the first sync succeeds" $? "exit $RC; $OUT"
    # Which of the two is numbered depends on the order the folder lists them in.
    local twins
    twins=$(grep -icE '^PSP/MUSIC/Dropbox/song( \(2\))?\.mp3$' <<<"$files")
    [ "$twins" = 2 ] && grep -qE '^PSP/MUSIC/Dropbox/[Ss]ong \(2\)\.mp3$' <<<"$files" &&
        guest "cd '$W/stick/PSP/MUSIC/Dropbox' && for s in Song song; do
                   cmp -s '$box/'\$s.mp3 \$s.mp3 || cmp -s '$box/'\$s.mp3 \"\$s (2).mp3\" || exit 1; done"
    check must "case: two items differing only in case both reach the stick (\" (2)\")" $? \
        "the stick's music dropbox:
$(grep Dropbox <<<"$files")"
    # The stick's copy of an item, renamed to other letters.
    guest "cd '$W/stick/PSP/MUSIC/Dropbox' && mv Memo.mp3 memo.tmp && mv memo.tmp MEMO.MP3"
    sync_watched renamed
    files=$(stick_files)
    # Renamed, not copied again: nothing was written, only moved.
    grep -qxF 'PSP/MUSIC/Dropbox/Memo.mp3' <<<"$files" && ! grep -qE '^(CREATE|MODIFY)' <<<"$EVENTS"
    check must "case: a stick file differing from its item only in case is renamed in place" $? \
        "exit $RC; the stick's music dropbox:
$(grep Dropbox <<<"$files")
changes on the stick:
$EVENTS"
    sync_watched again
    synced_ok && [ -z "$EVENTS" ]
    check must "case: the next sync writes nothing" $? "exit $RC; changes on the stick:
$EVENTS"
    fsck_check must "case: the file system is clean"
}

# The stick pulled in the middle of a sync, at two points: the run says it was cancelled, the
# file system has no damage (no lost clusters or cross-links: only the dirty bit and free count
# the kernel leaves on any FAT pulled while mounted, which stay until a check clears them), no
# file sits under its final name unfinished, and the next sync completes to an exact mirror.
case_pull() {
    local point
    for point in ${PULL_POINTS:-2 5 8 11}; do
        world_new "$work/pull$point"
        local box="$W/home/Documents/Corvane/Dropboxes/Music" n
        for ((n = 10; n < 26; n++)); do head -c 1500000 /dev/urandom >"$box/Take $n.mp3"; done
        stick_new
        local out
        out=$(guest "sync_until '$W' pulled PSP/MUSIC/Dropbox $point" 2>&1)
        check must "pull after $point files: the sync got that far" $? "$out"
        vm_pull "$SERIAL"
        out=$(guest "wait_rc '$W' pulled && stick_gone $SERIAL && { umount '$W/stick' 2>/dev/null || umount -l '$W/stick'; }" 2>&1)
        check must "pull after $point files: corvane-cli ends and the stick is gone" $? "$out"
        RC=$(cat "$W/pulled.rc" 2>/dev/null) OUT=$(cat "$W/pulled.out" 2>/dev/null)
        [ "$RC" != 0 ] && grep -qx 'Sync Cancelled' <<<"$OUT"
        check must "pull after $point files: the run ends \"Sync Cancelled\"" $? \
            "exit $RC; the last lines: $(tail -n 3 <<<"$OUT" | tr '\n' '|')"
        vm_plug "$SERIAL" "$W/stick.img"
        out=$(guest "fsck_damage $SERIAL" 2>&1)
        # Known, and FAT's own: a file's clusters (in the table) and its entry (in its folder)
        # are different sectors, and no order of writing them is consistent in between. Each
        # file's records are written out once, under its final name; a pull inside those few
        # writes leaves the unfinished file's clusters unowned (1 pull in 28 here, each pulled
        # right after a rename showed). Nothing under a final name is damaged.
        check known "pull after $point files: fsck.vfat -n finds no damage (only the pull's dirty bit and free count)" $? "$out"
        guest "fat_mount $SERIAL '$W/stick'" >/dev/null
        out=$(guest "cd '$W/stick/PSP/MUSIC/Dropbox' && for f in *.mp3; do cmp -s \"\$f\" '$box/'\"\$f\" || echo \"\$f: \$(stat -c %s \"\$f\") bytes\"; done")
        [ -z "$out" ]
        check must "pull after $point files: every file under its final name is whole" $? \
            "$(wc -l <<<"$out") not: $(head -n 4 <<<"$out" | tr '\n' ' ')"
        sync_watched resync
        out=$(guest "diff -r '$box' '$W/stick/PSP/MUSIC/Dropbox'" 2>&1)
        synced_ok && [ -z "$out" ]
        check must "pull after $point files: the next sync completes to an exact mirror" $? \
            "exit $RC; $(tail -n 1 <<<"$OUT"); $(head -n 6 <<<"$out")"
        out=$(guest "fat_umount_damage $SERIAL '$W/stick'" 2>&1)
        check known "pull after $point files: after the next sync fsck.vfat -n finds no damage" $? "$out"
    done
}

# A folder of long names on the real vfat: the size check counts each name's directory entries
# (a name of 250 characters takes 21) and, well below a folder's 65,536, refuses nothing.
# Filling a folder to that limit takes the guest's vfat, which scans the whole folder for each
# name, tens of minutes under emulation: the limit itself is tested against the fault double
# (tests/sync, AFatFolderTakesNoMoreNamesThanItsEntriesHold).
case_long_names() {
    world_new "$work/long"
    local box="$W/home/Documents/Corvane/Dropboxes/Music" n name pad
    pad=$(printf '%*s' 250 '' | tr ' ' x)
    for ((n = 0; n < 150; n++)); do
        name="Take $((10000 + n)) $pad"
        printf 'x' >"$box/${name:0:246}.mp3"
    done
    stick_new
    sync_watched first
    local count
    count=$(guest "ls '$W/stick/PSP/MUSIC/Dropbox' | wc -l")
    synced_ok && [ "$count" = 150 ]
    check must "long names: 150 files of 250-character names (3,150 entries) sync into one folder" $? \
        "exit $RC; $count files in the folder; the last lines:
$(tail -n 4 <<<"$OUT")"
    sync_watched second
    synced_ok && [ -z "$EVENTS" ]
    check must "long names: the next sync writes nothing" $? "exit $RC; written:
$(written | head -n 5)"
    fsck_check must "long names: the file system is clean"
}

# A song in two chosen playlists goes to one place on the stick (folders by artist): it is
# copied once.
case_two_playlists() {
    world_new "$work/two"
    local songs="$W/home/Music/iTunes/Songs"
    world_song "$songs/Shared.mp3" 1 440
    world_song "$songs/Only One.mp3" 1 660
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n'
        world_track 301 "Shared" "Both Lists" "" "$songs/Shared.mp3"
        world_track 302 "Only One" "Both Lists" "" "$songs/Only One.mp3"
        printf '\t</dict>\n\t<key>Playlists</key>\n\t<array>\n'
        world_playlist "Morning" 301 302
        world_playlist "Evening" 301
        printf '\t</array>\n</dict>\n</plist>\n'
    } >"$W/home/Music/iTunes/iTunes Music Library.xml"
    world_cli playlists choose Morning Evening >/dev/null
    stick_new
    sync_watched first
    local writes
    writes=$(grep -cE '^MOVED_TO[A-Z_,]* PSP/MUSIC/Both Lists/Shared\.mp3$' <<<"$EVENTS")
    synced_ok && [ "$writes" = 1 ]
    check must "two playlists: a song in both is copied once" $? "exit $RC; written $writes times; events:
$(grep 'Both Lists' <<<"$EVENTS")"
    fsck_check must "two playlists: the file system is clean"
}

# A card formatted exFAT by a computer: the PSP cannot read it. corvane-cli status says so, and
# a sync is refused without writing anything.
case_exfat() {
    world_new "$work/exfat"
    world_song "$W/home/Documents/Corvane/Dropboxes/Music/Memo.mp3" 1 440
    stick_serial=$((stick_serial + 1))
    SERIAL="stick$stick_serial"
    truncate -s 64M "$W/stick.img"
    mkfs.exfat -n PSP "$W/stick.img" >/dev/null
    vm_plug "$SERIAL" "$W/stick.img"
    local out message="This Memory Stick uses exFAT, which the PSP cannot read: format it in the PSP"
    out=$(guest "dev=\$(stick_dev $SERIAL) && mount -t exfat -o uid=1000,gid=1000 \$dev '$W/stick' &&
                 touch '$W/stick/MEMSTICK.IND' && mkdir -p '$W/stick/PSP/GAME' && stat -f -c %T '$W/stick'" 2>&1)
    check must "exfat: the stick image mounts as exfat" $? "$out"
    out=$(guest "cli_in '$W' status" 2>&1)
    grep -qxF "$message" <<<"$out"
    check must "exfat: corvane-cli status says the PSP cannot read it" $? "$out"
    sync_watched first
    [ "$RC" = 1 ] && grep -qF "$message" <<<"$OUT" && [ -z "$EVENTS$AUTORUN" ]
    check must "exfat: the sync is refused with the message and writes nothing" $? "exit $RC; output:
$OUT
changes on the stick:
$EVENTS$AUTORUN"
    guest "umount '$W/stick'" >/dev/null 2>&1
}

# A file of 4 GiB (sparse: nothing that big is read or written) beside a small one: the big one is
# named before anything is copied and left out, the small one arrives, the run ends with errors.
case_too_large() {
    world_new "$work/large"
    local box="$W/home/Documents/Corvane/Dropboxes/Music"
    truncate -s 4G "$box/Concert.mp3"
    world_song "$box/Memo.mp3" 1 440
    stick_new
    sync_watched first
    [ "$RC" = 4 ] && grep -qx 'Sync Finished with Errors' <<<"$OUT" &&
        grep -q "Concert.mp3.*Too large for the Memory Stick's file system" <<<"$OUT"
    check must "too large: a 4 GiB file is named and the run ends with errors" $? "exit $RC; output:
$OUT"
    local files
    files=$(stick_files)
    grep -qx 'PSP/MUSIC/Dropbox/Memo.mp3' <<<"$files" && ! grep -q 'Concert' <<<"$files" &&
        ! grep -q '\.part$' <<<"$files" && ! grep -q 'Concert' <<<"$EVENTS"
    check must "too large: the small file arrives and nothing of the large one is written" $? "the stick holds:
$files
changes naming it: $(grep 'Concert' <<<"$EVENTS")"
    fsck_check must "too large: the file system is clean"
}

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(realistic odd_seconds names letter_case pull long_names two_playlists exfat too_large)
for c in "${cases[@]}"; do
    t=$SECONDS
    "case_$c"
    echo "($c: $((SECONDS - t)) s)"
done
vm_stop
echo "FAT suite: $known known faults still open, $fixed known faults now holding, $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
