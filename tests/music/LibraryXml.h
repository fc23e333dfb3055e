// Small iTunes libraries written by hand for the music tests: a track is a dict of fields, a
// playlist a name and the ids of its entries.
#pragma once

#include <initializer_list>
#include <string>

namespace musictest {

inline std::string Str(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

inline std::string Int(const std::string& key, long long value) {
    return "<key>" + key + "</key><integer>" + std::to_string(value) + "</integer>";
}

// One entry of the Tracks dict; fields are written as given, after the Track ID.
inline std::string Track(int id, const std::string& fields) {
    return "<key>" + std::to_string(id) + "</key>\n<dict>" + Int("Track ID", id) + fields + "</dict>\n";
}

// A track as iTunes writes its keys: Name, Artist, Album, Kind, Size, Track Number, Location.
inline std::string Song(int id, const std::string& title, const std::string& file, int number = 1) {
    return Track(id, Str("Name", title) + Str("Artist", "Band") + Str("Album", "Album B") +
                         Str("Kind", "MPEG audio file") + Int("Size", 1000 + id) +
                         Int("Track Number", number) + Str("Location", "file://localhost/music/" + file));
}

inline std::string Items(std::initializer_list<int> ids) {
    std::string out = "<key>Playlist Items</key><array>";
    for (int id : ids) out += "<dict>" + Int("Track ID", id) + "</dict>";
    return out + "</array>";
}

inline std::string Playlist(const std::string& name, std::initializer_list<int> ids,
                            const std::string& extra = "") {
    return "<dict>" + Str("Name", name) + extra + Items(ids) + "</dict>\n";
}

inline std::string Library(const std::string& tracks, const std::string& playlists) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           Int("Major Version", 1) + Str("Music Folder", "file://localhost/music/") +
           "\n<key>Tracks</key>\n<dict>\n" + tracks + "</dict>\n<key>Playlists</key>\n<array>\n" + playlists +
           "</array>\n</dict>\n</plist>\n";
}

}  // namespace musictest
