// The Movie Options dialog: the conversion's resolution and its video and audio quality, with
// the size per hour that they give.
#pragma once

#include "ui/Dialog.h"

namespace ui {

class cMovieOptions : public iDialog, public iDialogClass<cMovieOptions> {
public:
    using iDialog::iDialog;

    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnNotify(int id, const cNotify* notify) override;

    // Megabytes per hour of a converted movie at these qualities (0 to 4; others count as 2)
    // and that picture size (media::eMovieResolution).
    static double EstimateMbPerHour(int videoQuality, int audioQuality, int resolution = 0);

private:
    void UpdateEstimate();

    int m_videoQuality = 2;
    int m_audioQuality = 2;
    int m_resolution = 0;  // what movies are converted at, as the firmware and the choice say
};

}  // namespace ui
