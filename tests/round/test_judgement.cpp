// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/GameFixture.h"
#include "platform/Rounding.h"
#include "present/Spinner.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <optional>
#include <random>

// Declares a function exported by Qt GUI that no public header declares. It delivers key events as
// if they came from the window system, through focus routing.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text = QString(), bool autorep = false, ushort count = 1);
QT_END_NAMESPACE

namespace vx::test {
namespace {

// 48 characters in all, matched by the 0 to 47 index used by the key flood.
const QString keyboardRows = QStringLiteral("1234567890-^\\QWERTYUIOP@[ASDFGHJKL;:]ZXCVBNM,./_");

// The record's rules that hold after every key.
void expectInvariants(const RoundState &rs)
{
    // Every judged key counts once as Perfect, Great or Good, or as a miss.
    EXPECT_EQ(rs.hitCount, rs.perfectCount + rs.greatCount + rs.goodCount);
    EXPECT_EQ(rs.missTotal, rs.missCount);
    EXPECT_LE(rs.combo, rs.maxCombo);
    // Only an upper limit: GaugeLimitsAndTheMissThatStopsJudging shows the gauge going below 0.
    EXPECT_LE(rs.gauge, 20);
}

// A round in play, as set-up and the round procedure leave it, with the handlers called directly.
class KeyJudgement : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        prepare();
    }

    // A fresh round on the same window: the line at x = 120, nothing judged yet.
    void prepare()
    {
        // The strip gets font size 16 and a height of one text line, at width 366.
        Surface &txt = form->picTxt->surface();
        txt.setFontSize(16);
        form->picTxt->moveTo(0, 0, 366, toInt32(txt.textHeight()));
        txt.setBackColor(rgb(0, 0, 0));
        // Each case starts from a default-built record; only the fields below are set.
        form->rs = RoundState{};
        RoundState &rs = form->rs;
        rs.isPlaying = true;
        rs.targetText = QStringLiteral("QWERTYUIOP");
        // Every judgeX check in these tests expects this 120.
        rs.textLeft = 120;
        // The gauge starts at 5, so a hit gives 6 and a miss 4.
        rs.gauge = 5;
        // The first-key case leaves this at 0 and expects a Perfect.
        rs.lastHitTick = 0;
        form->setWindowTitle(QStringLiteral("VX-Clackon!"));
    }

    RoundState &rs() { return form->rs; }
    // The unsigned tick count cast to int32, in the same form as lastHitTick, so differences wrap
    // the way the handler's do.
    std::int32_t tick() { return static_cast<std::int32_t>(pf.tickCount()); }
    double width(const QString &ch) { return form->picTxt->surface().textWidth(ch); }
    // Makes the last judged key `ms` milliseconds old.
    void lastKeyAgo(std::int32_t ms) { rs().lastHitTick = tick() - ms; }
    void press(char32_t c)
    {
        // Calls the handler directly, bypassing Qt's key delivery, and checks the record's rules
        // after every key.
        form->Form_KeyPress(c);
        expectInvariants(rs());
    }
};

TEST_F(KeyJudgement, HitsAreJudgedByTheTimeSinceTheLastJudgedKey)
{
    // color is the expected judgeColor value; perfect, great and good are the expected counts
    // after one hit.
    struct Case {
        std::optional<std::int32_t> elapsed; // none: the first key of the round
        const char *text;
        double points;
        const char *sound;
        std::int32_t color;
        int perfect, great, good;
        int combo;
    };
    // The bands are under 500 ms for Perfect, 500 to 1999 for Great, 2000 and over for Good. A
    // Good also drops the combo to 0, and a negative elapsed counts as Perfect.
    const std::vector<Case> cases = {
        {std::nullopt, "Perfect!", 500, "perfect.wav", 0x00FFFF, 1, 0, 0, 1},
        {0, "Perfect!", 500, "perfect.wav", 0x00FFFF, 1, 0, 0, 1},
        {499, "Perfect!", 500, "perfect.wav", 0x00FFFF, 1, 0, 0, 1},
        {500, "Great!", 300, "great.wav", 0x00FF00, 0, 1, 0, 1},
        {1999, "Great!", 300, "great.wav", 0x00FF00, 0, 1, 0, 1},
        {2000, "Good!", 100, "good.wav", 0xFF0000, 0, 0, 1, 0},
        {5000, "Good!", 100, "good.wav", 0xFF0000, 0, 0, 1, 0},
        {-300, "Perfect!", 500, "perfect.wav", 0x00FFFF, 1, 0, 0, 1}, // a clock that stepped back
    };
    for (const Case &c : cases) {
        prepare();
        SCOPED_TRACE(c.elapsed ? std::to_string(*c.elapsed) + " ms" : std::string("first key"));
        if (c.elapsed)
            lastKeyAgo(*c.elapsed);
        rs().score = 0;
        // Counts taken before the key, so each case checks exactly one new request.
        const std::size_t sounds = pf.recorder().requests.size();
        const int beeps = pf.beeps;
        // The line moves right by the width of the typed character, so the rest of the text stays
        // where it was.
        const double expectedLeft = 120 + width(QStringLiteral("Q"));

        press(U'Q');

        EXPECT_EQ(rs().judgeText, QString::fromLatin1(c.text));
        EXPECT_EQ(rs().judgeColor, c.color);
        EXPECT_EQ(rs().score, c.points);
        EXPECT_EQ(rs().perfectCount, c.perfect);
        EXPECT_EQ(rs().greatCount, c.great);
        EXPECT_EQ(rs().goodCount, c.good);
        EXPECT_EQ(rs().missCount, 0);
        EXPECT_EQ(rs().hitCount, 1);
        EXPECT_EQ(rs().combo, c.combo);
        ASSERT_EQ(pf.recorder().requests.size(), sounds + 1);
        EXPECT_EQ(pf.recorder().requests.back().name, QString::fromLatin1(c.sound));
        // Cues play asynchronously, with no default sound when a file cannot play.
        EXPECT_EQ(pf.recorder().requests.back().flags, SndAsync | SndNoDefault);
        EXPECT_EQ(pf.beeps, beeps) << "only a miss beeps";
        // lastHitTick takes the tick after the cue was requested.
        EXPECT_EQ(rs().lastHitTick, tick());
        EXPECT_EQ(rs().lastKey, QStringLiteral("Q"));
        // judgeX takes textLeft from before the key.
        EXPECT_EQ(rs().judgeX, 120) << "where the line stood at the key";
        EXPECT_EQ(rs().judgeFade, 1.0f);
        EXPECT_EQ(rs().missFlag, 0);
        EXPECT_FLOAT_EQ(rs().textLeft, static_cast<float>(expectedLeft));
        EXPECT_EQ(rs().targetText, QStringLiteral("WERTYUIOP"));
        EXPECT_EQ(rs().gauge, 6);
        EXPECT_TRUE(rs().isPlaying);
        // The title shows the running counts after every judged key.
        EXPECT_EQ(form->windowTitle(),
                  QStringLiteral("Perf:%1 Great:%2 Good:%3 Miss:0").arg(c.perfect).arg(c.great).arg(c.good));
    }
}

TEST_F(KeyJudgement, ElapsedIsMeasuredAcrossTheWrapOfTheTickCounter)
{
    struct Case {
        std::int32_t elapsed;
        const char *text;
    };
    for (const Case &c : {Case{400, "Perfect!"}, Case{1500, "Great!"}, Case{2500, "Good!"}}) {
        // A fake clock that starts 16 ms before the 32-bit counter wraps.
        FakePlatform wrapping(0xFFFF'FFF0u);
        frmClackon f(wrapping);
        f.rs.isPlaying = true;
        f.rs.targetText = QStringLiteral("AB");
        f.rs.textLeft = 50;
        f.rs.gauge = 5;
        wrapping.sleep(c.elapsed);
        // Unsigned subtraction wraps back across zero. For 400 ms the clock reads 384 after the
        // sleep, and 384 - 400 gives 0xFFFFFFF0.
        f.rs.lastHitTick = static_cast<std::int32_t>(wrapping.tickCount() - static_cast<std::uint32_t>(c.elapsed));
        // Both asserts check that the case really straddles the wrap, not just a long sleep.
        ASSERT_LT(wrapping.tickCount(), 0x1000'0000u) << "the counter has wrapped since";
        ASSERT_GT(static_cast<std::uint32_t>(f.rs.lastHitTick), 0xFFFF'0000u) << "the last key came before the wrap";
        // A lower-case 'a' hits the target 'A'. The judgement is correct only if the elapsed time
        // is taken as a wrapping difference.
        f.Form_KeyPress(U'a');
        EXPECT_EQ(f.rs.judgeText, QString::fromLatin1(c.text)) << c.elapsed;
    }
}

TEST_F(KeyJudgement, ComboBonusGrowsFromTheFourthHitAndAGoodEndsTheRun)
{
    // Fourteen characters are enough for the eleven hits below.
    rs().targetText = QStringLiteral("QWERTYUIOPASDF");
    struct Step {
        std::int32_t elapsed;
        double gained;
        int combo, maxCombo;
    };
    // From the fourth consecutive building hit, the bonus is 1000 × (combo − 3): combo 4 gives
    // +1000, 5 gives +2000, 6 gives +3000. A Great builds the combo like a Perfect.
    const std::vector<Step> steps = {
        {100, 500, 1, 1},
        {100, 500, 2, 2},
        {800, 300, 3, 3},
        {100, 500 + 1000, 4, 4},
        {700, 300 + 2000, 5, 5},
        {100, 500 + 3000, 6, 6},
        {2500, 100, 0, 6},  // Good: no bonus, the run is over
        {100, 500, 1, 6},   // and the next building hit starts again at 1
        {100, 500, 2, 6},
        {100, 500, 3, 6},
        {100, 500 + 1000, 4, 6},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        lastKeyAgo(steps[i].elapsed);
        const double before = rs().score;
        // Always types the next character, so every step is a hit.
        press(rs().targetText.at(0).unicode());
        EXPECT_EQ(rs().score - before, steps[i].gained);
        EXPECT_EQ(rs().combo, steps[i].combo);
        // maxCombo keeps 6 after the Good and the shorter run that follows.
        EXPECT_EQ(rs().maxCombo, steps[i].maxCombo);
    }
    EXPECT_EQ(rs().hitCount, 11);
}

TEST_F(KeyJudgement, LineAtOrPastTheLeftEdgeNeitherBuildsNorBreaksTheCombo)
{
    // A width above 1 px keeps -w + 0.5 distinct from -w and still below 0 before the advance.
    const double w = width(QStringLiteral("Q"));
    ASSERT_GT(w, 1);
    struct Case {
        const char *name;
        double left;
        std::int32_t elapsed;
        int combo;
        double gained;
    };
    // What counts is textLeft after the advance. Ending at 0 or below does not build; -w + 0.5
    // ends at 0.5, builds to 4 and earns the 1000 bonus.
    const std::vector<Case> cases = {
        {"far past the edge", -100, 100, 3, 500},
        {"advance lands exactly on the edge", -w, 100, 3, 500},
        {"advance brings it back in", -w + 0.5, 100, 4, 500 + 1000},
        {"Good still ends the run", -100, 3000, 0, 100},
        {"Great keeps it", -100, 1000, 3, 300},
    };
    for (const Case &c : cases) {
        prepare();
        SCOPED_TRACE(c.name);
        rs().textLeft = static_cast<float>(c.left);
        rs().combo = 3;
        rs().maxCombo = 3;
        // 7 rather than the default 5, so the gauge check below is independent of prepare().
        rs().gauge = 7;
        lastKeyAgo(c.elapsed);
        press(U'Q');
        EXPECT_EQ(rs().combo, c.combo);
        EXPECT_EQ(rs().score, c.gained);
        EXPECT_EQ(rs().gauge, 8) << "a hit always feeds the gauge";
        EXPECT_EQ(rs().targetText, QStringLiteral("WERTYUIOP"));
    }
}

TEST_F(KeyJudgement, GaugeLimitsAndTheMissThatStopsJudging)
{
    struct Case {
        const char *name;
        char32_t key;
        int gaugeBefore;
        int gaugeAfter;
        bool playingAfter;
    };
    // A hit caps the gauge at 20, and each miss takes 1. Only a miss that lands on exactly 0 stops
    // judging; at 0 or below the gauge keeps falling and judging goes on.
    const std::vector<Case> cases = {
        {"hit at the top", U'Q', 20, 20, true},
        {"hit below the top", U'Q', 19, 20, true},
        {"miss at 2", U'X', 2, 1, true},
        {"miss at 1 empties it", U'X', 1, 0, false},
        {"miss at 0 while still judging", U'X', 0, -1, true},
        {"miss below 0", U'X', -1, -2, true},
    };
    for (const Case &c : cases) {
        prepare();
        SCOPED_TRACE(c.name);
        // The gauge field is 16-bit, hence the cast.
        rs().gauge = static_cast<std::int16_t>(c.gaugeBefore);
        press(c.key);
        EXPECT_EQ(rs().gauge, c.gaugeAfter);
        EXPECT_EQ(rs().isPlaying, c.playingAfter);
    }
}

TEST_F(KeyJudgement, MissIsJudgedAndShown)
{
    // combo 2 and maxCombo 5 show that a miss clears the combo but keeps the best run.
    rs().combo = 2;
    rs().maxCombo = 5;
    const std::int32_t t0 = tick();
    press(U'a');
    // The key is shown upper-cased before " : MISS!".
    EXPECT_EQ(rs().judgeText, QStringLiteral("A : MISS!"));
    EXPECT_EQ(rs().judgeColor, 0x0000FF);
    EXPECT_EQ(rs().lastKey, QStringLiteral("A"));
    EXPECT_EQ(rs().missFlag, -1);
    EXPECT_EQ(rs().missCount, 1);
    EXPECT_EQ(rs().missTotal, 1);
    EXPECT_EQ(rs().hitCount, 0);
    EXPECT_EQ(rs().combo, 0);
    EXPECT_EQ(rs().maxCombo, 5);
    // A miss takes one from the gauge of 5.
    EXPECT_EQ(rs().gauge, 4);
    EXPECT_EQ(rs().score, 0);
    EXPECT_EQ(rs().targetText, QStringLiteral("QWERTYUIOP")) << "a miss does not move the line";
    EXPECT_EQ(rs().textLeft, 120);
    EXPECT_EQ(rs().judgeX, 120);
    EXPECT_EQ(rs().lastHitTick, t0) << "a miss before the first hit starts the clock";
    // A miss both beeps and plays miss.wav; a hit only plays its cue.
    EXPECT_EQ(pf.beeps, 1);
    ASSERT_FALSE(pf.recorder().requests.empty());
    EXPECT_EQ(pf.recorder().requests.back().name, QStringLiteral("miss.wav"));
    EXPECT_EQ(pf.recorder().requests.back().flags, SndAsync | SndNoDefault);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Perf:0 Great:0 Good:0 Miss:1"));

    // The next hit is timed from that miss, not taken as a first key.
    pf.sleep(600);
    press(U'Q');
    EXPECT_EQ(rs().judgeText, QStringLiteral("Great!"));
    EXPECT_EQ(rs().missFlag, 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Perf:0 Great:1 Good:0 Miss:1"));
}

// Each cue start moves the fake clock 40 ms ahead, as set just below.
TEST_F(KeyJudgement, TheNextKeyIsTimedFromAfterTheCueOfTheKeyBefore)
{
    // The first start of a cue decodes its file; here that takes 40 ms, across two tick steps.
    pf.recorder().onStart = [this](const QString &) { pf.advanceMicros(40'000); };
    struct Case {
        const char *name;
        QString firstKey;
        QString firstCue;
    };
    const std::vector<Case> cases = {
        {"after a hit", QStringLiteral("Q"), QStringLiteral("perfect.wav")},
        {"after a miss", QStringLiteral("X"), QStringLiteral("miss.wav")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        // typeAt queues the key at the current tick, and doEvents delivers it through the form's
        // key handling.
        pf.typeAt(tick(), c.firstKey);
        pf.doEvents();
        ASSERT_FALSE(pf.recorder().requests.empty());
        ASSERT_EQ(pf.recorder().requests.back().name, c.firstCue);
        // The request's tick is taken before the 40 ms start, as the gap of more than 30 ms below
        // shows.
        const std::int32_t beforeCue = static_cast<std::int32_t>(pf.recorder().requests.back().tick);
        const std::int32_t afterCue = tick();
        ASSERT_GT(afterCue - beforeCue, 30);
        // The clock for the next key starts after the cue returns, not when the key arrived.
        EXPECT_EQ(rs().lastHitTick, afterCue);

        // Under half a second after the cue started, more than half a second after the key came.
        while (tick() - afterCue < 465)
            pf.advanceMicros(1'000);
        const int hits = rs().hitCount;
        pf.typeAt(tick(), rs().targetText.left(1));
        pf.doEvents();
        ASSERT_EQ(rs().hitCount, hits + 1);
        const std::int32_t keyTick = static_cast<std::int32_t>(pf.recorder().requests.back().tick);
        // Under 500 ms counted from after the cue, but 500 ms or more counted from the key before
        // the cue. Perfect proves the first is used.
        ASSERT_LT(keyTick - afterCue, 500);
        ASSERT_GE(keyTick - beforeCue, 500);
        EXPECT_EQ(rs().judgeText, QStringLiteral("Perfect!"));
    }
}

TEST_F(KeyJudgement, KeysThatAreNotTheNextCharacterAreMisses)
{
    struct Case {
        const char *name;
        QString target;
        char32_t key;
        QString judgeText;
    };
    // Space, Enter, Backspace and NUL are judged like any other wrong character and shown as they
    // are. An empty line makes any key a miss, and a character outside the 16-bit range is still
    // one miss.
    const std::vector<Case> cases = {
        {"letter out of turn", QStringLiteral("QW"), U'W', QStringLiteral("W : MISS!")},
        {"space", QStringLiteral("QW"), U' ', QStringLiteral("  : MISS!")},
        {"Enter", QStringLiteral("QW"), U'\r', QStringLiteral("\r : MISS!")},
        {"Backspace", QStringLiteral("QW"), U'\b', QStringLiteral("\b : MISS!")},
        {"shifted symbol", QStringLiteral("1W"), U'!', QStringLiteral("! : MISS!")},
        {"empty line", QString(), U'Q', QStringLiteral("Q : MISS!")},
        {"NUL against an empty line", QString(), U'\0', QString(QChar(0)) + QStringLiteral(" : MISS!")},
        {"outside the code page", QStringLiteral("QW"), U'\U0001F600', QStringLiteral("\U0001F600 : MISS!")},
    };
    for (const Case &c : cases) {
        prepare();
        SCOPED_TRACE(c.name);
        rs().targetText = c.target;
        press(c.key);
        EXPECT_EQ(rs().missCount, 1);
        EXPECT_EQ(rs().hitCount, 0);
        EXPECT_EQ(rs().judgeText, c.judgeText);
        // A miss never consumes the line.
        EXPECT_EQ(rs().targetText, c.target);
    }
}

TEST_F(KeyJudgement, LowerCaseMatchesTheUpperCaseCharacter)
{
    // '@' has no case, so it must match exactly.
    rs().targetText = QStringLiteral("QZ@");
    press(U'q');
    EXPECT_EQ(rs().hitCount, 1);
    EXPECT_EQ(rs().lastKey, QStringLiteral("Q"));
    press(U'z');
    EXPECT_EQ(rs().hitCount, 2);
    EXPECT_EQ(rs().lastKey, QStringLiteral("Z"));
    press(U'@');
    EXPECT_EQ(rs().hitCount, 3);
    // The third hit leaves the line empty without a miss.
    EXPECT_TRUE(rs().targetText.isEmpty());
    EXPECT_EQ(rs().missCount, 0);
}

TEST_F(KeyJudgement, NothingChangesWhileJudgingIsOff)
{
    // Judging off, with a record full of values that any judged key would change.
    rs().isPlaying = false;
    rs().lastKey = QStringLiteral("E");
    rs().judgeText = QStringLiteral("Great!");
    rs().combo = 2;
    rs().maxCombo = 2;
    form->setWindowTitle(QStringLiteral("Total : 1,200"));
    // A green mark on the strip, so any miss flash would show in the image comparison.
    form->picTxt->surface().filledBox(0, 0, 10, 5, rgb(0, 255, 0));
    const RoundState before = rs();
    const QImage image = form->picTxt->surface().image();

    // Esc as a character goes through KeyPress, not KeyDown, and changes nothing here.
    for (const char32_t key : {U'Q', U'q', U'x', U'\x1b', U' '})
        form->Form_KeyPress(key);

    const RoundState &after = rs();
    EXPECT_EQ(after.lastKey, before.lastKey);
    EXPECT_EQ(after.judgeText, before.judgeText);
    EXPECT_EQ(after.targetText, before.targetText);
    EXPECT_EQ(after.textLeft, before.textLeft);
    EXPECT_EQ(after.judgeX, before.judgeX);
    EXPECT_EQ(after.judgeFade, before.judgeFade);
    EXPECT_EQ(after.hitCount, 0);
    EXPECT_EQ(after.missCount, 0);
    EXPECT_EQ(after.gauge, before.gauge);
    EXPECT_EQ(after.combo, before.combo);
    EXPECT_EQ(after.score, before.score);
    EXPECT_EQ(after.lastHitTick, before.lastHitTick);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 1,200"));
    // No sound and no beep while judging is off.
    EXPECT_TRUE(pf.recorder().requests.empty());
    EXPECT_EQ(pf.beeps, 0);
    EXPECT_EQ(form->picTxt->surface().image(), image) << "no flash";
}

TEST_F(KeyJudgement, EscStopsJudgingAndEmptiesTheGauge)
{
    struct Case {
        int key;
        bool playingBefore;
        bool playingAfter;
        int gaugeAfter;
    };
    // Only key code 27 acts: it stops judging and zeroes the gauge even when no round is running.
    // 13, 65 and 0 leave everything as it was.
    const std::vector<Case> cases = {
        {27, true, false, 0},
        {27, false, false, 0}, // whether or not a round is running
        {13, true, true, 9},
        {65, true, true, 9},
        {0, true, true, 9},
    };
    for (const Case &c : cases) {
        prepare();
        SCOPED_TRACE(c.key);
        rs().isPlaying = c.playingBefore;
        rs().gauge = 9;
        const QString caption = form->windowTitle();
        // KeyDown with shift state 0.
        form->Form_KeyDown(c.key, 0);
        EXPECT_EQ(rs().isPlaying, c.playingAfter);
        EXPECT_EQ(rs().gauge, c.gaugeAfter);
        EXPECT_EQ(rs().missCount, 0);
        EXPECT_EQ(rs().targetText, QStringLiteral("QWERTYUIOP"));
        // Esc changes no caption, counts or line.
        EXPECT_EQ(form->windowTitle(), caption);
    }
}

TEST_F(KeyJudgement, MissFlashesTheStripRedUntilTheNextPassPresentsItBlack)
{
    // The form must be shown and exposed before paint events reach the strip.
    form->show();
    form->picTxt->show();
    // Up to 50 rounds of event processing while waiting for the window to be exposed.
    for (int i = 0; i < 50 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Cyan first, so neither the red flash nor the black that follows can be mistaken for the
    // starting content.
    form->picTxt->surface().filledBox(0, 0, 50, 10, rgb(0, 255, 255));

    // What the strip shows at each repaint.
    struct PaintProbe : QObject {
        SurfaceView *view;
        std::vector<QRgb> shown;
        // Samples the surface at (3, 3) on each paint, before the widget draws it. Returning false
        // lets the paint go on.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                shown.push_back(view->surface().image().pixel(3, 3));
            return false;
        }
    } probe;
    probe.view = form->picTxt;
    form->picTxt->installEventFilter(&probe);

    press(U'X');
    // Exactly one paint during the miss, showing red.
    EXPECT_EQ(probe.shown, (std::vector<QRgb>{qRgb(255, 0, 0)}))
        << "the red is presented at once and stays on screen until the next pass";
    // The next redraw pass presents what the strip then holds.
    form->picTxt->refresh();
    form->picTxt->removeEventFilter(&probe);
    // The refresh pass paints once more, now black.
    EXPECT_EQ(probe.shown, (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 0)}));
    const Surface &s = form->picTxt->surface();
    // By then the whole strip is black, not just the sampled pixel.
    for (int y = 0; y < s.image().height(); ++y)
        for (int x = 0; x < s.image().width(); ++x)
            ASSERT_EQ(s.image().pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(s.backColor(), rgb(0, 0, 0));
    EXPECT_EQ(pf.beeps, 1);
}

// Keys from the window system go to whatever control has focus; each character is judged once.
class KeyRouting : public KeyJudgement {
protected:
    void SetUp() override
    {
        KeyJudgement::SetUp();
        // Shows the settings controls, so they can take focus.
        showSettings();
    }
};

TEST_F(KeyRouting, EveryCharacterOfAKeyEventReachesTheHandlerOnce)
{
    struct Case {
        const char *name;
        QWidget *focus;
        QString text;
        int hits, misses;
        QString left;
    };
    // In "qwX", q and w hit and X misses, leaving "ERTYUIOP". The emoji is one character in two
    // 16-bit units and counts as one miss.
    const std::vector<Case> cases = {
        {"check box, one key", form->chkHidden, QStringLiteral("q"), 1, 0, QStringLiteral("WERTYUIOP")},
        {"check box, three characters", form->chkHidden, QStringLiteral("qwX"), 2, 1, QStringLiteral("ERTYUIOP")},
        {"scroll bar", form->hscHidP, QStringLiteral("QW"), 2, 0, QStringLiteral("ERTYUIOP")},
        {"spinner", form->vsNt, QStringLiteral("q"), 1, 0, QStringLiteral("WERTYUIOP")},
        {"button", form->cmdStart, QStringLiteral("q"), 1, 0, QStringLiteral("WERTYUIOP")},
        {"no control", nullptr, QStringLiteral("q"), 1, 0, QStringLiteral("WERTYUIOP")},
        {"one character beyond 16 bits", form->chkHidden, QStringLiteral("\U0001F600"), 0, 1, QStringLiteral("QWERTYUIOP")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice: through qt_handleKeyEvent and its focus routing, and as an event
        // sent straight to the control.
        for (const bool windowSystem : {false, true}) {
            SCOPED_TRACE(windowSystem ? "through the window system" : "sent to the control");
            prepare();
            // A gauge of 10 keeps judging on through the single miss in these cases.
            rs().gauge = 10;
            if (c.focus) {
                c.focus->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(c.focus->hasFocus());
            } else if (QWidget *f = QApplication::focusWidget()) {
                f->clearFocus();
            }
            // With nothing focused, the direct events go to the form.
            QWidget *receiver = c.focus ? c.focus : form.get();
            if (windowSystem) {
                // Key code 0 with text only, so the result depends on the text alone.
                qt_handleKeyEvent(form->windowHandle(), QEvent::KeyPress, 0, Qt::NoModifier, c.text);
                qt_handleKeyEvent(form->windowHandle(), QEvent::KeyRelease, 0, Qt::NoModifier, c.text);
                // Delivers the events queued by qt_handleKeyEvent before the checks.
                QCoreApplication::processEvents();
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c.text);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c.text);
                QApplication::sendEvent(receiver, &press);
                QApplication::sendEvent(receiver, &release);
            }
            EXPECT_EQ(rs().hitCount, c.hits);
            EXPECT_EQ(rs().missCount, c.misses);
            EXPECT_EQ(rs().targetText, c.left);
            // The scroll bar and the check box stay untouched: the keys reached only the round.
            EXPECT_EQ(form->hscHidP->value(), 10) << "the control itself took no key";
            EXPECT_FALSE(form->chkHidden->isChecked());
        }
    }
}

TEST_F(KeyRouting, EscReachesTheKeyDownHandlerFromAnyControl)
{
    for (QWidget *focus : {static_cast<QWidget *>(form->chkHidden), static_cast<QWidget *>(form->hscHidP)}) {
        prepare();
        focus->setFocus(Qt::TabFocusReason);
        // Esc comes through the window system with its key code and its character.
        qt_handleKeyEvent(form->windowHandle(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        qt_handleKeyEvent(form->windowHandle(), QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(rs().isPlaying);
        EXPECT_EQ(rs().gauge, 0);
        // The Esc character that follows the key down is not counted as a miss.
        EXPECT_EQ(rs().missCount, 0) << "the Esc character that follows is not judged";
    }
}

// Dead keys and Compose sequences as the window system sends them: every key with its keysym, the
// keys inside a sequence without text.
TEST_F(KeyRouting, ASequenceOfKeysIsOneJudgedCharacter)
{
    struct Key {
        int qtKey;
        std::uint32_t keysym;
        QString text;
        // repeat marks an auto-repeat event; the cases expect every repeat to be judged.
        bool repeat = false;
    };
    // Keys that only open or continue a sequence carry no text; the keysym lets them take part in
    // composing.
    const Key deadCircumflex{Qt::Key_Dead_Circumflex, XKB_KEY_dead_circumflex, {}};
    const Key compose{Qt::Key_Multi_key, XKB_KEY_Multi_key, {}};
    const Key space{Qt::Key_Space, XKB_KEY_space, QStringLiteral(" ")};
    const Key shift{Qt::Key_Shift, XKB_KEY_Shift_L, {}};
    const Key parenLeft{Qt::Key_ParenLeft, XKB_KEY_parenleft, QStringLiteral("(")};
    const Key a{Qt::Key_A, XKB_KEY_A, QStringLiteral("A")};
    const Key t{Qt::Key_T, XKB_KEY_T, QStringLiteral("T")};
    const Key w{Qt::Key_W, XKB_KEY_w, QStringLiteral("w")};
    const Key wRepeat{Qt::Key_W, XKB_KEY_w, QStringLiteral("w"), true};
    const Key escape{Qt::Key_Escape, XKB_KEY_Escape, QStringLiteral("\x1b")};
    struct Case {
        const char *name;
        QString target;
        std::vector<Key> keys;
        int hits, misses;
        QString left;
        bool playing = true;
    };
    // Each sequence becomes one character judged against the line: the dead circumflex and space
    // against "^", Compose ( ( against "[", Compose A T with Shift against "@". A sequence for the
    // wrong character is one miss, and a dead key alone waits without a judgement.
    const std::vector<Case> cases = {
        {"dead circumflex, then space", QStringLiteral("^W"), {deadCircumflex, space}, 1, 0, QStringLiteral("W")},
        {"Compose ( (", QStringLiteral("[W"), {compose, parenLeft, parenLeft}, 1, 0, QStringLiteral("W")},
        {"Compose A T with Shift held", QStringLiteral("@W"), {compose, shift, a, t}, 1, 0, QStringLiteral("W")},
        {"a sequence for the wrong character", QStringLiteral("[W"), {deadCircumflex, space}, 0, 1, QStringLiteral("[W")},
        {"a sequence, then plain keys", QStringLiteral("^WW"), {deadCircumflex, space, w, w}, 3, 0, QString()},
        {"a dead key alone is not judged yet", QStringLiteral("^W"), {deadCircumflex}, 0, 0, QStringLiteral("^W")},
        {"auto-repeat: every repeat judged", QStringLiteral("WWW"), {w, wRepeat, wRepeat}, 3, 0, QString()},
        {"Esc inside a sequence gives up the round", QStringLiteral("[W"), {compose, escape, parenLeft}, 0, 0,
         QStringLiteral("[W"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window each time: no sequence left open from the case before.
        form.reset();
        // A new window for each case: a sequence left open by the case before cannot carry over.
        form = std::make_unique<frmClackon>(pf);
        // The fake platform is pointed at the new form in place of the destroyed one.
        pf.target = form.get();
        showSettings();
        prepare();
        rs().gauge = 10;
        rs().targetText = c.target;
        // As in a round: the settings are hidden, no control has the focus.
        form->frSetting->hide();
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        for (const Key &k : c.keys) {
            // The full constructor carries the native keysym and the auto-repeat flag.
            QKeyEvent press(QEvent::KeyPress, k.qtKey, Qt::NoModifier, 0, k.keysym, 0, k.text, k.repeat);
            QKeyEvent release(QEvent::KeyRelease, k.qtKey, Qt::NoModifier, 0, k.keysym, 0, k.text, k.repeat);
            QApplication::sendEvent(form.get(), &press);
            QApplication::sendEvent(form.get(), &release);
        }
        EXPECT_EQ(rs().hitCount, c.hits);
        EXPECT_EQ(rs().missCount, c.misses);
        EXPECT_EQ(rs().targetText, c.left);
        EXPECT_EQ(rs().isPlaying, c.playing);
    }
}

// A flood of arbitrary key texts into a running round: the record's rules hold after every key.
class KeyFlood : public GameFixture {};

char32_t randomCodePoint(std::mt19937 &gen, const QString &target)
{
    // 100 buckets: 65 for the next character, 7 for control characters, 8 for printable ASCII, 12
    // for other 16-bit characters, and 8 beyond 16 bits.
    std::uniform_int_distribution<int> kind(0, 99);
    const int k = kind(gen);
    const auto in = [&](char32_t lo, char32_t hi) { return std::uniform_int_distribution<char32_t>(lo, hi)(gen); };
    // Mostly the right key, so the gauge holds and judging stays on.
    if (k < 65 && !target.isEmpty()) {
        const QChar next = target.at(0);
        return (k % 2) ? next.toLower().unicode() : next.unicode();
    }
    // Bucket 71 gives DEL; the others give 0 to 31, which includes NUL and the Esc character.
    if (k < 72)
        return k == 71 ? U'\x7f' : in(0, 31);
    if (k < 80)
        return in(32, 126);
    if (k < 92) {
        char32_t c;
        // Surrogate values are redrawn, since on their own they are not characters.
        do
            c = in(0x80, 0xFFFF);
        while (c >= 0xD800 && c <= 0xDFFF);
        return c;
    }
    // Code points beyond 16 bits, up to the Unicode maximum.
    return in(0x10000, 0x10FFFF);
}

TEST_F(KeyFlood, RandomUnicodeKeysKeepTheRoundConsistent)
{
    // load() is called here, unlike RoundEndTest, which calls it in SetUp.
    load();
    form->vsNt->setValue(10);  // 100 characters
    form->vsnS->setValue(5);   // the slowest pace, so the line stays on the strip
    // A fixed seed gives the same key stream on every run.
    std::mt19937 gen(20261208);
    // 100,000 keys over 4 rounds gives a quota of 25,000 per round.
    constexpr int totalKeys = 100'000;
    constexpr int rounds = 4;
    int fed = 0;
    int hits = 0;
    int checked = 0;

    // Rounds lost early are replayed; the cap of 20 stops a run of losses from looping forever.
    int attempts = 0;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_LT(++attempts, 20);
        int fedThisRound = 0;
        bool started = false;
        // The round calls this at its yields; each call either ends the round or feeds keys.
        pf.onYield = [&] {
            RoundState &rs = form->rs;
            // Feeding waits until judging has once been on, so the opening banners get no keys.
            started = started || rs.isPlaying;
            if (!started)
                return; // the opening banners
            // Esc ends the round once judging stops, once the quota is reached, or after any
            // failure. A failed ASSERT below only leaves this lambda, so this check stops the
            // round on the next yield.
            if (!rs.isPlaying || fedThisRound >= totalKeys / rounds || ::testing::Test::HasFailure()) {
                form->Form_KeyDown(27, 0);
                return;
            }
            // The miss flash is the costly part; after a first stretch with the strip on screen, run hidden.
            if (fed > 3000)
                form->picTxt->setVisible(false);
            while (fedThisRound < totalKeys / rounds) {
                // A key event's text: one to three characters.
                const int length = std::uniform_int_distribution<int>(1, 3)(gen);
                for (int i = 0; i < length; ++i) {
                    // Keep a line to type at, as a longer round would.
                    if (rs.targetText.size() < 3)
                        rs.targetText += keyboardRows.at(std::uniform_int_distribution<int>(0, 47)(gen));
                    const int hitsBefore = rs.hitCount;
                    // Called directly, as the KeyJudgement tests do, without Qt's key delivery.
                    form->Form_KeyPress(randomCodePoint(gen, rs.targetText));
                    hits += rs.hitCount - hitsBefore;
                    ++fed;
                    ++fedThisRound;
                    ASSERT_EQ(rs.hitCount, rs.perfectCount + rs.greatCount + rs.goodCount) << "key " << fed;
                    ASSERT_EQ(rs.missTotal, rs.missCount) << "key " << fed;
                    ASSERT_LE(rs.combo, rs.maxCombo) << "key " << fed;
                    ASSERT_LE(rs.gauge, 20) << "key " << fed;
                    ++checked;
                }
                // One key event in ten is followed by a KeyDown with a code from 0 to 26. Code 27
                // is never drawn, so this never sends Esc.
                if (std::uniform_int_distribution<int>(0, 9)(gen) == 0)
                    form->Form_KeyDown(std::uniform_int_distribution<int>(0, 26)(gen), 0);
                // Judging stops only through a miss that empties the gauge, so the gauge is 0 or
                // below here.
                if (!rs.isPlaying) {
                    EXPECT_LE(rs.gauge, 0);
                    return; // let the round end; the next one takes the rest
                }
                // Hands control back to the play loop whenever the round's count lands on a
                // multiple of 2000.
                if (fedThisRound % 2000 == 0)
                    return; // let the play loop run a pass now and then
            }
        };
        form->cmdStart_Click();
        pf.onYield = nullptr;
        // Whatever is left of the line, the round's own or appended, uses only these characters.
        for (const QChar ch : form->rs.targetText)
            ASSERT_TRUE(keyboardRows.contains(ch));
        expectInvariants(form->rs);
        // Whether it ended by Esc or by an empty gauge, the round returned to the settings.
        ASSERT_TRUE(form->cmdStart->isVisible()) << "the round came back to the settings";
        // A round that stopped short of its quota is replayed, so the total reaches 100,000 keys.
        if (fedThisRound < totalKeys / rounds)
            --round; // a round lost early gets a successor
        // A guard against a round that never ends.
        ASSERT_LT(pf.yields, 10'000'000);
    }
    EXPECT_GE(fed, totalKeys);
    EXPECT_EQ(checked, fed);
    // At least a third of the keys were hits, so most of the flood was judged against the line,
    // not only as misses.
    EXPECT_GT(hits, totalKeys / 3);
}

} // namespace
} // namespace vx::test
