// Shared set-up of the media page tests: a world with the settings reloaded and logging on, an
// offscreen application, a stick, and helpers that answer the program's message box.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "platform/Text.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

namespace pagetest {

namespace fs = std::filesystem;

inline std::string Utf8(const std::u16string& text) {
    return platform::ToUtf8(text);
}
inline std::u16string Utf16(const std::string& text) {
    return platform::FromUtf8(text);
}

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureApplication();
        core::cConfig* config = core::cConfig::Instance();
        config->Reload();
        config->SetBool(u"DebugMode", core::kSectionCorvane, true);
        core::SetLogPath((m_world.Root() / "log.txt").string());
        m_stick = m_world.Root() / "stick";
        testsupport::TestWorld::WriteFile(m_stick / "MEMSTICK.IND", "");
        fs::create_directories(m_stick / "PSP" / "SAVEDATA");
        syncing::cSyncManager::Instance()->SetDrive(Utf16(m_stick.string()));
        syncing::cSyncManager::Instance()->SetConnected(true);
        ui::SetOpenHook([this](const std::u16string& target) {
            m_opened.push_back(target);
            return true;
        });
    }
    void TearDown() override {
        ui::SetOpenHook(nullptr);
        core::SetLogPath("log.txt");
        syncing::cSyncManager::Instance()->SetConnected(false);
    }

    std::string LogText() const { return testsupport::TestWorld::ReadFile(m_world.Root() / "log.txt"); }
    fs::path Home() const { return m_world.Home(); }

    static void WriteImage(const fs::path& path, int width, int height, const char* format, QColor colour) {
        fs::create_directories(path.parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
    }

    // Sends a notification from a list as the list itself would.
    static void Notify(ui::Window dialog, int listId, int code, int row, int x = 0, int key = 0) {
        ui::cNotify notify;
        notify.from = dialog;
        notify.id = listId;
        notify.code = code;
        notify.item = row;
        notify.x = x;
        notify.key = key;
        ui::Send(dialog, ui::WM_NOTIFY, ui::WParam(listId), reinterpret_cast<ui::LParam>(&notify));
    }

    // Answers the next message box with yes (its first button) or no, once the event loop runs
    // inside it; asked is set when there was a box to answer.
    static void AnswerNextQuestion(bool yes, bool* asked) {
        *asked = false;
        testsupport::Soon([=] {
            ui::cMessageBoxDialog* box = ui::cMessageBoxDialog::Instance();
            if (!box) return;
            *asked = true;
            ui::Send(box->GetWindow(), ui::WM_COMMAND, ui::MakeWParam(yes ? IDOK : IDCANCEL, ui::BN_CLICKED));
        });
    }

    testsupport::TestWorld m_world;
    fs::path m_stick;
    std::vector<std::u16string> m_opened;
};

}  // namespace pagetest
