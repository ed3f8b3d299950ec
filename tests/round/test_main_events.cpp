// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"
#include "fake/WidgetProbe.h"
#include "present/BannerProbe.h"
#include "present/Spinner.h"
#include "round/frmClackon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

namespace vx::test {
namespace {

// The fake machine, with a look at every Sleep: the fake's own clock and script do the rest.
class SleepWatch final : public Platform {
public:
    // Holds a reference only; the fake must outlive this object, which the fixture ensures by
    // declaring pf before watch.
    explicit SleepWatch(FakePlatform &fake)
        : fake_(fake)
    {
    }
    std::uint32_t tickCount() override { return fake_.tickCount(); }
    // The hook runs before the fake's sleep advances the clock, so it sees the tick, the picture
    // and the widgets as they are when the pause begins.
    void sleep(int ms) override
    {
        if (onSleep)
            onSleep(ms);
        fake_.sleep(ms);
    }
    void waitUntil(std::uint32_t tick) override { fake_.waitUntil(tick); }
    void doEvents() override { fake_.doEvents(); }
    void answerWindowSystem() override { fake_.answerWindowSystem(); }
    void releaseHeldInputLater() override { fake_.releaseHeldInputLater(); }
    void randomize(double seed) override { fake_.randomize(seed); }
    double nextRandom() override { return fake_.nextRandom(); }
    QDateTime now() override { return fake_.now(); }
    [[noreturn]] void end() override { fake_.end(); }
    void beep() override { fake_.beep(); }
    SoundOutput &sound() override { return fake_.sound(); }

    // Left empty, sleep only forwards to the fake; a test sets it to inspect each pause.
    std::function<void(int)> onSleep;

private:
    FakePlatform &fake_;
};

// Each test gets a fresh form built on the watch, so every sleep the form makes passes through
// onSleep.
class MainEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // bannerBusy is a global shared by every test, so it is cleared before the form is built.
        bannerBusy = false;
        form = std::make_unique<frmClackon>(watch);
        // The fake is pointed at the new form as its target.
        pf.target = form.get();
    }
    void TearDown() override
    {
        // The form goes first; screenForm, a global that load sets to the form, is then cleared so
        // no later test finds a pointer to a destroyed window.
        form.reset();
        screenForm = nullptr;
        bannerBusy = false;
    }

    // Members are built in declaration order: pf first, then watch bound to it, then form;
    // destruction runs the other way, so the fake outlives both of its users.
    FakePlatform pf;
    SleepWatch watch{pf};
    std::unique_ptr<frmClackon> form;
};

// Accepts a measured time from 1 ms short to 32 ms over the expected one: for ms = 500, anything
// from 499 to 532 passes, which leaves room for the clock's tick steps.
void expectLasts(std::int32_t measured, double ms, const char *phase)
{
    EXPECT_GE(measured, ms - 1) << phase;
    EXPECT_LE(measured, ms + 32) << phase;
}

TEST_F(MainEvents, LoadPlaysTheIntroThenRevealsTheSettings)
{
    // One snapshot per sleep: its length, the tick when it began, a copy of the screen, and
    // whether the settings frame and the start button were both hidden.
    struct Pause {
        int ms;
        std::uint32_t tick;
        QImage picture;
        bool settingsHidden;
    };
    std::vector<Pause> pauses;
    watch.onSleep = [&](int ms) {
        // The image is copied because the surface keeps being drawn on after the pause.
        pauses.push_back({ms, pf.tickCount(), form->surface().image().copy(),
                          form->frSetting->isHidden() && form->cmdStart->isHidden()});
    };
    int yields = 0, settingsShownInYield = 0;
    // Counts yields, and any yield at which either settings control is already showing; both
    // controls must stay hidden through the whole intro.
    pf.onYield = [&] {
        ++yields;
        if (!form->frSetting->isHidden() || !form->cmdStart->isHidden())
            ++settingsShownInYield;
    };
    const std::uint32_t start = pf.tickCount();

    // The whole intro runs inside this call, so end marks the moment it finished.
    form->Form_Load();
    const std::uint32_t end = pf.tickCount();

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(screenForm, static_cast<BannerScreen *>(form.get()));
    EXPECT_FALSE(bannerBusy);

    const Surface &s = form->surface();
    // With a ratio of 1 the image's pixels match the surface's scale units, which the ink
    // comparison below relies on.
    ASSERT_EQ(s.devicePixelRatio(), 1.0);
    const int W = s.scaleWidth(), H = s.scaleHeight();
    struct Intro {
        QString text;
        bool drop;
    };
    const std::vector<Intro> intro = {
        {QStringLiteral("Welcome to"), false}, {QStringLiteral("VX"), true}, {QStringLiteral("Clackon!"), true}};

    // Three pauses: after "Welcome to" and "VX", which stay, and inside "Clackon!" before it slides out.
    ASSERT_EQ(pauses.size(), 3u);
    // Only the impact cues, in the order they were requested; the check after it confirms that no
    // other sound was asked for during load.
    const auto gan = [&] {
        std::vector<SoundRequest> out;
        for (const auto &r : pf.recorder().requests)
            if (r.name == QLatin1String("gan.wav"))
                out.push_back(r);
        return out;
    }();
    ASSERT_EQ(gan.size(), 3u) << "each intro banner lands with the impact";
    EXPECT_EQ(pf.recorder().requests.size(), 3u);
    // Each banner's entrance is timed from the end of the previous pause (that pause's tick plus
    // 500 ms); the first one is timed from the start of load.
    std::uint32_t bannerStart = start;
    for (std::size_t i = 0; i < intro.size(); ++i) {
        SCOPED_TRACE(intro[i].text.toStdString());
        const BannerGeometry g = bannerGeometry(intro[i].text, W, H);
        EXPECT_EQ(pauses[i].ms, 500);
        EXPECT_TRUE(pauses[i].settingsHidden);
        // Zero mismatching pixels between the snapshot and the banner text inked at its centred X.
        EXPECT_EQ(mismatches(pauses[i].picture, textInk(intro[i].text, g.W, g.W, g.H, g.Y), g.W, g.X, 0), 0)
            << "the text rests centred when the pause begins";
        EXPECT_EQ(gan[i].flags, 3u);
        // Welcome to slides in while VX and Clackon! drop; the impact sound marks the end of the
        // entrance.
        expectLasts(tickDiff(gan[i].tick, bannerStart), intro[i].drop ? dropMs(g) : slideInMs(g), "entrance");
        // About 100 ms of shake lies between the impact and the pause.
        expectLasts(tickDiff(pauses[i].tick, gan[i].tick), 100, "shake");
        bannerStart = pauses[i].tick + 500;
    }
    // "Clackon!" leaves: after its pause it slides out and the surface is cleared.
    expectLasts(tickDiff(end, bannerStart), slideOutMs(bannerGeometry(intro[2].text, W, H)), "slide-out");
    EXPECT_TRUE(allBlack(s.image()));

    EXPECT_GT(yields, 0);
    EXPECT_EQ(settingsShownInYield, 0) << "settings stay hidden while the intro runs";
    EXPECT_TRUE(form->frSetting->isVisible());
    EXPECT_TRUE(form->cmdStart->isVisible());

    // The keyboard table that load sets up: four rows of 13, 12, 12 and 11 characters.
    const std::array<QString, 4> rows = {QStringLiteral("1234567890-^\\"), QStringLiteral("QWERTYUIOP@["),
                                         QStringLiteral("ASDFGHJKL;:]"), QStringLiteral("ZXCVBNM,./_")};
    EXPECT_EQ(form->rs.keyRows, rows);
    // Defaults after load with untouched bars: pace 30, 30 characters, hidden position 10.
    EXPECT_EQ(form->rs.speedSetting, 30);
    EXPECT_EQ(form->rs.charCount, 30);
    EXPECT_EQ(form->lblnSpd->text(), QStringLiteral("30"));
    EXPECT_EQ(form->lblnumTxts->text(), QStringLiteral("30"));
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("10"));
}

TEST_F(MainEvents, LoadReadsTheSettingsFromTheBars)
{
    // Signals are blocked while the bars are set, so no change handler updates the round; the
    // values checked below can only come from Form_Load reading the bars itself.
    for (QScrollBar *bar : {static_cast<QScrollBar *>(form->vsnS), static_cast<QScrollBar *>(form->vsNt)})
        bar->blockSignals(true);
    form->vsnS->setValue(50);
    form->vsNt->setValue(20);
    for (QScrollBar *bar : {static_cast<QScrollBar *>(form->vsnS), static_cast<QScrollBar *>(form->vsNt)})
        bar->blockSignals(false);

    form->Form_Load();

    // Both settings are inverted from the bar values: speed 105 − 50 = 55, characters 110 − 20 =
    // 90.
    EXPECT_EQ(form->rs.speedSetting, 55);
    EXPECT_EQ(form->rs.charCount, 90);
}

void click(QWidget *w, QPoint at)
{
    // A left-button press and release at a point in w's own coordinates, each delivered
    // synchronously.
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST_F(MainEvents, SpeedAndLengthLabelsAndSettingsFollowTheirBars)
{
    form->Form_Load();
    struct Case {
        const char *what;
        std::function<void()> act;
        QLabel *label;
        const char *shown;
        std::function<int()> field;
        int expected;
    };
    // Read at check time, so each case sees the field as its action left it.
    const auto charCount = [&] { return int(form->rs.charCount); };
    const auto speed = [&] { return int(form->rs.speedSetting); };
    // The cases run in order on one form, each from where the previous one left it. After load
    // vsNt sits at 80 (30 characters); its up arrow lowers the bar to 79, which gives 31, and the
    // down arrow restores 80. A page step down from 80 gives 70, so 110 − 70 = 40. vsnS maps
    // 5..100 onto 100..5.
    const std::vector<Case> cases = {
        {"vsNt up arrow", [&] { click(form->vsNt, form->vsNt->partRect(Spinner::Part::Up).center()); }, form->lblnumTxts, "31", charCount, 31},
        {"vsNt down arrow", [&] { click(form->vsNt, form->vsNt->partRect(Spinner::Part::Down).center()); }, form->lblnumTxts, "30", charCount, 30},
        {"vsNt at Min", [&] { form->vsNt->setValue(10); }, form->lblnumTxts, "100", charCount, 100},
        {"vsNt at Max", [&] { form->vsNt->setValue(100); }, form->lblnumTxts, "10", charCount, 10},
        {"vsNt page", [&] { form->vsNt->setValue(80); form->vsNt->triggerAction(QAbstractSlider::SliderPageStepSub); }, form->lblnumTxts, "40", charCount, 40},
        {"vsnS up arrow", [&] { click(form->vsnS, form->vsnS->partRect(Spinner::Part::Up).center()); }, form->lblnSpd, "31", speed, 31},
        {"vsnS down arrow", [&] { click(form->vsnS, form->vsnS->partRect(Spinner::Part::Down).center()); }, form->lblnSpd, "30", speed, 30},
        {"vsnS at Min", [&] { form->vsnS->setValue(5); }, form->lblnSpd, "100", speed, 100},
        {"vsnS at Max", [&] { form->vsnS->setValue(100); }, form->lblnSpd, "5", speed, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(c.label->text().toStdString(), c.shown);
        EXPECT_EQ(c.field(), c.expected);
    }
}

TEST_F(MainEvents, HiddenPositionLabelFollowsChangesAndTheDraggedThumb)
{
    // After load the hidden position reads 10.
    form->Form_Load();
    QScrollBar *bar = form->hscHidP;

    // A page step from 10 lands on 30, and a single step back lands on 29.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("30"));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("29"));
    bar->setValue(10);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("10"));

    // A drag: the label shows the thumb's place before the value settles.
    bar->setSliderDown(true);
    // With the slider held down, the label must follow each new slider position.
    bar->setSliderPosition(70);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("70"));
    bar->setSliderPosition(64);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("64"));
    bar->setSliderDown(false);
    // Releasing the slider settles the value on the last position, 64, and the form's hidden
    // position agrees with it.
    EXPECT_EQ(bar->value(), 64);
    EXPECT_EQ(form->lblhid->text(), QStringLiteral("64"));
    EXPECT_EQ(form->hiddenPosition(), 64);

    // The same with the mouse on the thumb.
    bar->setValue(10);
// The thumb's rectangle as the style lays it out at value 10, so the press lands on the thumb
// itself.
const QRect thumb = scrollBarPart(*bar, QStyle::SC_ScrollBarSlider);
    ASSERT_TRUE(thumb.isValid());
    const QPointF from = thumb.center();
    // Half the bar's width to the right, which is far enough for the drag to move the position
    // above 10.
    const QPointF to = from + QPointF(bar->width() / 2.0, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    // A move with the left button held (buttons = LeftButton) is what drags the thumb.
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    const int dragged = bar->sliderPosition();
    EXPECT_GT(dragged, 10);
    EXPECT_EQ(form->lblhid->text(), QString::number(dragged)) << "during the drag";
    QMouseEvent release(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // After the release the value takes the dragged position, and the label keeps showing it.
    EXPECT_EQ(bar->value(), dragged);
    EXPECT_EQ(form->lblhid->text(), QString::number(dragged));
}

// A close request ends the process at once, wherever the game is; nothing after it runs.
// The child runs as a fresh process ("threadsafe"): a forked copy would inherit Qt's painting
// thread pool without its threads and hang in the first refresh.
class MainEventsDeathTest : public MainEvents {
protected:
    void SetUp() override
    {
        // Set for each test before any child is started.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Qt notes a missing runtime directory on stderr at start-up; give the child one of its own.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            // Static, so the directory is made once per process however many death tests run; if
            // mkdtemp fails the string stays empty and the variable is left unset.
            static std::string dir = [] {
                char pattern[] = "/tmp/vx-test-runtime-XXXXXX";
                const char *made = mkdtemp(pattern);
                return std::string(made ? made : "");
            }();
            if (!dir.empty())
                setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        }
        // The base SetUp runs last, once the environment is in place for the form and for any
        // child.
        MainEvents::SetUp();
    }
};

TEST_F(MainEventsDeathTest, CloseDuringTheIntroEndsTheProcessQuietly)
{
    // The intro's timeline from its banners' rules, each phase rounded up by a tick step.
    const int W = form->surface().scaleWidth(), H = form->surface().scaleHeight();
    // The slide-in and slide-out times come from the banner geometry plus 16 ms; the drop is taken
    // as H ms plus 16, and the shake as 100 + 16.
    const double welcomeIn = slideInMs(bannerGeometry(QStringLiteral("Welcome to"), W, H)) + 16;
    const double clackonOut = slideOutMs(bannerGeometry(QStringLiteral("Clackon!"), W, H)) + 16;
    const double drop = H + 16, shake = 116, pause = 500;
    // lastStart is when Clackon!'s drop begins: after Welcome to's slide-in, shake and pause, then
    // VX's drop, shake and pause.
    const double lastStart = welcomeIn + shake + pause + drop + shake + pause;
    // Into the first slide-in, the pause after it (the request waits for the next yield, in "VX"),
    // the last banner's shake, and its slide-out.
    for (const double at : {welcomeIn / 2, welcomeIn + shake + pause / 2, lastStart + drop + shake / 2,
                            lastStart + drop + shake + pause + clackonOut / 2}) {
        // Truncated to whole ms and added to the tick at which the child begins the load.
        const auto offset = static_cast<std::uint32_t>(at);
        SCOPED_TRACE(testing::Message() << "close at +" << offset << " ms");
        // Passes only if the child exits with code 0 and writes nothing to stderr; the line after
        // Form_Load would break the empty match if the load ever returned.
        EXPECT_EXIT(
            {
                pf.closeAt(pf.tickCount() + offset);
                form->Form_Load();
                std::fputs("Form_Load returned\n", stderr);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
}

TEST_F(MainEventsDeathTest, CloseDuringABannerDropsTheRoundStateAndEnds)
{
    // Both banner modes are checked, each in its own child.
    for (const std::int32_t mode : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        EXPECT_EXIT(
            {
                form->Form_Load();
                const std::uint32_t at = pf.tickCount() + 60;
                bool closing = false;
                // The request comes with a round in progress; the yield inside the close handler sees it dropped.
                pf.callAt(at, [&] {
                    // Planted at the close's own tick, so the round looks in progress when the
                    // close arrives.
                    form->rs.targetText = QStringLiteral("QWERTY");
                    form->rs.isPlaying = true;
                    closing = true;
                });
                pf.closeAt(at);
                pf.onAnswer = [&] {
                    // Any leftover target text or playing flag at the close handler's answer is
                    // written to stderr and fails the empty-output match.
                    if (closing && (!form->rs.targetText.isEmpty() || form->rs.isPlaying))
                        std::fputs("round state kept\n", stderr);
                };
                ShowBanner(QStringLiteral("Ready?"), mode, false);
                std::fputs("ShowBanner returned\n", stderr);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
}

TEST_F(MainEventsDeathTest, InputQueuedBehindACloseRequestRunsNoHandler)
{
    // Idle, the main loop finds a close request with a click on Start and a key behind it: the
    // close handler's answer to the window system must not start a round on the way out.
    EXPECT_EXIT(
        {
            form->Form_Load();
            pf.recorder().clock = [&] {
                // Any sound request after the close, such as the first cue of a round, reports
                // itself on stderr.
                std::fputs("a round started after the close\n", stderr);
                // The recorder still gets the current tick as the request time.
                return pf.tickCount();
            };
            QCoreApplication::postEvent(form.get(), new QCloseEvent);
            const QPointF at(5, 5);
            const QPointF global = form->cmdStart->mapToGlobal(at);
            QCoreApplication::postEvent(form->cmdStart, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                        Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(form->cmdStart, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                                        Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
            // The main loop's turn.
            QCoreApplication::processEvents();
            std::fputs("the close did not end the game\n", stderr);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
} // namespace vx::test
