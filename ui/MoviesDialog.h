// The Movies page: the converted movies as tiles with their thumbnails, ticked for the sync, and
// below them the movies waiting in, running in or failed in the conversion queue.
#pragma once

#include <cstdint>
#include <string>

#include "core/LinkList.h"
#include "ui/Dialog.h"

namespace ui {

class cMoviesDialog : public iDialog, public iDialogClass<cMoviesDialog> {
public:
    using iDialog::iDialog;
    ~cMoviesDialog() override = default;

    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnNotify(int id, const cNotify* notify) override;
    bool OnTimer(unsigned id) override;
    bool OnDropFiles(const cDropFiles* drop) override;
    bool OnSyncState(bool syncing) override;

    // Puts a source movie into the conversion queue and shows it; false when the queue's
    // item creation refused the path.
    bool OfferToQueue(const std::u16string& path);
    // Empties the list and its images and fills both again from the library and the queue.
    void FillList();

    static constexpr unsigned kTimerId = 3;
    static constexpr int kTimerMilliseconds = 250;
    // Tile images: the two plain tiles, the queue signs, then two per converted movie.
    static constexpr int kImageTile = 0, kImageFailed = 2, kImageQueued = 3, kImageConverting = 4,
                         kImageFirstMovie = 8;

private:
    enum eRowKind { kConverted, kCurrent, kQueued, kFailed };
    void AddRow(eRowKind kind, const std::u16string& title, uint64_t size, const std::u16string& location,
                const std::u16string& outputName, int image, uint32_t number);
    int AddThumbnailPair(const std::u16string& thmPath);
    void TakeSelectionFromTiles();
    void StoreState();
    void Play(int row);
    void RemoveSelected();
    void EnableRowButtons(bool enable);
    uint32_t RowId(int row) const;
    int FindRow(const std::u16string& outputName, uint32_t id) const;

    core::cLinkList m_selection{true};
};

}  // namespace ui
