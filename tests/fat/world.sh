# Builds the worlds of the FAT suite on the host (sourced by fat-suite.sh). A world is a folder
# with home/ (HOME for corvane-cli: an iTunes library, dropboxes, photos, favorites) and the
# mount point stick/ that the guest mounts the stick image on; ExtraStick_0 names it.

# Short songs: tones as MP3 when ffmpeg is there, else stand-in bytes.
world_song() {  # file seconds frequency
    mkdir -p "${1%/*}"
    if command -v ffmpeg >/dev/null 2>&1; then
        ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=$3:duration=$2" -ac 1 -b:a 64k -f mp3 "$1"
    else
        head -c $((2000 * $2)) /dev/urandom >"$1"
    fi
}

world_picture() {  # file
    mkdir -p "${1%/*}"
    if command -v ffmpeg >/dev/null 2>&1; then
        ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=160x120:rate=1" -frames:v 1 -f image2 -c:v mjpeg "$1"
    else
        printf '\xff\xd8\xff\xe0world\xff\xd9' >"$1"
    fi
}

world_le() {  # value bytes: little-endian
    local v=$1 n=$2 i out=""
    for ((i = 0; i < n; i++)); do out+=$(printf '\\x%02x' $(((v >> (8 * i)) & 255))); done
    printf "$out"
}

# A PARAM.SFO of string values: file, then key value pairs.
world_param_sfo() {
    local file=$1; shift
    local keys=() values=() i koff=0 doff=0 count keysize=0
    while [ $# -ge 2 ]; do keys+=("$1"); values+=("$2"); shift 2; done
    count=${#keys[@]}
    for ((i = 0; i < count; i++)); do keysize=$((keysize + ${#keys[$i]} + 1)); done
    local keystart=$((20 + 16 * count))
    local datastart=$(((keystart + keysize + 3) / 4 * 4))
    {
        printf '\x00PSF\x01\x01\x00\x00'; world_le $keystart 4; world_le $datastart 4; world_le $count 4
        for ((i = 0; i < count; i++)); do
            local len=$(($(printf '%s' "${values[$i]}" | wc -c) + 1))
            local room=$(((len + 3) / 4 * 4))
            world_le $koff 2; printf '\x04\x02'; world_le $len 4; world_le $room 4; world_le $doff 4
            koff=$((koff + ${#keys[$i]} + 1)); doff=$((doff + room))
        done
        for ((i = 0; i < count; i++)); do printf '%s\x00' "${keys[$i]}"; done
        head -c $((datastart - keystart - keysize)) /dev/zero
        for ((i = 0; i < count; i++)); do
            local len=$(($(printf '%s' "${values[$i]}" | wc -c) + 1))
            printf '%s' "${values[$i]}"; head -c $((((len + 3) / 4 * 4) - len + 1)) /dev/zero
        done
    } >"$file"
}

# corvane-cli on the host, inside world $W (for settings only: syncs run in the guest).
world_cli() {
    HOME="$W/home" XDG_CONFIG_HOME="$W/home/.config" XDG_DATA_HOME="$W/home/.local/share" \
        "$CLI" "$@" </dev/null
}

# An empty world: home, dropbox folders, the stick's mount point named as ExtraStick_0.
world_new() {  # folder
    W=$1
    mkdir -p "$W/home/Documents/Corvane/Dropboxes/"{Music,Photos,Movies} "$W/stick"
    world_cli config set ExtraStick_0 "$W/stick" Corvane >/dev/null
}

world_track() {  # id name artist album file
    local loc
    loc="file://localhost$(printf '%s' "$5" | sed 's/%/%25/g; s/ /%20/g; s/é/%C3%A9/g')"
    printf '\t\t<key>%s</key>\n\t\t<dict>\n' "$1"
    printf '\t\t\t<key>Track ID</key><integer>%s</integer>\n' "$1"
    printf '\t\t\t<key>Name</key><string>%s</string>\n' "$2"
    printf '\t\t\t<key>Artist</key><string>%s</string>\n' "$3"
    [ -n "$4" ] && printf '\t\t\t<key>Album</key><string>%s</string>\n' "$4"
    printf '\t\t\t<key>Kind</key><string>MPEG audio file</string>\n'
    printf '\t\t\t<key>Size</key><integer>%s</integer>\n' "$(stat -c %s "$5")"
    printf '\t\t\t<key>Location</key><string>%s</string>\n\t\t</dict>\n' "$loc"
}

world_playlist() {  # name id...
    printf '\t\t<dict>\n\t\t\t<key>Name</key><string>%s</string>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n' "$1"
    shift
    local id
    for id in "$@"; do printf '\t\t\t\t<dict><key>Track ID</key><integer>%s</integer></dict>\n' "$id"; done
    printf '\t\t\t</array>\n\t\t</dict>\n'
}

# A realistic small world: an iTunes library of five songs in two chosen playlists, a music and
# a photo dropbox, a photo folder, favorites, a short movie (with ffmpeg) and a game save on the
# stick image (written by the guest: see fat-suite.sh).
world_realistic() {  # folder
    world_new "$1"
    local songs="$W/home/Music/iTunes/Songs"
    world_song "$songs/Morning Light.mp3" 2 440
    world_song "$songs/Café Nights.mp3" 2 523
    world_song "$songs/Road: Trip?.mp3" 3 659
    world_song "$songs/Slow Song.mp3" 2 392
    world_song "$songs/Encore.mp3" 1 880
    world_song "$W/home/Documents/Corvane/Dropboxes/Music/Voice memo.mp3" 1 330
    world_picture "$W/home/Documents/Corvane/Dropboxes/Photos/Whiteboard.jpg"
    world_picture "$W/home/Documents/Corvane/Dropboxes/Photos/Party/Cake.jpg"
    {
        cat <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Tracks</key>
	<dict>
XML
        world_track 101 "Morning Light" "The Demo Band" "First Album" "$songs/Morning Light.mp3"
        world_track 102 "Café Nights" "The Demo Band" "First Album" "$songs/Café Nights.mp3"
        world_track 103 "Road: Trip?" "Solo Artist" "" "$songs/Road: Trip?.mp3"
        world_track 104 "Slow Song" "Quiet People" "Late" "$songs/Slow Song.mp3"
        world_track 105 "Encore" "Quiet People" "Late" "$songs/Encore.mp3"
        printf '\t</dict>\n\t<key>Playlists</key>\n\t<array>\n'
        printf '\t\t<dict>\n\t\t\t<key>Name</key><string>Library</string>\n\t\t\t<key>Master</key><true/>\n'
        printf '\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n'
        for id in 101 102 103 104 105; do printf '\t\t\t\t<dict><key>Track ID</key><integer>%s</integer></dict>\n' $id; done
        printf '\t\t\t</array>\n\t\t</dict>\n'
        world_playlist Favourites 102 101 104
        world_playlist "Road Songs" 103 105
        printf '\t</array>\n</dict>\n</plist>\n'
    } >"$W/home/Music/iTunes/iTunes Music Library.xml"
    world_cli playlists choose Favourites "Road Songs" >/dev/null
    local n
    for n in 1 2 3; do world_picture "$W/home/Pictures/Holiday/Beach $n.jpg"; done
    world_cli photos add "$W/home/Pictures/Holiday" >/dev/null
    mkdir -p "$W/home/Favorites/Reading"
    printf '[InternetShortcut]\r\nURL=https://example.org/\r\n' >"$W/home/Favorites/Example.url"
    printf '[InternetShortcut]\r\nURL=https://en.wikipedia.org/\r\n' >"$W/home/Favorites/Reading/Wikipedia.url"
    world_cli bookmarks choose Example.url Reading >/dev/null 2>&1 ||
        world_cli bookmarks choose Example Reading >/dev/null 2>&1 || true
    if command -v ffmpeg >/dev/null 2>&1; then
        ffmpeg -loglevel error -y -f lavfi -i "testsrc=duration=2:size=320x240:rate=15" \
            -f lavfi -i "sine=frequency=600:duration=2" -shortest "$W/clip.mp4"
        world_cli movies add "$W/clip.mp4" >/dev/null 2>&1
        world_cli movies choose $(world_cli movies | grep -o 'M4V[0-9]*' | head -n 1) >/dev/null 2>&1 || true
    fi
    # The game save, placed on the stick by the guest once it is mounted.
    mkdir -p "$W/save/DEMO00001"
    world_param_sfo "$W/save/DEMO00001/PARAM.SFO" TITLE "Demo Racer" SAVEDATA_TITLE "Championship" \
        SAVEDATA_DETAIL "Round 3 of 8" SAVEDATA_DIRECTORY "DEMO00001"
    head -c 4096 /dev/urandom >"$W/save/DEMO00001/DATA.BIN"
}
