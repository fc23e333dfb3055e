/*
 * Exercises the dialog layer with live Qt windows: message delivery, object lifetime, timers,
 * control wrappers, message boxes, key translation and movie tiles. Two small dialog classes
 * record what reaches them in static members, so a test can still read the records after the
 * window and its object are gone. The probe tests open a window, act on it through Send, Post, a
 * control wrapper or a Qt event, and then compare the records. Showing a message box blocks its
 * caller, so whatever inspects or answers the box has to be scheduled before the call that opens
 * it.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "imaging/Bitmap.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/AboutCorvane.h"
#include "ui/Art.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/UpdateUi.h"

using namespace ui;
using testsupport::Pump;
using testsupport::PumpUntil;

namespace {

// A dialog with one control of each kind the pages use.
constexpr int kList = 100, kCombo = 101, kCheck = 102, kSlider = 103, kProgress = 104, kText = 105;
// The static's text carries tags on purpose: ControlsReportTheUsersChoices expects to read them
// back unchanged.
const resources::cControlTemplate kProbeControls[] = {
    {kList, resources::kControlListView, u"", 0x50810005, 4, 4, 200, 80},
    {kCombo, resources::kControlCombo, u"", 0x50210003, 4, 90, 80, 60},
    {kCheck, resources::kControlCheckBox, u"Check", 0x50010003, 90, 90, 60, 10},
    {kSlider, resources::kControlTrackbar, u"", 0x50010000, 4, 106, 100, 14},
    {kProgress, resources::kControlProgress, u"", 0x50800000, 4, 124, 100, 9},
    {kText, resources::kControlStatic, u"<b>plain</b>", 0x50020000, 4, 136, 100, 9},
};
// The control count is taken from the array, so a row added above is included without a second
// edit.
const resources::cDialogTemplate kProbe = {
    900, u"Probe", 0x90C80AC8, 0, 0, 210, 150, kProbeControls, std::size(kProbeControls)};

// Records the messages that reach it, in order.
struct cProbeDialog : iDialog, tDialogClass<cProbeDialog> {
    // Counts every probe made during the whole run. OpenProbe does not reset it, so a test must
    // compare it with a value taken earlier.
    explicit cProbeDialog(Window window) : iDialog(window) { ++s_made; }
    // The number is noted before the base class handles the message, so the record keeps arrival
    // order even when handling one message causes another.
    LResult HandleMessage(Window window, unsigned message, WParam w, LParam l) override {
        s_messages.push_back(message);
        return iDialog::HandleMessage(window, message, w, l);
    }
    bool OnInitDialog(LParam) override { return true; }
    // Stored as code, then id, the reverse of MakeWParam's arguments: MakeWParam(7, 1) is recorded
    // as the pair (1, 7).
    bool OnCommand(int code, int id, Window) override {
        s_commands.push_back({code, id});
        return true;
    }
    // Keeps a copy of the notification, not the pointer, so the record does not depend on how long
    // the sender's structure lives.
    LResult OnNotify(int, const cNotify* n) override {
        s_notifies.push_back(*n);
        return 0;
    }
    bool OnTimer(unsigned id) override {
        s_timers.push_back(id);
        return true;
    }
    // One set of records is shared by all probes; what one test leaves here stays until the next
    // OpenProbe clears it.
    static inline int s_made = 0;
    static inline std::vector<unsigned> s_messages, s_timers;
    static inline std::vector<std::pair<int, int>> s_commands;
    static inline std::vector<cNotify> s_notifies;
};

// Asks a question from inside its own command handler, and notes what it finds once the
// answer is back.
struct cAskingDialog : iDialog, tDialogClass<cAskingDialog> {
    using iDialog::iDialog;
    // Runs while m_asking is still true only if the object is deleted before Show has returned
    // inside OnCommand. The flag is gathered with |=, so a later, orderly deletion cannot wipe out
    // an earlier bad one.
    ~cAskingDialog() override {
        ++s_deleted;
        s_deletedInsideItsHandler |= m_asking;
    }
    bool OnInitDialog(LParam) override { return true; }
    bool OnCommand(int, int, Window) override {
        m_asking = true;
        cMessageBoxRequest question(IDS_WARNING, IDS_QUIT_WHILE_CONVERTING);
        question.SetYesNo();
        // Blocks until the question closes, but events go on running meanwhile, so the window
        // behind this object can be destroyed during the call.
        s_answer = question.Show(m_window);
        s_windowAfterAnswer = m_window;  // a member: read from the object itself
        m_asking = false;
        return true;
    }
    bool m_asking = false;
    // The answer starts at -1 because 0 is a real result: a test that reads 0 knows the handler
    // got past Show.
    static inline int s_deleted = 0, s_answer = -1;
    static inline bool s_deletedInsideItsHandler = false;
    static inline Window s_windowAfterAnswer = 0;
};

// The records are cleared before the window is created, not after, because creation itself
// delivers messages that a test may want to read.
Window OpenProbe() {
    cProbeDialog::s_messages.clear();
    cProbeDialog::s_commands.clear();
    cProbeDialog::s_notifies.clear();
    cProbeDialog::s_timers.clear();
    return CreateDialogIndirectParam(kProbe, 0, &cProbeDialog::DialogProc, 0);
}

class DialogTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget is made. The configuration is a shared
    // instance, so it is read anew for each test, after the world member has been constructed.
    void SetUp() override {
        testsupport::EnsureApplication();
        core::cConfig::Instance()->Reload();
    }
    // Google Test builds a new fixture for each test, so this is set up before SetUp runs and torn
    // down after the test body ends.
    testsupport::TestWorld world;
};

TEST_F(DialogTest, ObjectLivesExactlyAsLongAsItsWindow) {
    int before = cProbeDialog::s_made;
    Window window = OpenProbe();
    ASSERT_TRUE(window);
    // The first message made the object; WM_INITDIALOG found it in place.
    ASSERT_GE(cProbeDialog::s_messages.size(), 2u);
    EXPECT_EQ(cProbeDialog::s_messages[0], WM_SETFONT);
    EXPECT_EQ(cProbeDialog::s_messages[1], WM_INITDIALOG);
    EXPECT_NE(cProbeDialog::Instance(), nullptr);

    // Closing by the window's close button goes through WM_CLOSE to the base OnClose.
    QCloseEvent close;
    // sendEvent delivers the event before it returns, so the window's end can be checked on the
    // next line without running the event loop.
    QApplication::sendEvent(WidgetOf(window), &close);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(cProbeDialog::Instance(), nullptr);
    EXPECT_EQ(Send(window, WM_COMMAND), 0);  // a window that is gone answers 0

    // The new window must not get the old handle back, or a caller still holding the closed
    // window's handle would reach this one.
    Window again = OpenProbe();
    EXPECT_NE(again, window);
    EXPECT_EQ(cProbeDialog::s_made, before + 2);
    DestroyWindow(again);
}

TEST_F(DialogTest, WindowDestroyedUnderItsOwnQuestionKeepsItsObjectUntilTheHandlerReturns) {
    Window window = CreateDialogIndirectParam(kProbe, 0, &cAskingDialog::DialogProc, 0);
    ASSERT_TRUE(window);
    // The count covers the whole run, so the check below looks for exactly one deletion more than
    // this starting value.
    const int deleted = cAskingDialog::s_deleted;
    // While the question is open the window goes (the program quits): the question closes,
    // unanswered, and the handler finishes on an object that is still there.
    testsupport::Soon([&] {
        ASSERT_NE(cMessageBoxDialog::Instance(), nullptr);
        DestroyWindow(window);
    });
    // Returns only when the handler has finished, which includes the whole life of the question.
    // The destruction therefore had to be scheduled beforehand, and the checks below see the state
    // after the handler.
    Send(window, WM_COMMAND, MakeWParam(1, BN_CLICKED));
    EXPECT_FALSE(cAskingDialog::s_deletedInsideItsHandler);
    // An unanswered question gives 0, the same result as No, so the handler does not take the
    // shutdown for a Yes.
    EXPECT_EQ(cAskingDialog::s_answer, 0);
    EXPECT_EQ(cAskingDialog::s_windowAfterAnswer, 0u);
    EXPECT_EQ(cAskingDialog::s_deleted, deleted + 1);  // and then it went
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(cAskingDialog::Instance(), nullptr);
    EXPECT_EQ(cMessageBoxDialog::Instance(), nullptr);
}

TEST_F(DialogTest, SendFromAnotherThreadWaitsForTheWindowThread) {
    Window window = OpenProbe();
    std::atomic<bool> returned{false};
    // The thread uses this function's locals by reference, so it must be joined before they go out
    // of scope.
    std::thread sender([&] {
        Send(window, WM_COMMAND, MakeWParam(7, 1));
        returned = true;
    });
    // The call cannot complete until this thread runs its events.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Sleeping runs no events on this thread, so the message is still waiting. PumpUntil then runs
    // the loop, which lets the handler run and the sender go on.
    EXPECT_FALSE(returned);
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    sender.join();
    // The record vector has no lock; it is read only after the sending thread has been joined.
    ASSERT_EQ(cProbeDialog::s_commands.size(), 1u);
    EXPECT_EQ(cProbeDialog::s_commands[0], std::make_pair(1, 7));

    // Post does not wait, and arrives once the loop runs.
    Post(window, WM_COMMAND, MakeWParam(8, 0));
    EXPECT_EQ(cProbeDialog::s_commands.size(), 1u);
    Pump(20);
    EXPECT_EQ(cProbeDialog::s_commands.size(), 2u);
    DestroyWindow(window);
}

TEST_F(DialogTest, TimersTickUntilKilledAndDieWithTheWindow) {
    Window window = OpenProbe();
    SetTimer(window, 3, 10);
    // Waiting for two ticks shows that the timer repeats instead of firing once.
    EXPECT_TRUE(PumpUntil([] { return cProbeDialog::s_timers.size() >= 2; }));
    KillTimer(window, 3);
    size_t ticks = cProbeDialog::s_timers.size();
    // Fifty milliseconds is five times the timer's interval, so a timer that survived KillTimer
    // would have time to show itself.
    Pump(50);
    EXPECT_EQ(cProbeDialog::s_timers.size(), ticks);
    EXPECT_EQ(cProbeDialog::s_timers[0], 3u);
    // This second timer is left running on purpose: destroying the window has to stop it, and the
    // tick count must not move.
    SetTimer(window, 4, 10);
    DestroyWindow(window);
    Pump(50);
    EXPECT_EQ(cProbeDialog::s_timers.size(), ticks);
}

TEST_F(DialogTest, ListViewRowsSortHitTestAndChecks) {
    Window window = OpenProbe();
    cListView list(window, kList);
    list.SetCheckBoxes(true);
    list.AddColumn(u"Name", 120);
    list.AddColumn(u"Size", 60);
    // The names tell this order from a plain character comparison, which would put both
    // capitalised names ahead of "alp" and "delta".
    const char16_t* names[] = {u"delta", u"Alpha", u"alp", u"Charlie"};
    for (const char16_t* name : names) {
        // Row -1 appends, and the returned index is used for the second column. The sort key
        // travels as the row's value, because Sort hands the comparison function these values and
        // not the texts.
        int row = list.InsertRow(-1, name, static_cast<intptr_t>(MakeSortKey(name)));
        list.SetSubItem(row, 1, u"1 KB");
    }
    list.SetChecked(1, true);
    list.Sort(&CompareSortKeys, 0);
    // By the first four characters without regard to case; "alp" ends its key early.
    std::vector<std::u16string> order;
    for (int i = 0; i < list.Count(); ++i) order.push_back(list.GetSubItem(i, 0));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"alp", u"Alpha", u"Charlie", u"delta"}));
    EXPECT_TRUE(list.IsChecked(1));  // the check went with its row
    EXPECT_EQ(list.GetSubItem(1, 1), u"1 KB");

    int x = 0, y = 0;
    ASSERT_TRUE(list.RowCenter(2, x, y));
    EXPECT_EQ(list.HitTest(x, y), 2);
    // A height far below the four rows hits none of them, which is reported as -1.
    EXPECT_EQ(list.HitTest(x, 10000), -1);

    list.ClickRow(2, true);
    EXPECT_TRUE(list.IsChecked(2));
    // back() on an empty vector is undefined, so the test stops here if the click produced no
    // notification.
    ASSERT_FALSE(cProbeDialog::s_notifies.empty());
    const cNotify& click = cProbeDialog::s_notifies.back();
    EXPECT_EQ(click.code, NM_CLICK);
    EXPECT_EQ(click.item, 2);
    EXPECT_EQ(list.GetSelection(), 2);
    DestroyWindow(window);
}

TEST_F(DialogTest, ControlsReportTheUsersChoices) {
    Window window = OpenProbe();
    cCombo combo(window, kCombo);
    // The 0 ends the list, as no length is passed. With 99999 skipped, the combo holds two entries
    // at indexes 0 and 1, which is why SetSelection(1) is the last valid choice.
    const unsigned ids[] = {IDS_KEEP_ALL_BACKUPS, 99999, IDS_KEEP_LAST_10, 0};
    iDialog* dialog = cProbeDialog::Instance();
    dialog->FillComboFromStrings(kCombo, ids);
    EXPECT_EQ(combo.Count(), 2);  // the id without a text is left out
    combo.SetSelection(1);
    EXPECT_TRUE(cProbeDialog::s_commands.empty());  // selecting from code sends nothing
    // Pick acts as the user would, so unlike SetSelection it sends the dialog one command.
    combo.Pick(0);
    ASSERT_EQ(cProbeDialog::s_commands.size(), 1u);
    EXPECT_EQ(cProbeDialog::s_commands[0], std::make_pair(CBN_SELCHANGE, kCombo));

    // A setting that is false leaves the box as the template set it.
    core::cConfig::Instance()->SetBool(u"Probe", core::kSectionCorvane, false);
    dialog->CheckIfConfigSet(u"Probe", core::kSectionCorvane, kCheck);
    EXPECT_FALSE(cButton(window, kCheck).IsChecked());
    // A setting that is absent counts as set and checks the box. This has to come after the false
    // case: a false setting does not uncheck, so with the box already checked that case would
    // fail.
    dialog->CheckIfConfigSet(u"Missing", core::kSectionCorvane, kCheck);
    EXPECT_TRUE(cButton(window, kCheck).IsChecked());

    cTrackbar(window, kSlider).SetRange(0, 10);
    // Stands for the user letting go of the slider at 7: the position changes and the dialog is
    // notified.
    cTrackbar(window, kSlider).Release(7);
    ASSERT_FALSE(cProbeDialog::s_notifies.empty());
    EXPECT_EQ(cProbeDialog::s_notifies.back().code, NM_RELEASEDCAPTURE);
    EXPECT_EQ(cTrackbar(window, kSlider).GetPos(), 7);

    // A marquee keeps the range and position to come back to.
    cProgress progress(window, kProgress);
    progress.SetRange(0, 1024);
    progress.SetPos(300);
    progress.SetMarquee(true);
    // A position set during the marquee is remembered as well, so 400 comes back afterwards and
    // not the 300 from before.
    progress.SetPos(400);
    progress.SetMarquee(false);
    EXPECT_EQ(progress.GetMaximum(), 1024);
    EXPECT_EQ(progress.GetPos(), 400);

    // Static texts are shown as they are, never as markup.
    EXPECT_EQ(cStatic(window, kText).GetText(), u"<b>plain</b>");
    DestroyWindow(window);
}

// Answers the next message box, wherever it is opened from, once it is up.
void AnswerMessageBox(int button, bool viaClose = false) {
    // The timer must outlive this function, which returns before any box is open, so it is made on
    // the heap and disposes of itself after answering.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [=] {
        cMessageBoxDialog* box = cMessageBoxDialog::Instance();
        // No box yet: the timer keeps repeating, and the next tick looks again.
        if (!box) return;
        // Stopped before the box is answered, so that no further tick can answer a box opened
        // later. deleteLater is used because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (viaClose) {
            QCloseEvent close;
            QApplication::sendEvent(WidgetOf(box->GetWindow()), &close);
        } else {
            box->Button(button).Click();
        }
    });
    timer->start(5);
}

TEST_F(DialogTest, MessageBoxAnswers) {
    // Where viaClose is set the button is not used, hence its 0. OK and Yes share IDOK and give 1;
    // No and the close button both give 0.
    struct Case {
        bool yesNo;
        int button;
        bool viaClose;
        int expected;
    } cases[] = {
        {false, IDOK, false, 1},    {false, 0, true, 0}, {true, IDOK, false, 1},
        {true, IDCANCEL, false, 0}, {true, 0, true, 0},
    };
    for (const Case& c : cases) {
        cMessageBoxRequest request(IDS_WARNING, IDS_QUIT_WHILE_CONVERTING);
        if (c.yesNo) request.SetYesNo();
        bool secondShown = false;
        std::u16string first;
        // Reads the box while it is up, since its controls are gone once Show returns. A failed
        // ASSERT here leaves only the lambda, not the test.
        testsupport::Soon([&] {
            cMessageBoxDialog* box = cMessageBoxDialog::Instance();
            ASSERT_NE(box, nullptr);
            secondShown = box->Button(IDCANCEL).IsVisible();
            first = box->Button(IDOK).GetText();
            EXPECT_EQ(box->Static(IDC_MESSAGE_TITLE).GetText(), u"Warning");
        });
        AnswerMessageBox(c.button, c.viaClose);
        EXPECT_EQ(request.Show(0), c.expected);
        EXPECT_EQ(secondShown, c.yesNo);
        EXPECT_EQ(first, c.yesNo ? u"Yes" : u"OK");
        // The box must be gone before the next round, whose timer would otherwise find this one
        // and answer it.
        EXPECT_EQ(cMessageBoxDialog::Instance(), nullptr);
    }
}

TEST_F(DialogTest, WindowsOfAFixedSizeOfferNoMaximizeButton) {
    Qt::WindowFlags flags;
    QSize minimum, maximum;
    testsupport::Soon([&] {
        // Flags and sizes are copied out while the box is open; the widget cannot be asked after
        // Show has returned.
        QWidget* widget = WidgetOf(cMessageBoxDialog::Instance()->GetWindow());
        flags = widget->windowFlags();
        minimum = widget->minimumSize();
        maximum = widget->maximumSize();
    });
    AnswerMessageBox(IDOK);
    cMessageBoxRequest(IDS_WARNING, IDS_QUIT_WHILE_CONVERTING).Show(0);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // These two hints also prove that the lambda ran, because untouched flags would be empty and
    // pass the check above.
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    // Equal minimum and maximum sizes are what keep Qt from letting the user resize the window.
    EXPECT_EQ(minimum, maximum);
}

TEST_F(DialogTest, MessageBoxAskedFromAnotherThreadWaitsForTheAnswer) {
    // Starts at -1, which is neither answer, so the wait below can tell "not yet answered" from
    // No.
    std::atomic<int> answer{-1};
    std::thread asker([&] {
        cMessageBoxRequest request(IDS_WARNING, IDS_QUIT_WHILE_CONVERTING);
        request.SetYesNo();
        answer = request.Show(0);
    });
    // The timer belongs to this thread and ticks only while PumpUntil runs events here, so it is
    // started first and fires during the wait.
    AnswerMessageBox(IDOK);
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    asker.join();
    EXPECT_EQ(answer, 1);
}

TEST_F(DialogTest, AboutBoxShowsVersionOpensOnceAndOpensOnlyWebAddresses) {
    std::vector<std::u16string> opened;
    // The hook stands in for the browser: it records each target and reports success. It refers to
    // a local vector, so it has to be removed before the test ends.
    SetOpenHook([&](const std::u16string& target) {
        opened.push_back(target);
        return true;
    });
    Window about = cAboutCorvane::CreateModeless(0, IDD_ABOUT, 0);
    ASSERT_TRUE(about);
    EXPECT_EQ(cStatic(about, IDC_ABOUT_VERSION).GetText(), u"Version 2.1.5 (296)");
    EXPECT_EQ(cAboutCorvane::CreateModeless(0, IDD_ABOUT, 0), about);  // brought forward, not doubled
    cButton(about, IDC_ABOUT_WEB).Click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], cAboutCorvane::WebAddress());

    // Enter and Escape both close the box.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The key pressed in the first round closed the box, so the second round gets a newly made
        // one.
        Window box = cAboutCorvane::CreateModeless(0, IDD_ABOUT, 0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(WidgetOf(box), &press);
        EXPECT_FALSE(IsWindow(box)) << key;
    }

    // Schemes other than the web's are refused, and so are an empty text and a web scheme with no
    // host after it.
    for (const char16_t* refused :
         {u"file:///etc/passwd", u"javascript:alert(1)", u"ssh://host/", u"", u"http://"})
        EXPECT_FALSE(OpenUrl(refused))
            << std::string(refused, refused + std::char_traits<char16_t>::length(refused));
    // Still the single entry from the button click: the refused targets never got as far as the
    // hook.
    EXPECT_EQ(opened.size(), 1u);
    SetOpenHook(nullptr);
}

// A download page that no browser could open is not passed over in silence.
TEST_F(DialogTest, DownloadPageThatCannotBeOpenedSaysSo) {
    std::vector<std::u16string> opened;
    for (bool opens : {true, false}) {
        // The returned value decides the round: true means the page was opened, false that no
        // browser could do it.
        SetOpenHook([&](const std::u16string& target) {
            opened.push_back(target);
            return opens;
        });
        std::u16string told;
        testsupport::Soon([&] {
            // When the page opens there is no box, so the pointer is null and the told text stays
            // empty, as the check expects.
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                told = box->Static(IDC_MESSAGE_TEXT).GetText();
                box->Button(IDOK).Click();
            }
        });
        cUpdateBoxes(0).OpenUrl(u"https://example.org/get");
        // Without a box nothing else runs events in that round, so the scheduled lambda is given
        // its turn here, while the variable it refers to still exists.
        Pump(20);
        EXPECT_EQ(told,
                  opens ? u"" : u"No web browser could open the download page:\nhttps://example.org/get");
    }
    EXPECT_EQ(opened.size(), 2u);
    SetOpenHook(nullptr);
}

// The key holds four letters without regard to case, so "abcdX" and "abcdY" compare equal, while
// "ab" sorts before "abc" because it ends sooner.
TEST_F(DialogTest, SortKeysCompareLikeTheirFirstFourLetters) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"abcd", u"ABCD", 0}, {u"abcdX", u"abcdY", 0}, {u"ab", u"abc", -1}, {u"b", u"a", 1}, {u"", u"a", -1},
    };
    for (const Case& c : cases) {
        int result = CompareSortKeys(MakeSortKey(c.a), MakeSortKey(c.b), 0);
        // Reduces the result to -1, 0 or 1, since only its sign matters and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST_F(DialogTest, KeysReachTheDialogAsKeyCodes) {
    Window window = OpenProbe();
    cListView list(window, kList);
    struct Case {
        int qtKey;
        int key;
    } cases[] = {
        {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_A, 'A'},
        {Qt::Key_Odiaeresis, 0xD6},
        {Qt::Key_F2, VK_F1 + 1},
        {Qt::Key_Period, 0},  // Qt's number for '.' is VK_DELETE's: it must not remove a row
    };
    for (const Case& c : cases) {
        // Cleared for each key, so that a size of one means this key press and no other.
        cProbeDialog::s_notifies.clear();
        list.PressKey(c.qtKey);
        ASSERT_EQ(cProbeDialog::s_notifies.size(), 1u) << c.qtKey;
        EXPECT_EQ(cProbeDialog::s_notifies[0].code, LVN_KEYDOWN);
        EXPECT_EQ(cProbeDialog::s_notifies[0].key, c.key) << c.qtKey;
    }

    // The window's hook sees the keys of its controls first, and may take them. (A key the
    // control leaves goes on to the dialog, and past the hook again.)
    std::vector<std::pair<int, int>> hooked;
    SetWindowKeyHook(window, [&](int key, int modifiers) {
        // Skips a repeat of the last entry, because a key the control leaves passes the hook
        // twice. The presses below differ in key or modifiers, so none of them is lost.
        if (hooked.empty() || hooked.back() != std::make_pair(key, modifiers))
            hooked.push_back({key, modifiers});
        // Returning true takes the key: Tab never reaches the dialog, other keys go on.
        return key == VK_TAB;
    });
    // Returns how many notifications the press caused: 0 if the hook took the key, 1 if it reached
    // the dialog.
    auto press = [&](int qtKey, Qt::KeyboardModifiers modifiers) {
        cProbeDialog::s_notifies.clear();
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        QApplication::sendEvent(list.Widget(), &event);
        return cProbeDialog::s_notifies.size();
    };
    // Qt reports Shift+Tab as a key of its own, Backtab. The hook is to see it as VK_TAB with the
    // shift modifier kept.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), 0u);
    // The keypad modifier has no counterpart and is dropped, leaving plain Alt; the Meta modifier
    // in the next press becomes MOD_WIN.
    EXPECT_EQ(press(Qt::Key_O, Qt::AltModifier | Qt::KeypadModifier), 1u);
    EXPECT_EQ(press(Qt::Key_O, Qt::AltModifier | Qt::MetaModifier), 1u);
    EXPECT_EQ(hooked, (std::vector<std::pair<int, int>>{
                          {VK_TAB, MOD_CONTROL | MOD_SHIFT}, {'O', MOD_ALT}, {'O', MOD_ALT | MOD_WIN}}));
    // With the hook gone Tab reaches the dialog again, and the record stays at three entries.
    SetWindowKeyHook(window, nullptr);
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), 1u);
    EXPECT_EQ(hooked.size(), 3u);

    EXPECT_EQ(KeyName('O', MOD_ALT), u"Alt+O");
    // Each name gets its first letter not already taken, in upper case. "Movies" finds M used and
    // takes O, "3 D" skips the digit and the space, and "MOM" has nothing left and gets 0.
    EXPECT_EQ(ChooseLetterKeys({u"Music", u"Movies", u"3 D", u"\u00e9t\u00e9", u"MOM"}),
              (std::vector<int>{'M', 'O', 'D', 0xC9, 0}));
    DestroyWindow(window);
}

TEST_F(DialogTest, MovieTilesAreCutToSizeWithTheThumbnailOpaque) {
    // A half-transparent thumbnail wider than its place: drawn opaque from column 22, cut at 70.
    imaging::BitmapPtr thumbnail = imaging::MakeBitmap(60, 10, 32, true);
    ASSERT_TRUE(thumbnail);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 60; ++x) {
            // Four bytes to a pixel; the fourth is the opacity, here 0x80, about half.
            uint8_t* p = thumbnail->Row(y) + x * 4;
            p[0] = 0x30, p[1] = 0x20, p[2] = 0x10, p[3] = 0x80;
        }
    for (unsigned art : {IDB_MOVIE_TILE, IDB_MOVIE_TILE_CHECKED}) {
        imaging::BitmapPtr tile = MovieTileBitmap(art, thumbnail.get());
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->m_width, uint32_t(kMovieTileWidth));
        EXPECT_EQ(tile->m_height, uint32_t(kMovieTileHeight));
        EXPECT_EQ(tile->m_bitsPerPixel, 32);
        // The same art without a thumbnail, to compare with where the thumbnail must not have
        // drawn.
        imaging::BitmapPtr plain = MovieTileBitmap(art);
        ASSERT_TRUE(plain);
        auto pixel = [](const imaging::cBitmap& b, int x, int y) {
            const uint8_t* p = b.Row(uint32_t(y)) + x * 4;
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // The first and last columns the thumbnail covers: from 22 its 60 columns would run to 81,
        // so the edge at 70 leaves 48 of them. The colours must come through unblended, with only
        // the opacity raised to 0xFF.
        for (int x : {22, kMovieTileWidth - 1})
            EXPECT_EQ(pixel(*tile, x, 5), (std::vector<int>{0x30, 0x20, 0x10, 0xFF}));
        // Beside the thumbnail and below it, the tile's own picture.
        EXPECT_EQ(pixel(*tile, 21, 5), pixel(*plain, 21, 5));
        // Column 30 lies within the thumbnail's width, but row 20 is below its ten rows.
        EXPECT_EQ(pixel(*tile, 30, 20), pixel(*plain, 30, 20));
    }
}

}  // namespace
