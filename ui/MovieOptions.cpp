/*
 * Runs a modal form of two quality sliders and a resolution list whose changes go straight into
 * the settings. Opening it copies the stored values into the controls and the two quality members;
 * letting go of a slider updates its member and setting, and the size estimate is then worked out
 * from the members. Closing or cancelling therefore undoes nothing.
 */
#include "ui/MovieOptions.h"

#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"

namespace ui {
namespace {

constexpr int kQualityMax = 4;
// kbit/s of the convert script's settings, by quality.
constexpr int kVideoRates[] = {160, 192, 302, 604, 748};
constexpr int kAudioRates[] = {16, 32, 64, 96, 128};

// Accepts only five-entry tables, so 0 to kQualityMax stays inside them; any other quality takes
// the middle entry, so 7 gives 302 for video.
int Rate(const int (&rates)[5], int quality) {
    return rates[quality >= 0 && quality <= kQualityMax ? quality : 2];
}

}  // namespace

double cMovieOptions::EstimateMbPerHour(int videoQuality, int audioQuality) {
    const double kbits = Rate(kVideoRates, videoQuality) + Rate(kAudioRates, audioQuality);
    // kbit/s to megabytes per hour: qualities 2 and 2 give 302 + 64 = 366, / 8 = 45.75, * 3600 /
    // 1024 = about 160.8.
    return kbits / 8 * 3600 / 1024;
}

bool cMovieOptions::OnInitDialog(LParam) {
    static const unsigned kResolutions[] = {IDS_RESOLUTION_320X240, IDS_RESOLUTION_368X208, 0};
    FillComboFromStrings(IDC_MOVIE_RESOLUTION, kResolutions);
    // The setting holds the list index, so reordering kResolutions would change what a stored
    // value means.
    Combo(IDC_MOVIE_RESOLUTION).SetSelection(core::settings::kVideoResolution.Get());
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
        core::settings::kVideoResolution.Set(Combo(IDC_MOVIE_RESOLUTION).GetSelection());
        return true;
    }
    return false;
}

LResult cMovieOptions::OnNotify(int id, const cNotify* notify) {
    // Acts when the mouse lets go of a slider, not on each step of a drag.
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
                                   EstimateMbPerHour(m_videoQuality, m_audioQuality)));
}

}  // namespace ui
