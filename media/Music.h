// The music module: the songs of the ticked iTunes playlists and the music dropbox, mirrored
// into PSP/MUSIC on the stick, grouped and numbered as the user chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/LinkList.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"

// One song of a playlist. Its path on the stick is built from its tags on first request and then
// kept, so a change of the settings during a sync does not move a track already placed.
class cTrack : public iContainer {
public:
    cTrack() = default;
    ~cTrack() override = default;

    // Never null: the empty text when no location was set.
    const char16_t* GetSource() override;
    // {stick}/PSP/MUSIC/{folder}/{number}{artist - }{title}{extension}, by OrganizeMusic and
    // SortMusic.
    const char16_t* GetDestination() override;

    // The file behind an iTunes Location, a file URL: "file://localhost/PATH" and
    // "file:///PATH" give "/PATH", percent escapes are undone and the bytes read as UTF-8.
    void SetLocation(std::string_view location);

    // A tag that was never set is absent (null text) and the destination uses a fallback word
    // for it; an empty tag counts as absent too, so no folder or file name comes out empty.
    void SetTitle(std::u16string_view text) { m_title.Set(text); }
    void SetAlbum(std::u16string_view text) { m_album.Set(text); }
    void SetArtist(std::u16string_view text) { m_artist.Set(text); }
    void SetPlaylist(std::u16string_view text) { m_playlist.Set(text); }
    void SetExtension(std::u16string_view text) { m_extension.Set(text); }
    void SetTrackNumber(int32_t number) { m_trackNumber = number; }
    void SetPosition(int32_t position) { m_position = position; }

    const core::cString& Title() const { return m_title; }
    const core::cString& Album() const { return m_album; }
    const core::cString& Artist() const { return m_artist; }
    const core::cString& Playlist() const { return m_playlist; }
    const core::cString& Extension() const { return m_extension; }
    int32_t TrackNumber() const { return m_trackNumber; }
    int32_t Position() const { return m_position; }

private:
    int32_t m_trackNumber = 0;
    int32_t m_position = 0;  // place in the playlist it was taken for, from 1
    core::cString m_title;
    core::cString m_album;
    core::cString m_artist;
    core::cString m_playlist;
    core::cString m_extension;  // ".mp3", ".mp4" or ".wav"
};

// A playlist as the Music page lists it.
class cPlaylist : public core::iLinkable {
public:
    enum eKind : uint32_t { kOrdinary = 0, kSmart = 1, kLibrary = 2, kPodcasts = 3 };

    // The name comes as UTF-8 (null for none); bytes that are not UTF-8 become U+FFFD.
    cPlaylist(const char* utf8Name, uint32_t kind, uint32_t count);
    ~cPlaylist() override = default;

    uint32_t Kind() const { return m_kind; }
    // Entries in the library's playlist, counted before any track is rejected.
    uint32_t Count() const { return m_count; }
    const core::cString& Name() const { return m_name; }

private:
    uint32_t m_kind;
    uint32_t m_count;
    core::cString m_name;
};

class cSyncMusic : public iSyncModule {
public:
    void Load() override;
    unsigned GetStatusTextId() override;
};

// The ticked playlists: section Music, Playlist_0, Playlist_1, ... up to the first missing or
// empty one. Appends one cString per name to list and returns how many were read.
unsigned LoadChosenPlaylists(core::cLinkList& list);
// Replaces the whole section with the list's non-empty cString entries, numbered from 0.
void SaveChosenPlaylists(core::cLinkList& list);

// text with every character that a file name on the stick should not hold replaced: a double
// quote by an apostrophe, anything else outside IsStickNameChar by an underscore. Stops at the
// text's end or its first zero character. A surrogate pair is one character: kept when it is a
// letter or digit, else one underscore; a lone surrogate becomes an underscore.
std::u16string MakeStickName(std::u16string_view text);
// The same into buffer, which is grown to the text's length when it is smaller.
const char16_t* MakeStickName(const char16_t* text, core::cTextBuffer& buffer);

// True for a letter, a combining mark or a digit of any script (Unicode's general categories L,
// M and N, whatever the process locale) and for each of " !#$%&'()+,-.;=@[]^_`{}~".
// A surrogate code unit alone is not a character and answers false.
bool IsStickNameChar(char16_t character);
// The same test for a whole code point, planes beyond the BMP included.
bool IsStickNameCodePoint(char32_t codePoint);
