// Shared by the page tests: the offscreen application, a world with the main window open, a
// sync held running, and waiting on the window thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>

#include "core/Config.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "tests/support/TestWorld.h"
#include "ui/CoreLink.h"
#include "ui/CorvaneDialog.h"
#include "ui/Window.h"

namespace pagetest {

// Runs the window thread's events until done() or the time is up; true when done.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs f once a modal dialog's own loop is running (f is given control while the opener blocks).
inline void WhenModal(const std::function<bool()>& ready, std::function<void()> f) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        f();
    });
    timer->start(5);
}

// The core's part in switching the main window's buttons, as the application core does it.
class cButtonLink : public ui::iCoreLink {
public:
    ui::Window CoreWindow() override { return 0; }
    void SetMainWindow(ui::Window window) override { m_main = window; }
    void SetStatusWindow(ui::Window) override {}
    void SetStatusIds(unsigned, unsigned) override {}
    void SetStatus(const char16_t*, const char16_t*) override {}
    void ShowFreeSpace() override {}
    void SetLastSync(int64_t) override {}
    void EnablePageButtons(bool enable) override {
        for (int id : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
            ui::Send(m_main, ui::UM_ENABLE_BUTTON, ui::WParam(id), enable ? 1 : 0);
    }
    void EnableBookmarksButton(bool enable) override {
        ui::Send(m_main, ui::UM_ENABLE_BUTTON, ui::WParam(IDC_PAGE_BOOKMARKS), enable ? 1 : 0);
    }
    ui::Window m_main = 0;
};

// A fresh world (HOME and the settings in a temporary folder) with the main window open.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::cConfig::Instance()->Reload();
        syncing::cSyncManager::Instance()->SetConnected(false);
        ui::SetCoreLink(&m_link);
    }
    void TearDown() override {
        if (m_main) ui::DestroyWindow(m_main);
        ui::SetCoreLink(nullptr);
        QCoreApplication::processEvents();
    }
    void OpenMain() {
        m_main = ui::cCorvaneDialog::CreateModeless(0, IDD_MAIN, 0);
        ASSERT_NE(m_main, 0u);
    }
    // Presses a tool-bar button; the page it opens.
    ui::Window ShowPage(unsigned command) {
        ui::cToolBar(m_main, IDC_TOOLBAR).Press(command);
        return m_main ? ui::cCorvaneDialog::Instance()->CurrentPage() : 0;
    }
    core::cConfig* Config() { return core::cConfig::Instance(); }
    std::filesystem::path Home() const { return m_world.Home(); }

    testsupport::TestWorld m_world;
    cButtonLink m_link;
    ui::Window m_main = 0;
};

// Holds a real sync running: the stick is a folder of the world, and the sync thread waits in
// its first report until Release.
class cHeldSync : public syncing::cNullStatusSink {
public:
    bool Start(const std::filesystem::path& stick) {
        std::filesystem::create_directories(stick / "PSP");
        std::filesystem::create_directories(stick / ".corvane");
        testsupport::TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
        syncing::cSyncManager* sync = syncing::cSyncManager::Instance();
        sync->SetWaitScale(0);
        sync->SetDrive(stick.u16string());
        sync->SetConnected(true);
        sync->SetStatusSink(this);
        return sync->StartSync();
    }
    void Release() {
        {
            std::lock_guard guard(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
        syncing::cSyncManager* sync = syncing::cSyncManager::Instance();
        sync->WaitForSync();
        sync->SetStatusSink(nullptr);
        sync->SetConnected(false);
    }
    ~cHeldSync() override {
        if (!m_released) Release();
    }
    void SyncStarted() override {
        std::unique_lock guard(m_lock);
        m_wake.wait(guard, [this] { return m_released; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
};

}  // namespace pagetest

// The tests' own main: the window layer needs an application object, offscreen.
#define CORVANE_PAGE_TEST_MAIN                     \
    int main(int argc, char** argv) {              \
        setenv("QT_QPA_PLATFORM", "offscreen", 0); \
        QApplication app(argc, argv);              \
        ::testing::InitGoogleTest(&argc, argv);    \
        return RUN_ALL_TESTS();                    \
    }
