// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/GameFixture.h"
#include "present/NumberFormat.h"
#include "present/Spinner.h"
#include "results/Report.h"
#include "results/RoundEndSupport.h"
#include "results/frmResult.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vx::test {
namespace {

// The tally pictures below are drawn with these colours, and they must match the form's own output
// pixel for pixel.
constexpr Color black = rgb(0, 0, 0);
constexpr Color white = rgb(255, 255, 255);
constexpr Color yellow = rgb(255, 255, 0);
constexpr Color cyan = rgb(0, 255, 255);
// Every count colour of the tally must be at or below this value. TallyColoursStayWithinTheirBound
// expects the generator's near-1 extreme to land exactly on it, with a blue component of 25.
constexpr Color tallyColorBound = 1677216;

// One print of the tally, from the left edge.
struct Ink {
    // Drawn at currentX = 0, so each print starts a fresh pass over the line, whatever the print
    // before it left behind.
    QString text;
    Color color;
    // Passed to print as its second argument. The line still counting uses false and finished
    // lines use true, matching how the form leaves the current tally line open.
    bool lineEnd = true;
};

// The tally screen as it should look: "Result:" in yellow, an empty line, then the given prints.
QImage tallyPicture(const Surface &like, const std::vector<Ink> &prints)
{
    // Same scale size and device pixel ratio as the form's surface, so the two images can be
    // compared with == without scaling.
    Surface s(like.scaleWidth(), like.scaleHeight(), like.devicePixelRatio());
    s.setBackColor(black);
    // The face, size, bold, italic and opaque settings must all match the form's tally, or every
    // step comparison fails on glyph pixels.
    s.setFontName(QStringLiteral("ＭＳ ゴシック"));
    s.setFontSize(10);
    s.setFontBold(true);
    s.setFontItalic(false);
    s.fontTransparent = false;
    // Clears to the black back colour before anything is printed, as the form's tally screen
    // starts from black.
    s.cls();
    s.foreColor = yellow;
    s.print(QStringLiteral("Result:"));
    // An empty print only moves down one line, which gives the blank line under "Result:".
    s.print(QString());
    for (const Ink &ink : prints) {
        // Reset before every print, so a line printed without a line end does not shift the next
        // print to the right.
        s.currentX = 0;
        s.foreColor = ink.color;
        s.print(ink.text, ink.lineEnd);
    }
    return s.image();
}

// The double spaces and column widths are part of the expected pixels; changing them breaks every
// picture comparison.
QString comboText(int k) { return QStringLiteral("MaxCombo: %1  x 100 pts").arg(k); }
QString gaugeText(int k) { return QStringLiteral("Gauge:    %1  x 100 pts").arg(k); }
const QString perfectText = QStringLiteral("Perfect:  1000  pts");

// Compares each pixel with toPixel(c) and stops at the first difference. An image with no pixels
// counts as all c.
bool allPixels(const QImage &image, Color c)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != toPixel(c))
                return false;
    return true;
}

// The number in a report line such as "MaxComb<TAB>3<TAB>x 100pts = 300".
int fieldOf(const QString &report, const QString &name)
{
    // Anchored at the start or after a CRLF, so the name only matches where it opens a report
    // line. The number may be negative and directly follows a tab.
    const QRegularExpression re(QStringLiteral("(?:^|\\r\\n)") + name + QStringLiteral("\\t(-?\\d+)"));
    const auto m = re.match(report);
    // -9999 stands for "no such line", so a test that expects a count or a range fails instead of
    // reading a silent 0.
    return m.hasMatch() ? m.captured(1).toInt() : -9999;
}

// Each test gets a loaded form and a RoundWatch that records sounds, banners and cues from the
// first request after set-up.
class RoundEndTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        load();
        // Built after load(), so the watch observes the form as play would find it.
        watch = std::make_unique<RoundWatch>(pf, *form);
        // Sounds requested during loading are dropped, so index 0 of every recording is the first
        // sound of the round under test.
        pf.recorder().requests.clear();
    }
    void TearDown() override
    {
        // The watch refers to pf and the form, so it is destroyed before the base fixture tears
        // them down.
        watch.reset();
        GameFixture::TearDown();
    }

    // A real round, 10 characters at speed 5, with one wrong key at the start: the line runs
    // past the left edge with the gauge at 4, so play ends with isPlaying still True.
    // `duringOutcome` runs inside the first yield of the outcome banner.
    void playRoundLostAtTheEdge(const std::function<void()> &duringOutcome)
    {
        // Both sliders are set before cmdStart_Click reads them.
        form->vsnS->setValue(100);
        form->vsNt->setValue(100);
        bool missed = false;
        bool outcome = false;
        // The watch calls this repeatedly while the round runs. Both flags make each action happen
        // once per round.
        watch->player = [&, this] {
            RoundState &rs = form->rs;
            // The miss is typed only once judging is on and the strip is shown, so it is judged as
            // the round's first key and lowers the gauge.
            if (!missed && rs.isPlaying && form->picTxt->isVisible()) {
                pf.typeAt(pf.tickCount(), QStringLiteral("!"));
                missed = true;
            }
            // The outcome banner is recognised by bannerBusy together with failure.wav as the
            // newest request. The round state is captured while that banner is up, before the
            // tally changes it.
            if (!outcome && bannerBusy && !watch->requests().empty()
                && watch->requests().back().name == QLatin1String("failure.wav")) {
                outcome = true;
                isPlayingAtOutcome = rs.isPlaying;
                gaugeAtOutcome = rs.gauge;
                shownAtOutcome = rs.shownScore;
                if (duringOutcome)
                    duringOutcome();
            }
        };
        // Runs the whole round, with its banners and tally, synchronously. The lambda above fires
        // from inside this call.
        form->cmdStart_Click();
        // The lambda captures locals by reference, so it must not outlive this function.
        watch->player = nullptr;
        // An ASSERT in a helper only returns from the helper; the calling test goes on with
        // whatever was captured.
        ASSERT_TRUE(outcome);
    }

    std::unique_ptr<RoundWatch> watch;
    bool isPlayingAtOutcome = false;
    std::int16_t gaugeAtOutcome = 0;
    // -1 tells "never captured" apart from a real shown score of 0.
    double shownAtOutcome = -1;
};

// ---------------------------------------------------------------------------
// The tally

TEST_F(RoundEndTest, TallyCountsUpComboGaugeAndPerfectBonus)
{
    // comboSteps and gaugeSteps are the expected numbers of pi.wav clicks; finalLines is the
    // finished tally without the "Result:" header.
    struct Case {
        const char *name;
        Outcome outcome;
        int comboSteps;
        int gaugeSteps;
        bool perfect;
        std::vector<QString> finalLines;
    };
    // The negative gauge case is the one where the outcome gauge and the steps differ: -2 gives no
    // click, and the screen and score treat it as 0.
    const std::vector<Case> cases = {
        {"nothing to count", {.cleared = false, .miss = 5, .maxCombo = 0, .gauge = 0, .missTotal = 5, .carried = 700}, 0, 0,
         false, {comboText(0), gaugeText(0)}},
        {"combo 12, gauge 7", {.cleared = false, .perfect = 12, .maxCombo = 12, .gauge = 7, .hitCount = 12, .carried = 5000},
         12, 7, false, {comboText(12), gaugeText(7)}},
        {"full gauge and a perfect round",
         {.cleared = true, .perfect = 30, .maxCombo = 30, .gauge = 20, .hitCount = 30, .carried = 390000}, 30, 20, true,
         {comboText(30), gaugeText(20), perfectText}},
        {"cleared with a miss: no bonus",
         {.cleared = true, .perfect = 30, .miss = 1, .maxCombo = 10, .gauge = 20, .hitCount = 30, .missTotal = 1}, 10, 20,
         false, {comboText(10), gaugeText(20)}},
        {"no miss but a character left: no bonus",
         {.cleared = false, .perfect = 29, .maxCombo = 29, .gauge = 20, .hitCount = 29}, 29, 20, false,
         {comboText(29), gaugeText(20)}},
        {"negative gauge: no step, the screen shows 0",
         {.cleared = false, .perfect = 1, .miss = 7, .maxCombo = 1, .gauge = -2, .hitCount = 1, .missTotal = 7, .carried = 500},
         1, 0, false, {comboText(1), gaugeText(0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the watch's records between cases, so indexes restart at 0 for each case.
        watch->forget();
        // Drives only the round end, with the given outcome, without playing a round.
        finishRound(*form, c.outcome);

        const auto &req = watch->requests();
        const auto &cues = watch->cues();
        // Each sound request has one cue with it, so req[i] and cues[i] describe the same moment.
        ASSERT_EQ(req.size(), cues.size());
        ASSERT_FALSE(req.empty());
        EXPECT_EQ(req[0].name, c.outcome.cleared ? QStringLiteral("cleared.wav") : QStringLiteral("failure.wav"));
        const auto totals = watch->indexesOf(QStringLiteral("total.wav"));
        ASSERT_EQ(totals.size(), 1u);
        const std::size_t total = totals[0];

        // Only the count-up clicks between the outcome and the total.
        const int steps = c.comboSteps + c.gaugeSteps;
        // The order is outcome sound, one click per step, then total. For combo 12 and gauge 7,
        // total.wav is at index 1 + 19 = 20.
        ASSERT_EQ(static_cast<int>(total), 1 + steps);
        for (std::size_t i = 1; i < total; ++i) {
            EXPECT_EQ(req[i].name, QStringLiteral("pi.wav"));
            // No banner runs during the count-up clicks.
            EXPECT_FALSE(cues[i].bannerRunning);
        }

        // Every step lasts at least 50 ms, and the finished tally holds for a second.
        for (std::size_t i = 2; i < total; ++i)
            EXPECT_GE(tickDiff(req[i].tick, req[i - 1].tick), 50) << "step " << i;
        // With no steps, total.wav follows the outcome sound directly, and there is no finished
        // count to hold.
        if (steps > 0) {
            // The 1050 ms gap covers the last 50 ms step plus the one-second hold.
            EXPECT_GE(tickDiff(req[total].tick, req[total - 1].tick), 1050);
        }

        // Each step shows its count in its own colour over the lines already finished.
        for (int k = 1; k <= steps; ++k) {
            // Cue k is taken at the k-th click, when the count shows k.
            const auto &cue = cues[static_cast<std::size_t>(k)];
            EXPECT_LE(cue.foreColor, tallyColorBound);
            std::vector<Ink> prints;
            // Combo steps count the MaxCombo line alone. Later steps show MaxCombo finished in
            // white and the gauge counting: with combo 12 and gauge 7, step 15 shows gauge 3.
            if (k <= c.comboSteps) {
                prints.push_back({comboText(k), cue.foreColor, false});
            } else {
                prints.push_back({comboText(c.comboSteps), white});
                prints.push_back({gaugeText(k - c.comboSteps), cue.foreColor, false});
            }
            // Compares the whole screen, so stray pixels, a wrong colour or a shifted glyph all
            // fail the step.
            EXPECT_TRUE(cue.screen == tallyPicture(form->surface(), prints)) << "step " << k;
        }

        // The finished tally, in white, as it stands when the total is announced.
        std::vector<Ink> finished;
        for (const QString &line : c.finalLines)
            finished.push_back({line, white});
        // The final cue is the one taken with total.wav.
        EXPECT_TRUE(cues[total].screen == tallyPicture(form->surface(), finished));

        // Each step is worth 100 points and a perfect round adds 1000. For the full case: 3000 +
        // 2000 + 1000 added to 390000 carried gives 396000.
        const double added = 100.0 * c.comboSteps + 100.0 * c.gaugeSteps + (c.perfect ? 1000 : 0);
        EXPECT_EQ(form->rs.shownScore, c.outcome.carried + added);
        // The gauge is used up by the tally, whether it started positive, zero or negative.
        EXPECT_EQ(form->rs.gauge, 0);
        const QString report = newestReport(*form);
        // The bonus line is grouped as "1,000" and appears only when the bonus was given.
        EXPECT_EQ(report.contains(QStringLiteral("\r\nPerfect\t1,000\r\n")), c.perfect);
        // The report's total uses the same grouped form as the window title.
        EXPECT_TRUE(report.contains(QStringLiteral("\r\nTotal\t") + formatGrouped(c.outcome.carried + added)
                                    + QStringLiteral("pts\r\n")));
    }
}

TEST_F(RoundEndTest, MissingClickLeavesTheCountUpAsItIs)
{
    // Sound files in recorder().missing are still requested, but never start.
    pf.recorder().missing = {QStringLiteral("pi.wav")};
    finishRound(*form, {.cleared = false, .perfect = 5, .maxCombo = 5, .gauge = 6, .hitCount = 5, .carried = 100});
    const auto pis = watch->indexesOf(QStringLiteral("pi.wav"));
    // Five combo steps and six gauge steps still give eleven click requests.
    ASSERT_EQ(pis.size(), 11u);
    const auto &req = watch->requests();
    for (std::size_t i = 1; i < pis.size(); ++i) {
        EXPECT_FALSE(req[pis[i]].started);
        // The 50 ms step pace holds even though no sound plays.
        EXPECT_GE(tickDiff(req[pis[i]].tick, req[pis[i - 1]].tick), 50);
    }
    // A silent step is no banner: no impact sound in its place.
    EXPECT_EQ(pf.recorder().count(QStringLiteral("gan.wav")), 0);
    // Five combo steps and six gauge steps at 100 each: 100 carried + 1100.
    EXPECT_EQ(form->rs.shownScore, 100 + 1100);
}

TEST_F(RoundEndTest, TallyColoursStayWithinTheirBound)
{
    // Extremes of the generator: 0 and the largest value below 1 (which rounds up to the bound itself).
    bool high = false;
    // The watch asks this for the generator's values outside banners. Toggling high first means
    // the sequence starts 0.0, 0.9999999, 0.0 and so on.
    watch->outsideBanners = [&] {
        high = !high;
        return high ? 0.0 : 0.9999999;
    };
    // Three combo and three gauge steps give six clicks, one colour per generated value.
    finishRound(*form, {.cleared = false, .perfect = 3, .maxCombo = 3, .gauge = 3, .hitCount = 3});
    std::vector<Color> colours;
    for (std::size_t i : watch->indexesOf(QStringLiteral("pi.wav")))
        colours.push_back(watch->cues()[i].foreColor);
    // The colours follow the alternation exactly, so each step draws one value and maps 0 to 0 and
    // the near-1 value to the bound.
    EXPECT_EQ(colours, (std::vector<Color>{0, tallyColorBound, 0, tallyColorBound, 0, tallyColorBound}));
    EXPECT_EQ(blueOf(tallyColorBound), 25);

    // The generator itself, over a long count-up.
    watch->outsideBanners = nullptr;
    watch->forget();
    // The steps follow maxCombo (300), not hitCount (100): 300 + 20 gauge steps give 320 clicks.
    finishRound(*form, {.cleared = false, .perfect = 100, .maxCombo = 300, .gauge = 20, .hitCount = 100});
    colours.clear();
    for (std::size_t i : watch->indexesOf(QStringLiteral("pi.wav")))
        colours.push_back(watch->cues()[i].foreColor);
    ASSERT_EQ(colours.size(), 320u);
    for (Color c : colours) {
        EXPECT_LE(c, tallyColorBound);
        // The blue limit holds for every colour, not only for the extreme checked above.
        EXPECT_LE(blueOf(c), 25);
    }
    // A new colour at every step.
    std::sort(colours.begin(), colours.end());
    // More than 300 distinct colours among the 320 steps.
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 300);
}

// ---------------------------------------------------------------------------
// The spoken total

TEST_F(RoundEndTest, TotalIsReadOutDigitByDigitThenInPoints)
{
    // total is the carried score; digits is what is read out one banner per character; points and
    // grouped are the final banner and the title text.
    struct Case {
        double total;
        const char *digits;
        const char *points;
        const char *grouped;
    };
    // 42299.9999999 checks that the total is rounded before it is read and grouped: both give
    // 42300, not 42299.
    const std::vector<Case> cases = {
        {0, "0", "0 pts.", "0"},
        {105, "105", "105 pts.", "105"},
        {1234567, "1234567", "1,234,567 pts.", "1,234,567"},
        {42299.9999999, "42300", "42,300 pts.", "42,300"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        const QString digits = QString::fromLatin1(c.digits);
        const QString points = QString::fromLatin1(c.points);
        // The banner texts the round will show, in order: outcome, "Total", one per digit, then
        // the points line.
        watch->expectBanner(QStringLiteral("FAILURE"));
        watch->expectBanner(QStringLiteral("Total"));
        for (QChar d : digits)
            watch->expectBanner(QString(d));
        watch->expectBanner(points);
        watch->forget();

        // With no combo and no gauge, no clicks come between the outcome and the spoken total.
        finishRound(*form, {.cleared = false, .miss = 5, .missTotal = 5, .carried = c.total});

        std::vector<QString> names = {QStringLiteral("failure.wav"), QStringLiteral("total.wav")};
        std::vector<std::pair<QString, QString>> banners = {{QStringLiteral("failure.wav"), QStringLiteral("FAILURE")},
                                                            {QStringLiteral("total.wav"), QStringLiteral("Total")}};
        for (QChar d : digits) {
            names.push_back(QString(d) + QStringLiteral(".wav"));
            banners.emplace_back(QString(d) + QStringLiteral(".wav"), QString(d));
        }
        names.push_back(QStringLiteral("pts.wav"));
        banners.emplace_back(QStringLiteral("pts.wav"), points);

        // The digit sounds are named after the characters, so "105" asks for 1.wav, 0.wav, 5.wav.
        EXPECT_EQ(watch->namesFrom(0), names);
        EXPECT_EQ(watch->bannersWithCues(), banners);
        // "Total" and every digit stay on the screen until the next banner replaces them.
        ASSERT_EQ(watch->cues().size(), names.size());
        // A digit's sound starts while the banner before it is still on screen: cue 2, the first
        // digit, shows "Total".
        for (std::size_t i = 2; i < names.size(); ++i)
            EXPECT_TRUE(watch->cues()[i].screen == watch->picture(banners[i - 1].second)) << names[i].toStdString();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : ") + QString::fromLatin1(c.grouped));
        // The report closes with the total line and an empty line.
        EXPECT_TRUE(newestReport(*form).endsWith(QStringLiteral("\r\nTotal\t") + QString::fromLatin1(c.grouped)
                                                 + QStringLiteral("pts\r\n\r\n")));
        // The points banner slides out and leaves the screen black.
        EXPECT_TRUE(allPixels(form->surface().image(), black));
    }
}

// Only 1.wav is left out: 0.wav and 5.wav play normally.
TEST_F(RoundEndTest, DigitWithoutItsVoiceLandsWithTheImpactSound)
{
    pf.recorder().missing = {QStringLiteral("1.wav")};
    for (const char *t : {"Total", "1", "0", "5", "105 pts."})
        watch->expectBanner(QString::fromLatin1(t));
    watch->forget();
    // No miss is given, and the outcome sound at index 0 is skipped by namesFrom(1) below.
    finishRound(*form, {.cleared = false, .carried = 105});
    // A digit that cannot start is followed by gan.wav, and its banner lands with that sound
    // instead.
    EXPECT_EQ(watch->namesFrom(1), (std::vector<QString>{"total.wav", "1.wav", "gan.wav", "0.wav", "5.wav", "pts.wav"}));
    EXPECT_EQ(watch->bannersWithCues(), (std::vector<std::pair<QString, QString>>{
                                            {"total.wav", "Total"}, {"gan.wav", "1"}, {"0.wav", "0"}, {"5.wav", "5"},
                                            {"pts.wav", "105 pts."}}));
    // The title is set even when a voice does not play.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 105"));
}

// ---------------------------------------------------------------------------
// Keys while the round ends

TEST_F(RoundEndTest, EscOnlyCountsDuringTheOutcomeBanner)
{
    // gaugeSteps is the expected number of clicks; gaugeLine is the report's gauge line, tabs
    // included.
    struct Case {
        const char *name;
        bool escDuringOutcome;
        bool escDuringTally;
        int gaugeSteps;
        const char *gaugeLine;
    };
    const std::vector<Case> cases = {
        {"Esc during the outcome banner empties the gauge", true, false, 0, "Gauge\t0\tx 100pts = 0"},
        {"Esc during the tally comes too late", false, true, 4, "Gauge\t4\tx 100pts = 400"},
        {"no Esc", false, false, 4, "Gauge\t4\tx 100pts = 400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        watch->forget();
        bool outcomeOver = false;
        bool escSent = false;
        // onCue fires at every cue, including those taken during the outcome banner, which is why
        // bannerBusy is checked as well.
        watch->onCue = [&] {
            // The first cue after the outcome banner is the gauge's first click.
            if (c.escDuringTally && outcomeOver && !escSent && !bannerBusy) {
                pf.keyAt(pf.tickCount(), Qt::Key_Escape);
                escSent = true;
            }
        };
        // This runs inside the outcome banner. An Esc there reaches the round before its tally
        // starts.
        playRoundLostAtTheEdge([&] {
            outcomeOver = true;
            if (c.escDuringOutcome)
                pf.keyAt(pf.tickCount(), Qt::Key_Escape);
        });
        // Cleared so this case's locals are not called by the next case.
        watch->onCue = nullptr;

        EXPECT_TRUE(isPlayingAtOutcome);
        EXPECT_EQ(gaugeAtOutcome, 4);
        // The wrong key earned nothing and the line ran out, so nothing was shown before the
        // tally.
        EXPECT_EQ(shownAtOutcome, 0);
        EXPECT_EQ(escSent, c.escDuringTally);
        const auto failures = watch->indexesOf(QStringLiteral("failure.wav"));
        ASSERT_EQ(failures.size(), 1u);
        // Four gauge clicks mean the gauge counted its full 4. No clicks mean Esc emptied it
        // first.
        EXPECT_EQ(static_cast<int>(watch->indexesOf(QStringLiteral("pi.wav")).size()), c.gaugeSteps);
        const QString report = newestReport(*form);
        EXPECT_TRUE(report.contains(QStringLiteral("\r\n- FAILURE -\r\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("\r\nMiss\t1\r\n")));
        // The combo never built, so there are no combo steps, which keeps the click count purely
        // the gauge's.
        EXPECT_TRUE(report.contains(QStringLiteral("\r\nMaxComb\t0\tx 100pts = 0\r\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("\r\n") + QString::fromLatin1(c.gaugeLine) + QStringLiteral("\r\n")))
            << report.toStdString();
        // The shown score is exactly the gauge bonus, 400 or 0.
        EXPECT_EQ(form->rs.shownScore, 100.0 * c.gaugeSteps);
        EXPECT_EQ(form->rs.gauge, 0);
        EXPECT_FALSE(form->rs.isPlaying);
    }
}

// The cleared.wav outcome and the 30 clicks show that prompt plays the whole line correctly.
TEST_F(RoundEndTest, EscDuringTheClearedBannerStillEmptiesTheGauge)
{
    // Esc empties the gauge whether or not keys are still judged, so even a cleared round
    // (isPlaying already False) loses its gauge bonus to it; the perfect bonus stays.
    const auto prompt = promptPlayer(pf, *form);
    bool escSent = false;
    bool playingAtOutcome = true;
    watch->player = [&] {
        prompt();
        if (!escSent && bannerBusy && !watch->requests().empty()
            && watch->requests().back().name == QLatin1String("cleared.wav")) {
            // Recorded inside the cleared banner, where judging is already off.
            playingAtOutcome = form->rs.isPlaying;
            pf.keyAt(pf.tickCount(), Qt::Key_Escape);
            escSent = true;
        }
    };
    form->cmdStart_Click();
    watch->player = nullptr;
    ASSERT_TRUE(escSent);
    EXPECT_FALSE(playingAtOutcome);
    // All 30 clicks are combo steps; the emptied gauge adds none.
    EXPECT_EQ(watch->indexesOf(QStringLiteral("pi.wav")).size(), 30u);
    const QString report = newestReport(*form);
    // The combo bonus of 3,000 and the perfect bonus of 1,000 stay. The total of 397,000 leaves
    // 393,000 from play.
    EXPECT_TRUE(report.endsWith(QStringLiteral("\r\nMaxComb\t30\tx 100pts = 3,000\r\nGauge\t0\tx 100pts = 0\r\n"
                                               "Perfect\t1,000\r\nTotal\t397,000pts\r\n\r\n")))
        << report.toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 397,000"));
}

TEST_F(RoundEndTest, PointsOfKeysDuringTheOutcomeBannerReachNoRound)
{
    // Keys typed while "FAILURE" is up are judged (play ended with isPlaying still True):
    // their counts, combo and gauge are in this round's tally, their points in no total.
    int typed = 0;
    // Typing the next three characters inside the FAILURE banner; the round still judges them.
    playRoundLostAtTheEdge([&] {
        pf.typeAt(pf.tickCount(), form->rs.targetText.left(3));
        typed = 3;
    });
    ASSERT_EQ(typed, 3);
    const QString first = newestReport(*form);
    const int perfect = fieldOf(first, QStringLiteral("Perfect"));
    const int great = fieldOf(first, QStringLiteral("Great"));
    const int good = fieldOf(first, QStringLiteral("Good"));
    EXPECT_EQ(perfect + great + good, 3) << first.toStdString();
    EXPECT_EQ(fieldOf(first, QStringLiteral("Miss")), 1);
    // The gauge was 4 at the outcome, and three hits bring it to 7.
    EXPECT_EQ(fieldOf(first, QStringLiteral("Gauge")), 7);
    const int maxCombo = fieldOf(first, QStringLiteral("MaxComb"));
    // Hits at or past the left edge neither build nor break the combo, so anything from 0 to 3 is
    // possible here.
    EXPECT_GE(maxCombo, 0);
    EXPECT_LE(maxCombo, 3);
    // Nothing was earned in play, so the total is the bonuses alone.
    EXPECT_EQ(shownAtOutcome, 0);
    // 100 per combo step plus 7 gauge steps at 100; the hits' own points are not added.
    EXPECT_EQ(form->rs.shownScore, 100.0 * maxCombo + 700);
    EXPECT_TRUE(first.contains(QStringLiteral("\r\nTotal\t") + formatGrouped(100.0 * maxCombo + 700) + QStringLiteral("pts\r\n")));
    // The points of those keys stay in rs.score after the tally instead of entering the shown
    // total.
    EXPECT_GT(form->rs.score, 0); // still pending after the round

    // The next round starts from nothing: Esc during "Ready?" ends it without a single key.
    bool escSent = false;
    // Esc while the Ready banner is up ends the next round before any key is judged.
    watch->player = [&] {
        if (!escSent && bannerBusy && !watch->requests().empty() && watch->requests().back().name == QLatin1String("ready.wav")) {
            pf.keyAt(pf.tickCount(), Qt::Key_Escape);
            escSent = true;
        }
    };
    form->cmdStart_Click();
    watch->player = nullptr;
    ASSERT_TRUE(escSent);
    const QString second = newestReport(*form);
    // A second report was written, so newestReport is not still returning the first.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.contains(QStringLiteral("\r\n- FAILURE -\r\n")));
    EXPECT_TRUE(second.endsWith(QStringLiteral("\r\nGauge\t0\tx 100pts = 0\r\nTotal\t0pts\r\n\r\n"))) << second.toStdString();
    EXPECT_EQ(form->rs.shownScore, 0);
    // The pending score is cleared when the next round starts, so it does not reach that round
    // either.
    EXPECT_EQ(form->rs.score, 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 0"));
}

// ---------------------------------------------------------------------------
// Back to the settings

TEST_F(RoundEndTest, RoundLeavesTheWindowInItsSettingsState)
{
    // quitEarly swaps a full clear for three keys and an Esc.
    struct Case {
        const char *name;
        bool quitEarly; // Esc after three keys instead of typing the whole line
    };
    for (const Case &c : std::vector<Case>{{"cleared", false}, {"quit with Esc", true}}) {
        SCOPED_TRACE(c.name);
        watch->forget();
        int keys = 0;
        bool settingsHiddenInPlay = true;
        // Made once per case, from the state of the form at that point.
        const auto prompt = promptPlayer(pf, *form);
        watch->player = [&] {
            if (form->picTxt->isVisible())
                settingsHiddenInPlay = settingsHiddenInPlay && !form->frSetting->isVisible() && !form->cmdStart->isVisible();
            // Nothing is typed during banners or after judging stops.
            if (!form->rs.isPlaying || !form->picTxt->isVisible())
                return;
            // keys goes past 3, so Esc is sent once and the check below keeps further keys out.
            if (c.quitEarly && keys == 3) {
                pf.keyAt(pf.tickCount(), Qt::Key_Escape);
                ++keys;
                return;
            }
            if (c.quitEarly && keys > 3)
                return;
            prompt();
            ++keys;
        };
        form->cmdStart_Click();
        watch->player = nullptr;

        EXPECT_TRUE(settingsHiddenInPlay);
        EXPECT_TRUE(form->frSetting->isVisible());
        EXPECT_TRUE(form->cmdStart->isVisible());
        EXPECT_FALSE(form->picTxt->isVisible());
        EXPECT_FALSE(form->picPTS->isVisible());
        EXPECT_FALSE(form->rs.isPlaying);
        // The round leaves no line, no gauge and no pending score behind, in either case.
        EXPECT_TRUE(form->rs.targetText.isEmpty());
        EXPECT_EQ(form->rs.gauge, 0);
        EXPECT_EQ(form->rs.score, 0);
        EXPECT_FALSE(bannerBusy);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : ") + formatGrouped(form->rs.shownScore));
        // The strip's fore colour is back to cyan after the round.
        EXPECT_EQ(form->picTxt->surface().foreColor, cyan);
        EXPECT_TRUE(allPixels(form->picTxt->surface().image(), black));
        EXPECT_TRUE(allPixels(form->picPTS->surface().image(), black));
        EXPECT_TRUE(allPixels(form->surface().image(), black));
        // The result window must exist and be shown after each round.
        ASSERT_FALSE(form->resultWindow.isNull());
        EXPECT_TRUE(form->resultWindow->isVisible());
        const QString report = newestReport(*form);
        EXPECT_TRUE(report.contains(c.quitEarly ? QStringLiteral("\r\n- FAILURE -\r\n") : QStringLiteral("\r\n- CLEARED -\r\n")));
        // The report's total matches the grouped shown score that the title displays.
        EXPECT_TRUE(report.endsWith(QStringLiteral("Total\t") + formatGrouped(form->rs.shownScore) + QStringLiteral("pts\r\n\r\n")));
        if (c.quitEarly) {
            // Three Perfect keys (1,500) and a combo of 3 (300): pending points are carried, the gauge is gone.
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 1,800"));
            EXPECT_TRUE(report.contains(QStringLiteral("\r\nPerfect\t3\r\n")));
            // A round ended by Esc gets no perfect bonus line.
            EXPECT_FALSE(report.contains(QStringLiteral("\r\nPerfect\t1,000\r\n")));
        } else {
            EXPECT_TRUE(report.contains(QStringLiteral("\r\nPerfect\t1,000\r\n")));
        }
    }
}

} // namespace
} // namespace vx::test
