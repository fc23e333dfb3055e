// The items of the music module: one song of a playlist, as the library gives it and as it goes
// onto the stick, and a playlist as the library lists it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/LinkList.h"
#include "core/String.h"
#include "media/MusicFormats.h"
#include "sync/Container.h"

namespace media {

// One song of a playlist. Its path on the stick is built from its tags on first request and then
// kept, so a change of the settings during a sync does not move a track already placed.
class cTrack : public syncing::iContainer {
public:
    cTrack() = default;
    ~cTrack() override = default;

    // Never null: the empty text when no location was set.
    const char16_t* GetSource() override;
    // {stick}/PSP/MUSIC/{folder}/{number}{artist - }{title}{extension}, by OrganizeMusic and
    // SortMusic, all three as the run given by SetRun has them.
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
    // A song the PSP cannot play as it is: converted into this format before the sync compares
    // the stick (ConvertSongs), which then points the source at the converted file.
    void SetConversion(const cConvertFormat& format) {
        m_convert = true;
        m_format = format;
    }
    bool NeedsConversion() const { return m_convert; }
    // Takes what PlanSong decided for the track's file: the extension on the stick, and the
    // conversion when one is needed. False, with nothing set, for a song that is left out.
    bool TakePlan(const cSongPlan& plan) {
        if (plan.action == eSongAction::kLeaveOut || !plan.extension) return false;
        SetExtension(plan.extension);
        if (plan.action == eSongAction::kConvert) SetConversion(plan.format);
        m_checkCodec = plan.checkCodec;
        return true;
    }
    // The file may hold a codec the PSP cannot play (cSongPlan::checkCodec).
    bool NeedsCodecCheck() const { return m_checkCodec; }
    const cConvertFormat& Conversion() const { return m_format; }
    // The conversion failed (recorded in the run): the track is not copied, and a file it left on
    // the stick by an earlier sync stays there.
    void SetConversionFailed() { m_convertFailed = true; }
    bool ConversionFailed() const { return m_convertFailed; }
    // The source the track was made with, kept once the converted file took its place.
    const core::cString& OriginalSource() const { return m_original; }
    void SetConvertedSource(std::u16string_view path) {
        if (!m_original.Text()) m_original.Set(std::u16string_view(GetSource()));
        m_source.Set(path);
    }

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
    bool m_convert = false;
    bool m_convertFailed = false;
    bool m_checkCodec = false;
    cConvertFormat m_format;
    core::cString m_original;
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

    // The source it comes from ("iTunes", "Playlist files", ...), empty when not told.
    void SetSource(std::u16string_view source) { m_source = source; }
    const std::u16string& Source() const { return m_source; }
    // Other names a stored choice may give it ("Name (Source)" in English, a plain name kept
    // from before another source had it too). Name() is the one the page shows and stores.
    void AddAlias(std::u16string_view alias) { m_aliases.emplace_back(alias); }
    bool IsCalled(std::u16string_view name) const;
    // A playlist that is listed but cannot be synced, and why.
    void SetUnsyncable(std::u16string_view reason) {
        m_syncable = false;
        m_reason = reason;
    }
    bool Syncable() const { return m_syncable; }
    const std::u16string& Reason() const { return m_reason; }

private:
    uint32_t m_kind;
    uint32_t m_count;
    core::cString m_name;
    std::u16string m_source;
    std::vector<std::u16string> m_aliases;
    bool m_syncable = true;
    std::u16string m_reason;
};

}  // namespace media
