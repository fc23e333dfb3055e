/*
 * Shows four music settings as drop-down lists, all driven by one table. Opening fills each list
 * and selects its stored entry; a selection change writes the row index straight back to the
 * matching setting. A timer compares the sync manager's state with the last one seen and hands a
 * change to OnSyncState, which locks or frees three of the lists.
 */
#include "ui/MusicOptions.h"

#include "core/Settings.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MusicIds.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace ui {
namespace {

struct cOptionCombo {
    int id;
    const core::iSetting<int32_t>* setting;
    unsigned entries[8];  // string ids ending in 0; the stored value is the entry's index
};

// The order of the entries is what gives stored numbers their meaning: IDS_CONVERT_MP3_128 is
// stored as 3, so an entry put in before it would change existing choices. The convert row already
// fills all eight places, seven ids and the closing 0.
const cOptionCombo kCombos[] = {
    {IDC_MUSIC_MODE, &core::settings::kMusicMode, {IDS_MUSIC_MODE_ITUNES, 0}},
    {IDC_ORGANIZE_MUSIC,
     &core::settings::kOrganizeMusic,
     {IDS_ORGANIZE_BY_PLAYLIST, IDS_ORGANIZE_BY_ARTIST, IDS_ORGANIZE_BY_ALBUM, 0}},
    {IDC_SORT_MUSIC,
     &core::settings::kSortMusic,
     {IDS_SORT_BY_PLAYLIST_ORDER, IDS_SORT_BY_TITLE, IDS_SORT_BY_TRACK_NUMBER, 0}},
    {IDC_CONVERT_MUSIC,
     &core::settings::kConvertMusic,
     {IDS_CONVERT_AAC_128, IDS_CONVERT_AAC_192, IDS_CONVERT_AAC_256, IDS_CONVERT_MP3_128, IDS_CONVERT_MP3_192,
      IDS_CONVERT_MP3_320, IDS_CONVERT_LEAVE_OUT, 0}},
};

}  // namespace

bool cMusicOptions::OnInitDialog(LParam) {
    for (const cOptionCombo& c : kCombos) {
        FillComboFromStrings(c.id, c.entries);
        Combo(c.id).SetSelection(c.setting->Get());
    }
    m_syncing = cSyncManager::Instance()->IsSyncing();
    // A dialog opened during a sync is locked at once; the timer reacts only to a change from
    // m_syncing, so it would not do this later.
    if (m_syncing) OnSyncState(true);
    SetTimer(m_window, kPollTimer, kPollMs);
    ShowWindow(m_window);
    return true;
}

bool cMusicOptions::OnTimer(unsigned id) {
    if (id != kPollTimer) return false;
    if (m_syncing != cSyncManager::Instance()->IsSyncing()) {
        m_syncing = !m_syncing;
        OnSyncState(m_syncing);
    }
    return true;
}

bool cMusicOptions::OnSyncState(bool syncing) {
    // The mode is read by nothing during a sync, so it stays open.
    Combo(IDC_ORGANIZE_MUSIC).Enable(!syncing);
    Combo(IDC_SORT_MUSIC).Enable(!syncing);
    Combo(IDC_CONVERT_MUSIC).Enable(!syncing);
    return false;
}

bool cMusicOptions::OnCommand(int code, int id, Window) {
    // Escape (IDCANCEL) closes the box as "Close" does.
    if (id == IDC_MUSIC_CLOSE || id == IDCANCEL) {
        OnClose();
        return true;
    }
    if (code != CBN_SELCHANGE) return false;
    for (const cOptionCombo& c : kCombos)
        if (c.id == id) {
            c.setting->Set(Combo(id).GetSelection());
            return true;
        }
    return false;
}

bool cMusicOptions::OnClose() {
    // Stopped before the dialog ends, because OnTimer works on the dialog's controls.
    KillTimer(m_window, kPollTimer);
    EndDialog(m_window, 0);
    return false;
}

}  // namespace ui
