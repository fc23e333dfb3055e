/*
 * Shows library movies and conversion queue items as tiles in one list and lets the user tick,
 * play, queue and remove them. FillList builds the rows, and AddRow keeps each row's queue number
 * and output name in columns that other methods read back: number 0 marks a converted movie, an
 * empty output name a queue item. The ticks live in the tiles; TakeSelectionFromTiles copies them
 * to m_selection, which must precede a refill, and StoreState saves them. The timer compares rows
 * with the queue and refills the list when an item has left it.
 */
#include "ui/MoviesDialog.h"

#include <cstdlib>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "imaging/Picture.h"
#include "media/MovieConvert.h"
#include "media/Movies.h"
#include "resources/StringIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "ui/Art.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBox.h"
#include "ui/MovieOptions.h"

namespace ui {
namespace {

// Columns: the title and two lines under it, then what the page's actions read back.
enum eColumn { kColumnTitle = 0, kColumnSize = 1, kColumnLocation = 2, kColumnId = 3, kColumnOutput = 4 };

// Where the check box of a converted movie's tile lies, in the list's client area.
constexpr int kCheckBoxLeft = 4, kCheckBoxRight = 15;

const char16_t kMovieFilter[] = u"Movies (*.avi *.asf *.mp2 *.mp4 *.mpeg *.mpg *.mov *.vob *.wmv)";

// What the running conversion's row says: how much is done once that is known.
const char16_t* ConvertingText(core::cTextBuffer& text) {
    // A negative percentage means that no progress is known yet; the row then gets the general
    // text without a number.
    const int percent = cMovieConvert::Instance()->CurrentProgressPercent();
    return percent >= 0 ? text.FormatString(IDS_CONVERSION_PERCENT_FMT, percent)
                        : text.LoadString(IDS_CONVERSION_IN_PROGRESS);
}

bool IsRemoveKey(int key) {
    return key == VK_DELETE || key == VK_BACK;
}

// Reads leading digits and stops at the first other character, so an empty text gives 0, the value
// for "no queue item". A number above UINT32_MAX also gives 0; testing after each digit keeps the
// 64-bit sum from overflowing.
uint32_t ReadNumber(const std::u16string& text) {
    uint64_t n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        n = n * 10 + (c - u'0');
        if (n > UINT32_MAX) return 0;
    }
    return uint32_t(n);
}

}  // namespace

bool cMoviesDialog::OnInitDialog(LParam) {
    CheckIfConfigSet(core::settings::kSyncMovies, IDC_MOVIES_SYNC);
    if (cSyncManager::Instance()->IsSyncing()) Button(IDC_MOVIES_SYNC).Enable(false);
    // Has to come before FillList, because AddRow looks in m_selection to decide which tiles start
    // out ticked.
    LoadChosenMovies(m_selection);

    cListView list = ListView(IDC_MOVIES_LIST);
    // The columns have no heading and no width: the tile view shows texts from them, and the rest
    // only carry data for the page.
    for (int column = 0; column <= kColumnOutput; ++column) list.AddColumn(u"", 0);
    list.SetImageSize(kMovieTileWidth, kMovieTileHeight);
    list.SetTileView(true);
    FillList();

    SetTimer(m_window, kTimerId, kTimerMilliseconds);
    SetButtonIcon(IDC_MOVIES_DROPBOX, IDI_MEDIA_DROPBOX);
    SetButtonIcon(IDC_MOVIES_ADD, IDI_MEDIA_ADD);
    SetButtonIcon(IDC_MOVIES_REMOVE, IDI_MEDIA_REMOVE);
    SetButtonIcon(IDC_MOVIES_PLAY, IDI_MOVIE_PLAY);
    DragAcceptFiles(m_window, true);
    ShowWindow(m_window);
    return true;
}

// Two images: the movie's thumbnail on the plain tile, then on the ticked one. Returns the
// index of the first.
int cMoviesDialog::AddThumbnailPair(const std::u16string& thmPath) {
    imaging::BitmapPtr thumbnail;
    if (imaging::BitmapPtr picture = imaging::LoadPictureFile(core::NativePath(thmPath).c_str())) {
        // Without a picture the thumbnail stays null and both tiles are still requested, so a
        // movie with a missing or broken THM file keeps its row.
        thumbnail = imaging::ScaleBitmap(*picture, kMovieThumbWidth, kMovieTileHeight);
    } else {
        core::LogF(u"Failed to load jpeg: %s", thmPath);
    }
    cListView list = ListView(IDC_MOVIES_LIST);
    int first = -1;
    for (unsigned art : {IDB_MOVIE_TILE, IDB_MOVIE_TILE_CHECKED}) {
        imaging::BitmapPtr tile = MovieTileBitmap(art, thumbnail.get());
        int index = tile ? list.AddImage(*tile) : -1;
        // Keeps the index of the plain tile; the ticked one follows directly, which AddRow and the
        // click handling rely on when they add or subtract 1.
        if (first < 0) first = index;
    }
    return first;
}

void cMoviesDialog::FillList() {
    cListView list = ListView(IDC_MOVIES_LIST);
    list.DeleteAll();
    // Rebuilt, not grown: the pairs of the movies listed before go with their rows.
    list.ClearImages();
    // The order here must match the kImage constants: plain and ticked tile 0 and 1, failed 2,
    // queued 3, converting 4 to 7. The thumbnail pairs then start at kImageFirstMovie, so the
    // second movie has images 10 and 11.
    const unsigned base[] = {IDB_MOVIE_TILE,
                             IDB_MOVIE_TILE_CHECKED,
                             IDB_MOVIE_FAILED,
                             IDB_MOVIE_QUEUED,
                             IDB_MOVIE_CONVERTING_1,
                             IDB_MOVIE_CONVERTING_1 + 1,
                             IDB_MOVIE_CONVERTING_1 + 2,
                             IDB_MOVIE_CONVERTING_1 + 3};
    for (unsigned art : base)
        if (imaging::BitmapPtr tile = MovieTileBitmap(art)) list.AddImage(*tile);

    const std::u16string library = MovieLibraryFolder();
    bool found = false;
    for (const cLibraryMovie& movie : ListLibraryMovies()) {
        // A movie lies in a folder named after its title, inside one named after its output name;
        // Play builds the same path for the MP4 file.
        const std::u16string folder = core::JoinPath({library, movie.outputName, movie.title});
        int image = AddThumbnailPair(core::JoinPath({folder, movie.outputName + u".THM"}));
        AddRow(kConverted, movie.title, movie.size, movie.outputName, movie.outputName, image, 0);
        found = true;
    }
    // Sorted before the queue is added, so that only the converted movies are put in order and the
    // running, queued and failed items stay below them in that sequence.
    list.Sort(&CompareSortKeys, 0);

    cMovieConvert* queue = cMovieConvert::Instance();
    // The running item passes 0 as its size because its size column shows the progress instead.
    cMovieItemInfo current;
    if (queue->Current(current))
        AddRow(kCurrent, current.title, 0, current.sourcePath, u"", kImageConverting, current.id);
    for (const cMovieItemInfo& item : queue->Queued())
        AddRow(kQueued, item.title, item.size, item.sourcePath, u"", kImageQueued, item.id);
    for (const cMovieItemInfo& item : queue->Failed())
        AddRow(kFailed, item.title, item.size, item.sourcePath, u"", kImageFailed, item.id);
    if (!found) Button(IDC_MOVIES_REMOVE).Enable(false);
}

void cMoviesDialog::AddRow(eRowKind kind, const std::u16string& title, uint64_t size,
                           const std::u16string& location, const std::u16string& outputName, int image,
                           uint32_t number) {
    // Only a converted movie can start out ticked, and it is recognised by its output name, not by
    // its title.
    bool checked = false;
    if (kind == kConverted && !outputName.empty()) {
        for (auto* chosen : core::Each<core::cString>(m_selection)) {
            if (chosen->View() == outputName) {
                checked = true;
                break;
            }
        }
    }
    cListView list = ListView(IDC_MOVIES_LIST);
    const int row =
        list.InsertRow(-1, title.c_str(), MakeSortKey(title.c_str()), checked ? image + 1 : image);
    core::cTextBuffer text(core::kMaxPath + 64);
    if (kind == kCurrent)
        list.SetSubItem(row, kColumnSize, ConvertingText(text));
    else
        list.SetSubItem(row, kColumnSize,
                        text.FormatString(IDS_MOVIE_SIZE_TILE_FMT, double(size) / 1048576.0));
    if (!location.empty())
        list.SetSubItem(row, kColumnLocation, text.FormatString(IDS_MOVIE_LOCATION_FMT, location));
    // Converted movies store 0 here, which makes OnTimer pass over them.
    list.SetSubItem(row, kColumnId, text.Format(u"%d", number));
    list.SetSubItem(row, kColumnOutput, outputName.c_str());
    // State image 2 is ticked and 1 is not; TakeSelectionFromTiles reads the choice from this, not
    // from the picture.
    list.SetStateImage(row, checked ? 2 : 1);
}

uint32_t cMoviesDialog::RowId(int row) const {
    return ReadNumber(ListView(IDC_MOVIES_LIST).GetSubItem(row, kColumnId));
}

// Adds a single row instead of refilling the list, so the ticks and the other rows stay untouched.
bool cMoviesDialog::OfferToQueue(const std::u16string& path) {
    std::unique_ptr<cMovieConvertItem> item = cMovieConvertItem::Create(path.c_str());
    if (!item) return false;
    // The row is filled before Enqueue, since the move leaves item null and its title, size and
    // number could no longer be read.
    AddRow(kQueued, item->GetTitle(), item->GetSize(), item->GetSourcePath(), u"", kImageQueued,
           item->GetId());
    cMovieConvert::Instance()->Enqueue(std::move(item));
    Button(IDC_MOVIES_REMOVE).Enable(true);
    return true;
}

// The ticks shown become the page's selection (not yet stored).
void cMoviesDialog::TakeSelectionFromTiles() {
    // The selection is replaced, not merged: a chosen movie that no longer has a row drops out of
    // it.
    m_selection.DeleteAll();
    cListView list = ListView(IDC_MOVIES_LIST);
    for (int row = 0; row < list.Count(); ++row) {
        if (list.GetStateImage(row) != 2) continue;
        const std::u16string name = list.GetSubItem(row, kColumnOutput);
        if (name.empty()) continue;
        auto* chosen = new core::cString();
        chosen->Set(std::u16string_view(name));
        m_selection.Add(chosen);
    }
}

void cMoviesDialog::StoreState() {
    TakeSelectionFromTiles();
    SaveChosenMovies(m_selection);
}

// The timer stops first, so that no tick refills the list during the shutdown, and the ticks are
// read before the base class handles the destruction.
bool cMoviesDialog::OnDestroy() {
    KillTimer(m_window, kTimerId);
    StoreState();
    return iDialog::OnDestroy();
}

void cMoviesDialog::Play(int row) {
    cListView list = ListView(IDC_MOVIES_LIST);
    const std::u16string name = list.GetSubItem(row, kColumnOutput);
    if (name.empty()) return;  // queue rows have nothing to play yet
    const std::u16string title = list.GetSubItem(row, kColumnTitle);
    // Output name ABC and title Trip lead to ABC/Trip/ABC.MP4 under the library folder.
    OpenPath(core::JoinPath({MovieLibraryFolder(), name, title, name + u".MP4"}));
}

void cMoviesDialog::EnableRowButtons(bool enable) {
    Button(IDC_MOVIES_REMOVE).Enable(enable);
    // Play is enabled for queue rows too; there the empty output name makes Play() return without
    // opening anything.
    Button(IDC_MOVIES_PLAY).Enable(enable);
}

// The row of a converted movie by its output name, or of a queue item by its number; -1 when
// the list no longer has it. A conversion that ends rebuilds the list, also while a question
// is open, so a row number read before the question may name another movie after it.
int cMoviesDialog::FindRow(const std::u16string& outputName, uint32_t id) const {
    cListView list = ListView(IDC_MOVIES_LIST);
    for (int row = 0; row < list.Count(); ++row) {
        // A given output name decides alone and id is ignored. Otherwise the row must be a queue
        // row with this number, and an empty name with id 0 matches nothing.
        if (!outputName.empty() ? list.GetSubItem(row, kColumnOutput) == outputName
                                : id != 0 && list.GetSubItem(row, kColumnOutput).empty() && RowId(row) == id)
            return row;
    }
    return -1;
}

// Deleting a converted movie or stopping the running conversion asks first; a waiting or failed
// item goes without a question. Name and number are read before the question opens, and the row is
// looked up again by them afterwards.
void cMoviesDialog::RemoveSelected() {
    cListView list = ListView(IDC_MOVIES_LIST);
    const int row = list.GetSelection();
    if (row >= 0) {
        cMessageBoxRequest question(IDS_REMOVE_MOVIE_TITLE, IDS_REMOVE_MOVIE_TEXT);
        question.SetYesNo();
        const std::u16string name = list.GetSubItem(row, kColumnOutput);
        const uint32_t id = RowId(row);
        cMovieConvert* queue = cMovieConvert::Instance();
        if (!name.empty()) {
            if (question.Show(m_window) == 1) {
                // The row goes only after the movie itself could be deleted; on failure it stays
                // and the user is told.
                if (DeleteMovie(name.c_str())) {
                    if (const int at = FindRow(name, 0); at >= 0) list.DeleteRow(at);
                } else {
                    core::LogAlways(u"Could not remove the movie " + name + u" from the library");
                    cMessageBoxRequest(IDS_REMOVE_FAILED_TITLE, IDS_REMOVE_MOVIE_FAILED_TEXT).Show(m_window);
                }
            }
        } else if (id != 0 && queue->IsCurrent(id)) {
            if (question.Show(m_window) == 1) {
                // The conversion may have ended while the question was open: cancel only this one.
                if (queue->IsCurrent(id))
                    queue->CancelCurrent();
                else
                    queue->RemoveFailed(id);
                if (const int at = FindRow(u"", id); at >= 0) list.DeleteRow(at);
            }
        } else if (id != 0) {
            // The item is either waiting or failed, so the failed list is tried when the queue
            // does not have it. No question was open, so the row number still holds.
            if (!queue->RemoveQueued(id)) queue->RemoveFailed(id);
            list.DeleteRow(row);
        }
    }
    // Also reached when nothing was selected or the answer was no; a click on a row enables the
    // buttons again.
    EnableRowButtons(false);
}

bool cMoviesDialog::OnCommand(int, int id, Window) {
    switch (id) {
        case IDC_MOVIES_REMOVE:
            RemoveSelected();
            return true;
        case IDC_MOVIES_SYNC:
            // Stored at once, unlike the ticks, which wait for StoreState.
            core::settings::kSyncMovies.Set(Button(IDC_MOVIES_SYNC).IsChecked());
            return true;
        case IDC_MOVIES_OPTIONS:
            cMovieOptions::DoModal(m_window, IDD_MOVIE_OPTIONS, 0);
            return true;
        case IDC_MOVIES_ADD:
            for (const std::u16string& path : OpenFiles(m_window, nullptr, kMovieFilter, false))
                OfferToQueue(path);
            return true;
        case IDC_MOVIES_DROPBOX:
            RevealDropboxes(u"Movies");
            return true;
        case IDC_MOVIES_PLAY: {
            const int row = ListView(IDC_MOVIES_LIST).GetSelection();
            if (row >= 0) Play(row);
            return true;
        }
        default:
            return false;
    }
}

LResult cMoviesDialog::OnNotify(int id, const cNotify* notify) {
    if (id != IDC_MOVIES_LIST || !notify) return 0;
    cListView list = ListView(IDC_MOVIES_LIST);
    const int row = notify->item;
    switch (notify->code) {
        case LVN_KEYDOWN:
            if (IsRemoveKey(notify->key)) RemoveSelected();
            break;
        case NM_CLICK:
            // Only a converted movie's tile has a check box, at the left of its picture.
            if (row >= 0 && notify->x >= kCheckBoxLeft && notify->x <= kCheckBoxRight &&
                list.GetImage(row) >= kImageFirstMovie) {
                // The state and the picture have to change together: ticking a movie with image 8
                // sets state 2 and image 9, and unticking goes back to 1 and 8. Nothing is saved
                // yet.
                const bool checked = list.GetStateImage(row) == 2;
                list.SetStateImage(row, checked ? 1 : 2);
                list.SetImage(row, list.GetImage(row) + (checked ? -1 : 1));
            }
            // A click beside the tiles reports row -1 and turns both buttons off.
            EnableRowButtons(row >= 0);
            break;
        case NM_DBLCLK:
            if (row >= 0) Play(row);
            EnableRowButtons(row >= 0);
            break;
        case NM_RCLICK:
            EnableRowButtons(row >= 0);
            break;
        default:
            break;
    }
    return 0;
}

// Runs every kTimerMilliseconds and brings each queue row in line with the state of its item,
// which may have moved on since the last tick.
bool cMoviesDialog::OnTimer(unsigned id) {
    if (id != kTimerId) return false;
    cListView list = ListView(IDC_MOVIES_LIST);
    cMovieConvert* queue = cMovieConvert::Instance();
    for (int row = 0; row < list.Count(); ++row) {
        const uint32_t item = RowId(row);
        if (item == 0) continue;
        const int image = list.GetImage(row);
        if (queue->IsCurrent(item)) {
            core::cTextBuffer text(64);
            list.SetSubItem(row, kColumnSize, ConvertingText(text));
            // Steps through the converting pictures 4, 5, 6, 7 and back to 4, one per tick, so a
            // round takes a second. A row that was waiting until now has image 3 and starts at 4.
            if (image >= kImageConverting && image < kImageFirstMovie)
                list.SetImage(row, image == kImageFirstMovie - 1 ? kImageConverting : image + 1);
            else
                list.SetImage(row, kImageConverting);
        } else if (queue->IsQueued(item)) {
            if (image != kImageQueued) list.SetImage(row, kImageQueued);
        } else if (queue->IsFailed(item)) {
            // The picture tells whether the failure was already noted, so text and image are set
            // once and not on each tick.
            if (image != kImageFailed) {
                list.SetSubItem(row, kColumnSize, core::cTextBuffer(64).LoadString(IDS_CONVERSION_FAILED));
                list.SetImage(row, kImageFailed);
            }
        } else if (image != kImageTile && image != kImageTile + 1) {
            // The conversion ended and the item left the queue: the movie is in the library
            // now (or was dropped). The ticks made since the page opened are kept.
            TakeSelectionFromTiles();
            // AddRow takes the ticks from m_selection, so the line above has to run first.
            FillList();
            // The refill has replaced the rows, so the loop's row number means nothing now; the
            // next tick looks at the new ones.
            break;
        }
    }
    return true;
}

bool cMoviesDialog::OnDropFiles(const cDropFiles* drop) {
    if (!drop) return false;
    // Folders and other entries that are not regular files are skipped; the drop counts as handled
    // even if nothing was queued.
    for (const std::u16string& path : drop->paths)
        if (core::IsRegularFile(path)) OfferToQueue(path);
    return true;
}

bool cMoviesDialog::OnSyncState(bool syncing) {
    // Saves the ticks as the sync starts; otherwise they would reach the stored choice only when
    // the page is destroyed.
    if (syncing) StoreState();
    Button(IDC_MOVIES_SYNC).Enable(!syncing);
    return true;
}

}  // namespace ui
