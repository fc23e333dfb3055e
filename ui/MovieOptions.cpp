/*
 * Lets the user pick the picture size and two quality steps for movie conversion, and stores each
 * change in the settings at once, so closing has nothing left to save. Opening copies the current
 * values into three members. The handlers update a member first and then call UpdateEstimate,
 * which works from the members and not from the controls. When movies are converted at 480x272 the
 * size box is locked and its events are ignored.
 */
#include "ui/MovieOptions.h"

#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/MovieConvert.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"

namespace ui {
namespace {

constexpr int kQualityMax = 4;
// kbit/s of the convert script's settings, by quality; at 480x272 the video takes 1.7 times as
// much, for 1.7 times the pixels.
constexpr int kVideoRates[] = {160, 192, 302, 604, 748};
constexpr int kScreenVideoRates[] = {272, 326, 513, 1027, 1272};
constexpr int kAudioRates[] = {16, 32, 64, 96, 128};

// A quality outside 0 to 4 takes the middle rate: 7 gives kVideoRates[2], which is 302.
int Rate(const int (&rates)[5], int quality) {
    return rates[quality >= 0 && quality <= kQualityMax ? quality : 2];
}

}  // namespace

// Adds the two bit rates and turns them into megabytes. Qualities 2 and 2 at a smaller size give
// 302 + 64 = 366 kbit/s, or 45.75 KB/s, 164700 KB per hour and about 160.8 MB.
double cMovieOptions::EstimateMbPerHour(int videoQuality, int audioQuality, int resolution) {
    const auto& video = resolution == media::kResolution480x272 ? kScreenVideoRates : kVideoRates;
    const double kbits = Rate(video, videoQuality) + Rate(kAudioRates, audioQuality);
    return kbits / 8 * 3600 / 1024;
}

bool cMovieOptions::OnInitDialog(LParam) {
    m_resolution = media::ConversionResolution();
    if (m_resolution == media::kResolution480x272) {
        // Firmware 3.xx and later plays the screen's own size: there is nothing to choose.
        static const unsigned kScreen[] = {IDS_RESOLUTION_480X272, 0};
        FillComboFromStrings(IDC_MOVIE_RESOLUTION, kScreen);
        Combo(IDC_MOVIE_RESOLUTION).SetSelection(0);
        Combo(IDC_MOVIE_RESOLUTION).Enable(false);
    } else {
        static const unsigned kResolutions[] = {IDS_RESOLUTION_320X240, IDS_RESOLUTION_368X208, 0};
        FillComboFromStrings(IDC_MOVIE_RESOLUTION, kResolutions);
        // The row index and the resolution value are the same number here, so the order of
        // kResolutions must not change.
        Combo(IDC_MOVIE_RESOLUTION).SetSelection(m_resolution);
    }
    m_videoQuality = core::settings::kVideoQuality.Get();
    m_audioQuality = core::settings::kAudioQuality.Get();
    for (int id : {IDC_MOVIE_VIDEO_QUALITY, IDC_MOVIE_AUDIO_QUALITY}) Trackbar(id).SetRange(0, kQualityMax);
    Trackbar(IDC_MOVIE_VIDEO_QUALITY).SetPos(m_videoQuality);
    Trackbar(IDC_MOVIE_AUDIO_QUALITY).SetPos(m_audioQuality);
    UpdateEstimate();
    ShowWindow(m_window);
    return true;
}

bool cMovieOptions::OnClose() {
    EndDialog(m_window, 0);
    return false;
}

bool cMovieOptions::OnCommand(int code, int id, Window) {
    if (id == IDCANCEL) {
        EndDialog(m_window, 0);
        return true;
    }
    if (id == IDC_MOVIE_RESOLUTION && code == CBN_SELCHANGE) {
        // The locked box has a single row with index 0; storing that would overwrite the choice
        // between the two smaller sizes.
        if (m_resolution == media::kResolution480x272) return true;
        const int selection = Combo(IDC_MOVIE_RESOLUTION).GetSelection();
        core::settings::kVideoResolution.Set(selection);
        m_resolution = media::ConversionResolution();
        UpdateEstimate();
        return true;
    }
    return false;
}

LResult cMovieOptions::OnNotify(int id, const cNotify* notify) {
    // The slider sends this when the mouse lets go of it, so a drag stores its final position once
    // and not every step on the way.
    if (!notify || notify->code != NM_RELEASEDCAPTURE) return 0;
    if (id == IDC_MOVIE_VIDEO_QUALITY) {
        m_videoQuality = Trackbar(id).GetPos();
        core::settings::kVideoQuality.Set(m_videoQuality);
    } else if (id == IDC_MOVIE_AUDIO_QUALITY) {
        m_audioQuality = Trackbar(id).GetPos();
        core::settings::kAudioQuality.Set(m_audioQuality);
    }
    UpdateEstimate();
    return 0;
}

void cMovieOptions::UpdateEstimate() {
    core::cTextBuffer text(64);
    Static(IDC_MOVIE_ESTIMATE)
        .SetText(text.FormatString(IDS_MOVIE_SIZE_ESTIMATE_FMT,
                                   EstimateMbPerHour(m_videoQuality, m_audioQuality, m_resolution)));
}

}  // namespace ui
