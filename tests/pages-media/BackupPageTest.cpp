/*
 * Drives the Backup page, its Restore dialog and its options against backup sets written to disk,
 * then checks the tiles, the questions asked and the files left behind. A test writes its sets
 * before opening the page, which lists them on creation. A modal dialog holds up the call that
 * opens it, so whatever must happen inside one is queued with testsupport::Soon or
 * AnswerNextQuestion beforehand and runs while that call waits. Results come back through locals
 * captured by reference and are checked once the call returns.
 */
#include "core/TextBuffer.h"
#include "media/Backup.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BackupIds.h"
#include "tests/pages-media/PageFixture.h"
#include "tests/support/FaultyFiles.h"
#include "tools/sfo/SfoBuilder.h"
#include "ui/BackupDialog.h"
#include "ui/RestoreDialog.h"

using namespace pagetest;
using namespace ui;
using namespace syncing;
using namespace media;

namespace {

class BackupPageTest : public PageFixture {
protected:
    fs::path Saves() const { return core::NativePath(GameSavesFolder()); }

    // One backup set of a save, with its PARAM.SFO and an icon: "png", "spoilt" (its image data broken)
    // or none.
    void AddSet(const std::string& save, int32_t time, const std::string& sfo,
                const std::string& icon = "png") {
        // The save name stands twice, around the backup time: ULUS00001/1000/ULUS00001 under
        // Saves() for a set made at 1000.
        fs::path folder = Saves() / save / std::to_string(time) / save;
        testsupport::TestWorld::WriteFile(folder / "PARAM.SFO", sfo);
        // The content names the set's time, so a restore test can tell which set was copied.
        testsupport::TestWorld::WriteFile(folder / "DATA.BIN", "save of " + std::to_string(time));
        if (icon == "png" || icon == "spoilt") WriteImage(folder / "ICON0.PNG", 144, 80, "PNG", Qt::magenta);
        if (icon == "spoilt") {
            // Whole chunks, but the picture's compressed data overwritten.
            std::string bytes = testsupport::TestWorld::ReadFile(folder / "ICON0.PNG");
            // The 4 skips the chunk name itself: the eight bytes after "IDAT" are overwritten and
            // the file keeps its length, so it is still found and read but fails to decode.
            size_t data = bytes.find("IDAT") + 4;
            for (size_t i = data; i < data + 8 && i < bytes.size(); ++i) bytes[i] = '\xFF';
            testsupport::TestWorld::WriteFile(folder / "ICON0.PNG", bytes);
        }
    }

    static std::string Time(unsigned format, int64_t seconds) {
        core::cTextBuffer text(128);
        return Utf8(text.FormatTime(format, seconds));
    }

    static Window Open() { return cBackupDialog::CreateModeless(0, IDD_BACKUP, 0); }
    static cListView List(Window page) { return cListView(page, IDC_BACKUP_LIST); }
};

TEST_F(BackupPageTest, TilesShowTheLatestBackupOfEachSave) {
    using sfo::SaveSfo;
    AddSet("ULUS00001", 1000000000, SaveSfo("Old Title", "ULUS00001", "", "old"));
    // The later time wins: the tile must show racer and Lap 3, not Old Title and old.
    AddSet("ULUS00001", 1200000000, SaveSfo("racer", "ULUS00001", "", "Lap 3"));
    AddSet("ULES00002", 1100000000, SaveSfo("Adventure", "ULES00002", "", ""), "spoilt");
    AddSet("ULES00003", 1100000000, SaveSfo("No Icon", "ULES00003"), "");
    // A folder name that is no number is not a backup time, so this save has no set and gets no
    // tile.
    fs::create_directories(Saves() / "NOSETS" / "notanumber");
    AddSet("ULES00004", 1000000000, SaveSfo("Older fine", "ULES00004"));
    AddSet("ULES00004", 1300000000, "not a param.sfo");  // the latest decides: no tile

    Window page = Open();
    ASSERT_NE(page, 0u);
    cListView list = List(page);
    // Five save folders give three tiles; NOSETS and ULES00004 drop out. The rows are read by
    // index below, hence the ASSERT.
    ASSERT_EQ(list.Count(), 3);
    // Sorted by their first four letters, whatever the case.
    EXPECT_EQ(Utf8(list.GetSubItem(0, 0)), "Adventure");
    EXPECT_EQ(Utf8(list.GetSubItem(1, 0)), "No Icon");
    EXPECT_EQ(Utf8(list.GetSubItem(2, 0)), "racer");
    EXPECT_EQ(Utf8(list.GetSubItem(0, 1)), "No description available");
    EXPECT_EQ(Utf8(list.GetSubItem(2, 1)), "Lap 3");
    EXPECT_EQ(Utf8(list.GetSubItem(2, 2)), Time(IDS_LAST_BACKUP_TIME_FMT, 1200000000));
    EXPECT_EQ(Utf8(list.GetSubItem(2, 2)).rfind("Last Backup: ", 0), 0u);
    EXPECT_EQ(Utf8(list.GetSubItem(2, 3)), "ULUS00001");
    EXPECT_GE(list.GetImage(2), 0);
    EXPECT_EQ(list.GetImage(0), -1);  // a broken icon leaves the tile without a picture
    EXPECT_EQ(list.GetImage(1), -1);
    // The two rows without a picture have different causes, a broken file and a missing one, and
    // the log must hold both messages.
    EXPECT_NE(LogText().find("Could not decode png"), std::string::npos);
    EXPECT_NE(LogText().find("Could not load png"), std::string::npos);
    EXPECT_FALSE(cButton(page, IDC_BACKUP_RESTORE).IsEnabled());
    DestroyWindow(page);
}

TEST_F(BackupPageTest, RemovingAsksAndNoKeepsEverything) {
    AddSet("ULUS00001", 1000, sfo::SaveSfo("Game", "ULUS00001"));
    AddSet("ULUS00002", 1000, sfo::SaveSfo("Other", "ULUS00002"));
    Window page = Open();
    cListView list = List(page);
    bool asked = false;
    // No comes first, so that the save is still there for Yes. Row 0 is Game, which sorts before
    // Other.
    for (bool yes : {false, true}) {
        list.ClickRow(0);
        EXPECT_TRUE(cButton(page, IDC_BACKUP_REMOVE).IsEnabled());
        AnswerNextQuestion(yes, &asked);
        list.PressKey(Qt::Key_Backspace);
        EXPECT_TRUE(asked);
        EXPECT_EQ(list.Count(), yes ? 1 : 2);
        EXPECT_EQ(fs::exists(Saves() / "ULUS00001"), !yes);
    }
    EXPECT_EQ(Utf8(list.GetSubItem(0, 3)), "ULUS00002");
    EXPECT_TRUE(fs::exists(Saves() / "ULUS00002"));
    DestroyWindow(page);
}

// Restore lists the save's backups, is usable only with a PSP connected and no sync running, and
// copies the chosen set back after a question.
TEST_F(BackupPageTest, RestoreDialogRowsStateAndQuestion) {
    // The third argument becomes the row's first column, its line break shown as " /"; left empty,
    // as in the next set, the title racer stands in.
    AddSet("ULUS00001", 1000000000, sfo::SaveSfo("racer", "ULUS00001", "Lap 1\r\nTrack 2", "x"));
    AddSet("ULUS00001", 1100000000, sfo::SaveSfo("racer", "ULUS00001", "", "x"));
    Window page = Open();
    cButton(page, IDC_BACKUP_RESTORE).Click();  // nothing selected: nothing opens
    EXPECT_EQ(cRestoreDialog::Instance(), nullptr);

    cSyncManager::Instance()->SetConnected(false);
    std::vector<std::string> seen;
    bool enabledWithoutPsp = true, asked = false, askedAgain = false;
    // Runs while the double-click below is still waiting on the Restore dialog. It first reads the
    // dialog without a PSP, then connects one and goes through No and Yes.
    testsupport::Soon([&] {
        cRestoreDialog* restore = cRestoreDialog::Instance();
        ASSERT_NE(restore, nullptr);
        Window w = restore->GetWindow();
        cListView rows(w, IDC_RESTORE_LIST);
        for (int row = 0; row < rows.Count(); ++row)
            seen.push_back(Utf8(rows.GetSubItem(row, 0)) + "|" + Utf8(rows.GetSubItem(row, 1)) + "|" +
                           Utf8(rows.GetSubItem(row, 2)));
        seen.push_back(Utf8(cStatic(w, IDC_RESTORE_HEADER).GetText()));
        seen.push_back(Utf8(cStatic(w, IDC_RESTORE_STATUS).GetText()));
        rows.ClickRow(0);
        enabledWithoutPsp = cButton(w, IDOK).IsEnabled();

        cSyncManager::Instance()->SetConnected(true);
        // The dialog hears of the connection through the event loop; the hint going empty shows
        // that it has.
        testsupport::PumpUntil([&] { return cStatic(w, IDC_RESTORE_STATUS).GetText().empty(); });
        rows.ClickRow(0);
        ASSERT_TRUE(cButton(w, IDOK).IsEnabled());
        AnswerNextQuestion(false, &asked);
        cButton(w, IDOK).Click();
        ASSERT_TRUE(asked);
        ASSERT_NE(cRestoreDialog::Instance(), nullptr);  // No keeps the dialog open
        AnswerNextQuestion(true, &askedAgain);
        cButton(w, IDOK).Click();
    });
    Notify(page, IDC_BACKUP_LIST, NM_DBLCLK, 0);
    // Rows are title, date and folder number, oldest backup first; header and hint were read after
    // them.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Lap 1 /Track 2|" + Time(IDS_BACKUP_DATE_FMT, 1000000000) + "|1000000000",
                        "racer|" + Time(IDS_BACKUP_DATE_FMT, 1100000000) + "|1100000000",
                        "Restore \"racer\"?",
                        "Connect a PSP to perform a restore.",
                    }));
    EXPECT_FALSE(enabledWithoutPsp);
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(cRestoreDialog::Instance(), nullptr);
    // Row 0 is the older set, so the PSP must get its data and not that of 1100000000.
    EXPECT_EQ(testsupport::TestWorld::ReadFile(m_stick / "PSP" / "SAVEDATA" / "ULUS00001" / "DATA.BIN"),
              "save of 1000000000");
    DestroyWindow(page);
}

TEST_F(BackupPageTest, RestoreIsReadyWithAPspAndOptionsStoreTheChoice) {
    AddSet("ULUS00001", 1000, sfo::SaveSfo("Game", "ULUS00001"));
    std::string status;
    int keepCount = 0, keepSelected = -1;
    testsupport::Soon([&] {
        Window w = cRestoreDialog::Instance()->GetWindow();
        status = Utf8(cStatic(w, IDC_RESTORE_STATUS).GetText());
        Send(w, WM_CLOSE);
    });
    // DoModal gets a bare pointer to the text, so the string has to outlive the call.
    const std::u16string save = u"ULUS00001";
    EXPECT_EQ(cRestoreDialog::DoModal(0, IDD_RESTORE, reinterpret_cast<LParam>(save.c_str())), 0);
    EXPECT_EQ(status, "");

    // The body uses Instance() unchecked, so it must run while the options are open, not before
    // the click below.
    testsupport::Soon([&] {
        Window w = cBackupOptions::Instance()->GetWindow();
        keepCount = cCombo(w, IDC_BACKUPS_TO_KEEP).Count();
        keepSelected = cCombo(w, IDC_BACKUPS_TO_KEEP).GetSelection();
        cCombo(w, IDC_BACKUPS_TO_KEEP).Pick(3);
        cButton(w, IDOK).Click();
    });
    Window page = Open();
    cButton(page, IDC_BACKUP_OPTIONS).Click();
    EXPECT_EQ(keepCount, 4);
    EXPECT_EQ(keepSelected, 1);  // "Last 10" by default
    // The setting is the index picked, 3, and not a number of backups; the default "Last 10" is
    // index 1 in the same way.
    EXPECT_EQ(core::cConfig::Instance()->GetInt(u"BackupsToKeep", core::kSectionProfile, -1), 3);

    Send(page, UM_SYNC_STATE, 0, 1);
    EXPECT_FALSE(cButton(page, IDC_BACKUP_SYNC).IsEnabled());
    Send(page, UM_SYNC_STATE, 0, 0);
    cButton(page, IDC_BACKUP_SYNC).Click();
    EXPECT_FALSE(core::cConfig::Instance()->GetBool(u"SyncBackup", core::kSectionProfile, true));
    DestroyWindow(page);
}

// The page goes while the Restore dialog asks "Restore?": both close, unanswered, and nothing
// is copied to the PSP.
TEST_F(BackupPageTest, PageDestroyedUnderTheRestoreQuestionRestoresNothing) {
    AddSet("ULUS00001", 1000, sfo::SaveSfo("Game", "ULUS00001"));
    Window page = Open();
    bool asked = false;
    testsupport::Soon([&] {
        Window w = cRestoreDialog::Instance()->GetWindow();
        cListView(w, IDC_RESTORE_LIST).ClickRow(0);
        // Queued before OK is clicked, because that click waits for the answer. The page is
        // destroyed three levels deep: inside the question, inside the Restore dialog, inside the
        // Notify below.
        testsupport::Soon([&] {
            asked = cMessageBoxDialog::Instance() != nullptr;
            DestroyWindow(page);
        });
        cButton(w, IDOK).Click();
    });
    Notify(page, IDC_BACKUP_LIST, NM_DBLCLK, 0);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(cRestoreDialog::Instance(), nullptr);
    EXPECT_EQ(cMessageBoxDialog::Instance(), nullptr);
    EXPECT_FALSE(fs::exists(m_stick / "PSP" / "SAVEDATA" / "ULUS00001"));
}

// A restore that copies nothing says so and leaves the dialog open to try again.
TEST_F(BackupPageTest, FailedRestoreSaysSoAndKeepsTheDialogOpen) {
    AddSet("ULUS00001", 1000, sfo::SaveSfo("Game", "ULUS00001"));
    std::u16string told;
    bool stillOpen = false;
    // Each step queues the next one and is itself run by the loop of the box then open: the
    // Restore dialog, the question, the failure message, then the dialog again.
    testsupport::Soon([&] {
        Window w = cRestoreDialog::Instance()->GetWindow();
        cListView(w, IDC_RESTORE_LIST).ClickRow(0);
        testsupport::Soon([&] {
            // Under the question the backup's files go: there is nothing left to copy.
            fs::remove_all(Saves() / "ULUS00001" / "1000" / "ULUS00001");
            ui::Send(cMessageBoxDialog::Instance()->GetWindow(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED));
            testsupport::Soon([&] {
                cMessageBoxDialog* box = cMessageBoxDialog::Instance();
                if (!box) return;
                told = box->Static(IDC_MESSAGE_TITLE).GetText();
                box->Button(IDOK).Click();
                testsupport::Soon([&] {
                    stillOpen = cRestoreDialog::Instance() != nullptr;
                    // DoModal below returns only when the dialog is closed.
                    if (stillOpen) Send(cRestoreDialog::Instance()->GetWindow(), WM_CLOSE);
                });
            });
        });
        cButton(w, IDOK).Click();
    });
    const std::u16string save = u"ULUS00001";
    cRestoreDialog::DoModal(0, IDD_RESTORE, reinterpret_cast<LParam>(save.c_str()));
    EXPECT_EQ(told, u"Restore Failed");
    EXPECT_TRUE(stillOpen);
}

// Backups that could not be removed keep their tile, and the user is told.
TEST_F(BackupPageTest, FailedRemovalKeepsTheTileAndSaysSo) {
    AddSet("ULUS00001", 1000, sfo::SaveSfo("Game", "ULUS00001"));
    Window page = Open();
    List(page).ClickRow(0);
    // Set up after the page is open and the set written, since nothing under Saves can be changed
    // once the faults are installed.
    testsupport::FaultyFiles faults;
    faults.ReadOnly(Saves().string());
    faults.Install();
    std::u16string told;
    testsupport::Soon([&] {
        ASSERT_NE(cMessageBoxDialog::Instance(), nullptr);
        testsupport::Soon([&] {
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                told = box->Static(IDC_MESSAGE_TITLE).GetText();
                box->Button(IDOK).Click();
            }
        });
        cMessageBoxDialog::Instance()->Button(IDOK).Click();  // "Yes, remove"
    });
    cButton(page, IDC_BACKUP_REMOVE).Click();
    // The click has returned, so both boxes are gone; the faults end before the checks and the
    // clean-up.
    faults.Uninstall();
    EXPECT_EQ(told, u"Could Not Remove");
    EXPECT_EQ(List(page).Count(), 1);
    EXPECT_TRUE(fs::exists(Saves() / "ULUS00001" / "1000" / "ULUS00001" / "DATA.BIN"));
    DestroyWindow(page);
}

}  // namespace
