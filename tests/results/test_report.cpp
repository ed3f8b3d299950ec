// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/GameFixture.h"
#include "present/NumberFormat.h"
#include "results/Report.h"
#include "results/RoundEndSupport.h"
#include "results/frmResult.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

#include <tuple>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace vx::test {
namespace {

// Several assertions hold only for the C locale, whose fixed formats give a predictable date line;
// this reports whether the machine runs under it.
bool cLocale() { return QLocale::system().language() == QLocale::C; }

// ---------------------------------------------------------------------------
// The date line

TEST(ReportDateLine, PlainLocaleWritesYearMonthDayAnd24HourTime)
{
    // Under any other system locale the exact strings below would not match, so the test is
    // skipped rather than failed.
    if (!cLocale())
        GTEST_SKIP() << "the system locale has its own formats (" << QLocale::system().name().toStdString() << ")";
    struct Case {
        QDateTime when;
        const char *text;
    };
    // Seconds are truncated, not rounded, so 21:14:05.999 still reads 21:14:05. Anything within
    // the first second of the day counts as midnight, and midnight drops the clock part entirely.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2026, 12, 8), QTime(21, 14, 5)), "2026/12/08 21:14:05"},
        {QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), "2027/01/02 03:04:05"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "2026/12/31 23:59:59"},
        {QDateTime(QDate(2026, 12, 8), QTime(0, 0, 1)), "2026/12/08 00:00:01"},
        // Midnight exactly writes only the date.
        {QDateTime(QDate(2026, 12, 9), QTime(0, 0)), "2026/12/09"},
        // The clock line counts whole seconds: the whole first second of the day is midnight.
        {QDateTime(QDate(2026, 12, 9), QTime(0, 0, 0, 500)), "2026/12/09"},
        {QDateTime(QDate(2026, 12, 9), QTime(21, 14, 5, 999)), "2026/12/09 21:14:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report::dateTimeText(c.when), QString::fromLatin1(c.text)) << c.text;
}

// Without fixing the locale, the shape is checked instead of the text. The midnight form must be a
// prefix of the evening form, followed by one blank, and must carry no clock.
TEST(ReportDateLine, AnyLocaleWritesDateThenTimeAndOnlyTheDateAtMidnight)
{
    const QDate day(2026, 12, 8);
    const QString evening = report::dateTimeText(QDateTime(day, QTime(21, 14, 5)));
    const QString midnight = report::dateTimeText(QDateTime(day, QTime(0, 0)));
    // 999 milliseconds past midnight still counts as midnight, because only whole seconds are
    // compared.
    EXPECT_EQ(report::dateTimeText(QDateTime(day, QTime(0, 0, 0, 999))), midnight);

    EXPECT_FALSE(midnight.isEmpty());
    EXPECT_TRUE(evening.startsWith(midnight + QLatin1Char(' '))) << evening.toStdString();
    EXPECT_FALSE(midnight.contains(QStringLiteral("00:00"))) << midnight.toStdString();
    // The clock line never carries a zone name, nor stray blanks.
    const QDateTime when(day, QTime(21, 14, 5));
    // The abbreviation depends on the zone and may be empty, in which case there is nothing to
    // look for.
    const QString zone = when.timeZoneAbbreviation();
    if (!zone.isEmpty()) {
        EXPECT_FALSE(evening.contains(zone)) << evening.toStdString();
    }
    EXPECT_EQ(evening, evening.trimmed());
    EXPECT_FALSE(evening.contains(QStringLiteral("  ")));
    EXPECT_FALSE(evening.contains(QLatin1Char('\r')) || evening.contains(QLatin1Char('\n')));
    // Only the C locale pins the exact shape: four-digit year, two-digit month and day, and a
    // 24-hour time with seconds.
    if (cLocale()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(evening).hasMatch());
    }
}

// Runs every locale Qt knows through dateTimeText and collects each locale's faults into one
// failure, so a single run lists every bad locale instead of stopping at the first.
TEST(ReportDateLine, EveryLocaleWritesAWellFormedLine)
{
    // A zone with a name of its own and a time of day late enough for an AM/PM marker.
    const QDateTime when(QDate(2026, 12, 10), QTime(14, 37, 52), QTimeZone(QByteArrayLiteral("Europe/Madrid")));
    ASSERT_TRUE(when.isValid());
    const QString zone = when.timeZoneAbbreviation();
    const QList<QLocale> all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Keeps an empty or truncated locale list from letting the loop pass with nothing checked.
    ASSERT_GT(all.size(), 100);
    int malformed = 0;
    for (const QLocale &locale : all) {
        const QString line = report::dateTimeText(when, locale);
        const QString date = locale.toString(when.date(), QLocale::ShortFormat);
        // The C locale writes its own slashed date rather than its short format, so the prefix
        // check is left out for it.
        const bool plain = locale.language() == QLocale::C;
        QStringList faults;
        if (!plain && !line.startsWith(date + QLatin1Char(' ')))
            faults << QStringLiteral("not the short date and one blank");
        // The time part is everything after the first blank; with no blank, indexOf gives -1 and
        // the whole line is treated as time.
        const QString time = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        if (time.isEmpty() || time != time.trimmed() || line.contains(QStringLiteral("  ")))
            faults << QStringLiteral("stray blanks");
        if (time.endsWith(QLatin1Char(',')) || time.startsWith(QLatin1Char(',')))
            faults << QStringLiteral("a comma left over");
        for (const char *empty : {"()", "[]", "（）", "( )", "[ ]"})
            if (line.contains(QString::fromUtf8(empty)))
                faults << QStringLiteral("empty brackets");
        if (!zone.isEmpty() && line.contains(zone))
            faults << QStringLiteral("the zone's name");
        // A letter B directly before a digit is the day-period pattern letter left in the output
        // unconverted.
        if (QRegularExpression(QStringLiteral("B\\d")).match(time).hasMatch())
            faults << QStringLiteral("a day period Qt cannot write");
        // The seconds are there, in the locale's digits.
        if (!time.contains(locale.toString(52)))
            faults << QStringLiteral("no seconds");
        if (!faults.isEmpty()) {
            ++malformed;
            ADD_FAILURE() << locale.name().toStdString() << ": \"" << line.toStdString() << "\": "
                          << faults.join(QStringLiteral(", ")).toStdString();
        }
    }
    // The count is repeated as one final check so the summary shows how many of all the locales
    // failed.
    EXPECT_EQ(malformed, 0) << "of " << all.size() << " locales";
}

// clockTimeFormat takes a locale's long time format and removes the zone field t with what belongs
// to it: brackets around it, a joining comma, and the blank, thin space or narrow no-break space
// before it. A no-break space before t is dropped with it, but one before AP stays. Quoted text is
// left alone, and the day-period letter B becomes AP, so "Bh:mm:ss [t]" becomes "APh:mm:ss".
TEST(ReportDateLine, TheClockFormatKeepsWhatTheLocaleWritesAroundTheTime)
{
    struct Case {
        const char *longFormat;
        const char *clock;
    };
    // A format without a bare t comes back unchanged; in 'it''s' the doubled quote stays inside
    // the literal, so that t is not the zone field.
    const std::vector<Case> cases = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"Bh:mm:ss [t]", "APh:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
        {"'Klock' H.mm:ss (t)", "'Klock' H.mm:ss"},
        {"H 'h' mm 'min' ss 's' t", "H 'h' mm 'min' ss 's'"},
        {"H時mm分ss秒 t", "H時mm分ss秒"},
        {"'it''s' HH:mm", "'it''s' HH:mm"},
        // No-break, narrow no-break and thin spaces before the zone go with it.
        {"h:mm:ss\u00a0AP\u00a0t", "h:mm:ss\u00a0AP"},
        {"h:mm:ss\u202fAP\u202ft", "h:mm:ss\u202fAP"},
        {"HH:mm:ss\u2009t", "HH:mm:ss"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report::clockTimeFormat(QString::fromUtf8(c.longFormat)), QString::fromUtf8(c.clock)) << c.longFormat;
}

// ---------------------------------------------------------------------------
// Whole reports, from the round end

class ReportTest : public GameFixture {
protected:
    // Every test starts with the game loaded, so the form and its settings exist before a round
    // end runs.
    void SetUp() override
    {
        GameFixture::SetUp();
        load();
    }

    // Runs the round end and remembers when it started (the time line 2 is taken from).
    void finish(const Outcome &o)
    {
        // The clock is read before finishRound, since the report's second line is taken from when
        // the round end starts.
        startedAt = pf.now();
        finishRound(*form, o);
    }

    QDateTime startedAt;
};

// The total traces as 187,400 carried, plus 18 × 100 = 1,800 for the combo, plus 20 × 100 = 2,000
// for the gauge, plus the 1,000 perfect line. That gives 192,200, which the window title repeats.
TEST_F(ReportTest, WorkedExampleLineForLine)
{
    // 187,400 points with 20 Perfect, 8 Great and 2 Good is not reachable by real keys (the
    // judgements give 12,600 and every combo bonus is a multiple of 1,000), so the state is
    // set as play would leave it.
    const QDateTime at(QDate(2026, 12, 8), QTime(21, 14, 5));
    // The fake clock is set back by the time already elapsed on it, so pf.now() reads exactly `at`
    // when finish samples it; the startedAt check below confirms this.
    pf.clockTime = at.addMSecs(-static_cast<qint64>(pf.micros() / 1000));
    ASSERT_TRUE(form->resultWindow.isNull());
    // These preconditions pin the settings the report echoes: 30 characters, speed 30, hidden off
    // and width 10.
    ASSERT_EQ(form->rs.charCount, 30);
    ASSERT_EQ(form->rs.speedSetting, 30);
    ASSERT_FALSE(form->chkHidden->isChecked());
    ASSERT_EQ(form->lblhid->text(), QStringLiteral("10"));

    finish({.cleared = true, .perfect = 20, .great = 8, .good = 2, .miss = 0, .maxCombo = 18, .gauge = 20,
            .hitCount = 30, .missTotal = 0, .carried = 187400});

    ASSERT_FALSE(form->resultWindow.isNull());
    EXPECT_EQ(startedAt, at);
    const QString expected = QStringLiteral("VX-Clackon! Result\r\n") + report::dateTimeText(at)
        + QStringLiteral("\r\n"
                         "Num:30\r\n"
                         "Spd:30\r\n"
                         "[Normal]10\r\n"
                         "- CLEARED -\r\n"
                         "Perfect\t20\r\n"
                         "Great\t8\r\n"
                         "Good\t2\r\n"
                         "Miss\t0\r\n"
                         "MaxComb\t18\tx 100pts = 1,800\r\n"
                         "Gauge\t20\tx 100pts = 2,000\r\n"
                         "Perfect\t1,000\r\n"
                         "Total\t192,200pts\r\n"
                         "\r\n");
    EXPECT_EQ(form->resultWindow->text(), expected);
    // In the C locale the second line can also be compared literally.
    if (cLocale()) {
        EXPECT_EQ(reportLines(form->resultWindow->text()).value(1), QStringLiteral("2026/12/08 21:14:05"));
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Total : 192,200"));
}

// Each case sets the hidden option and width, runs a round end and compares every line but the
// date line. With the negative gauge the total is 1,000 + 200 = 1,200, so the written -200 does
// not lower it. In the large case, 1,229,999.5 + 3,000 + 2,000 + 1,000 rounds to 1,236,000.
TEST_F(ReportTest, LinesFollowTheRoundAsItEnded)
{
    struct Case {
        const char *name;
        Outcome outcome;
        bool hidden;
        int hiddenPosition;
        std::vector<QString> lines; // the whole report but line 2
    };
    const std::vector<Case> cases = {
        {"cleared with one miss: no perfect line",
         {.cleared = true, .perfect = 29, .miss = 1, .maxCombo = 12, .gauge = 7, .hitCount = 30, .missTotal = 1, .carried = 5000},
         false, 10,
         {"VX-Clackon! Result", "Num:30", "Spd:30", "[Normal]10", "- CLEARED -", "Perfect\t29", "Great\t0", "Good\t0",
          "Miss\t1", "MaxComb\t12\tx 100pts = 1,200", "Gauge\t7\tx 100pts = 700", "Total\t6,900pts"}},
        {"failed in hidden mode at 50",
         {.cleared = false, .perfect = 3, .great = 1, .good = 1, .maxCombo = 4, .gauge = 4, .hitCount = 5, .carried = 3000},
         true, 50,
         {"VX-Clackon! Result", "Num:30", "Spd:30", "[Hidden]50", "- FAILURE -", "Perfect\t3", "Great\t1", "Good\t1",
          "Miss\t0", "MaxComb\t4\tx 100pts = 400", "Gauge\t4\tx 100pts = 400", "Total\t3,800pts"}},
        {"hidden off still writes the width setting",
         {.cleared = false, .miss = 5, .missTotal = 5}, false, 90,
         {"VX-Clackon! Result", "Num:30", "Spd:30", "[Normal]90", "- FAILURE -", "Perfect\t0", "Great\t0", "Good\t0",
          "Miss\t5", "MaxComb\t0\tx 100pts = 0", "Gauge\t0\tx 100pts = 0", "Total\t0pts"}},
        {"negative gauge at the tally",
         {.cleared = false, .perfect = 2, .miss = 7, .maxCombo = 2, .gauge = -2, .hitCount = 2, .missTotal = 7, .carried = 1000},
         false, 10,
         {"VX-Clackon! Result", "Num:30", "Spd:30", "[Normal]10", "- FAILURE -", "Perfect\t2", "Great\t0", "Good\t0",
          "Miss\t7", "MaxComb\t2\tx 100pts = 200", "Gauge\t-2\tx 100pts = -200", "Total\t1,200pts"}},
        {"large total groups thousands",
         {.cleared = true, .perfect = 30, .maxCombo = 30, .gauge = 20, .hitCount = 30, .carried = 1'229'999.5},
         false, 10,
         {"VX-Clackon! Result", "Num:30", "Spd:30", "[Normal]10", "- CLEARED -", "Perfect\t30", "Great\t0", "Good\t0",
          "Miss\t0", "MaxComb\t30\tx 100pts = 3,000", "Gauge\t20\tx 100pts = 2,000", "Perfect\t1,000",
          "Total\t1,236,000pts"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Any window from the previous case is closed and its deferred deletion run now. This way
        // the case's report starts a fresh history instead of stacking on the last one.
        if (form->resultWindow) {
            form->resultWindow->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        form->chkHidden->setChecked(c.hidden);
        form->hscHidP->setValue(c.hiddenPosition);
        // The label follows the scroll bar and the report copies it, so a mismatch here would fail
        // the line check for the wrong reason.
        ASSERT_EQ(form->lblhid->text(), QString::number(c.hiddenPosition));

        finish(c.outcome);

        ASSERT_FALSE(form->resultWindow.isNull());
        const QString text = form->resultWindow->text();
        EXPECT_TRUE(text.endsWith(QStringLiteral("pts\r\n\r\n")));
        QStringList lines = reportLines(text);
        ASSERT_GE(lines.size(), 2);
        // The date line varies with clock and locale, so it is compared with dateTimeText of the
        // sampled time and then removed before the fixed lines are compared.
        EXPECT_EQ(lines[1], report::dateTimeText(startedAt));
        lines.removeAt(1);
        ASSERT_FALSE(lines.isEmpty());
        // reportLines drops only the piece after the final CR LF, so the report's own closing
        // empty line remains and is taken off here.
        EXPECT_EQ(lines.takeLast(), QString()); // the empty line after the report
        EXPECT_EQ(lines, QStringList(c.lines.begin(), c.lines.end()));
        // No field separators beyond single tabs, no blanks at the ends of lines.
        for (const QString &l : lines) {
            EXPECT_FALSE(l.contains(QStringLiteral("\t\t"))) << l.toStdString();
            EXPECT_EQ(l, l.trimmed()) << l.toStdString();
        }
    }
}

// Each round end prepends its report, so the text before the previous whole text is the new report
// alone. Round 2 fails and rounds 1 and 3 clear, and each total equals its carried points because
// nothing else scores.
TEST_F(ReportTest, NewReportsStackOnTopNewestFirst)
{
    QString earlier;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        finish({.cleared = round != 2, .perfect = static_cast<std::int16_t>(round), .hitCount = static_cast<std::int16_t>(round),
                .carried = 1000.0 * round});
        ASSERT_FALSE(form->resultWindow.isNull());
        const QString all = form->resultWindow->text();
        // The older reports stay exactly as they were, below the new one and its empty line.
        ASSERT_TRUE(all.endsWith(earlier));
        // The difference is what was added on top; it must equal the newest report cut at the
        // first blank line.
        const QString added = all.left(all.size() - earlier.size());
        EXPECT_EQ(added, newestReport(*form));
        EXPECT_TRUE(added.startsWith(QStringLiteral("VX-Clackon! Result\r\n")));
        EXPECT_TRUE(added.endsWith(QStringLiteral("Total\t") + formatGrouped(1000.0 * round) + QStringLiteral("pts\r\n\r\n")));
        EXPECT_TRUE(added.contains(round == 2 ? QStringLiteral("\r\n- FAILURE -\r\n") : QStringLiteral("\r\n- CLEARED -\r\n")));
        EXPECT_EQ(added.count(QStringLiteral("VX-Clackon! Result")), 1);
        earlier = all;
    }
    EXPECT_EQ(earlier.count(QStringLiteral("VX-Clackon! Result")), 3);
    const QStringList lines = reportLines(earlier);
    // Three reports of fourteen lines less the absent perfect line, each followed by one empty line.
    ASSERT_EQ(lines.size(), 3 * (13 + 1));
    for (int i : {13, 27, 41})
        EXPECT_EQ(lines[i], QString()) << i;
    EXPECT_EQ(lines[12], QStringLiteral("Total\t3,000pts"));
    EXPECT_EQ(lines[26], QStringLiteral("Total\t2,000pts"));
    EXPECT_EQ(lines[40], QStringLiteral("Total\t1,000pts"));
}

// Two round ends share one window. Closing it deletes the window and its history, and the next
// round end creates a fresh window holding one report.
TEST_F(ReportTest, ClosingTheWindowDropsTheHistoryAndTheNextReportStartsANewOne)
{
    finish({.carried = 111});
    finish({.carried = 222});
    ASSERT_FALSE(form->resultWindow.isNull());
    QPointer<frmResult> first = form->resultWindow;
    EXPECT_EQ(first->text().count(QStringLiteral("VX-Clackon! Result")), 2);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    // The result window is a separate, non-modal top-level window parented to the game form.
    EXPECT_EQ(first->parentWidget(), form.get());
    EXPECT_FALSE(first->isModal());

    first->close();
    // Deletion after close is deferred; flushing DeferredDelete lets the QPointers see it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(form->resultWindow.isNull());
    // Closing the result window is not a close request of the game.
    EXPECT_TRUE(form->isVisible());

    finish({.carried = 333});
    ASSERT_FALSE(form->resultWindow.isNull());
    const QString text = form->resultWindow->text();
    EXPECT_EQ(text, newestReport(*form));
    EXPECT_EQ(text.count(QStringLiteral("VX-Clackon! Result")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("Total\t333pts\r\n\r\n")));
    EXPECT_TRUE(form->resultWindow->isVisible());
}

// A close posted to the old window before the second publish is only processed afterwards. The
// second report must then appear in a new window rather than go down with the old one.
TEST_F(ReportTest, AReportIsNeverLostToACloseThePlayerMadeBeforeIt)
{
    // Any two distinct texts serve; the outcome lines are used as ready-made report text.
    const QString first = report::outcomeLine(true);
    const QString second = report::outcomeLine(false);
    form->publishReport(first);
    QPointer<frmResult> old = form->resultWindow;
    ASSERT_FALSE(old.isNull());
    ASSERT_NE(old->windowHandle(), nullptr);
    // The player closed the window a moment ago; the request still waits in the queue.
    QCoreApplication::postEvent(old->windowHandle(), new QCloseEvent);

    form->publishReport(second);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form->resultWindow.isNull()) << "the new report went down with the closed window";
    EXPECT_NE(form->resultWindow, old);
    EXPECT_TRUE(form->resultWindow->isVisible());
    // The new window's history holds only the second text plus its separating CR LF.
    EXPECT_EQ(form->resultWindow->text(), second + QStringLiteral("\r\n")) << "the history starts again";
}

// The box is editable, and the next report goes on top of whatever the player left there. The
// player's newlines are read back as CR LF, and the last line is closed by one.
TEST_F(ReportTest, TheBoxIsEditableAndTheNextReportStacksOnWhatItHolds)
{
    finish({.carried = 111});
    QPointer<frmResult> w = form->resultWindow;
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->txtResult->isReadOnly());
    // The player keeps a note above the report and deletes the rest.
    w->txtResult->setPlainText(QStringLiteral("my best so far\nkeep going"));
    finish({.carried = 222});
    ASSERT_EQ(form->resultWindow, w);
    // The newest report ends with the blank line that parts it from what came before.
    EXPECT_EQ(w->text(), newestReport(*form) + QStringLiteral("my best so far\r\nkeep going\r\n"));

    w->txtResult->clear();
    finish({.carried = 333});
    // After clearing, nothing but the new report remains, not even a leftover blank line.
    EXPECT_EQ(w->text(), newestReport(*form)) << "an emptied box holds nothing to stack on";
}

// At the window's designed 312 by 213 size, the end of the fourteenth line must fall inside the
// visible viewport. That line is block 13, the total of a report with a perfect line.
TEST_F(ReportTest, AWholeReportReadsWithoutScrollingAtTheDesignedSize)
{
    finish({.perfect = 30, .maxCombo = 30, .gauge = 20, .hitCount = 30, .carried = 187400});
    QPointer<frmResult> w = form->resultWindow;
    ASSERT_FALSE(w.isNull());
    QCoreApplication::processEvents();
    ASSERT_EQ(w->size(), QSize(312, 213));
    const QStringList lines = reportLines(w->text());
    ASSERT_GE(lines.size(), 14);
    const QTextBlock last = w->txtResult->document()->findBlockByNumber(13);
    // Confirms the block measured is the report's fourteenth line, so the position check measures
    // the right text.
    ASSERT_EQ(last.text(), lines.value(13));
    QTextCursor at(last);
    at.movePosition(QTextCursor::EndOfBlock);
    EXPECT_LE(w->txtResult->cursorRect(at).bottom(), w->txtResult->viewport()->height() - 1)
        << "the report's last line lies below the box's visible part";
}

// Every line break in the stored text is a CR LF pair with no lone CR or LF, and the box shows
// exactly those lines when split on LF.
TEST_F(ReportTest, TheBoxShowsTheReportAndKeepsItsTextExactly)
{
    finish({.perfect = 1, .hitCount = 1, .carried = 500});
    finish({.cleared = false, .miss = 5, .missTotal = 5});
    ASSERT_FALSE(form->resultWindow.isNull());
    const QString text = form->resultWindow->text();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(QLatin1Char('\n')));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(QLatin1Char('\r')));
    // What the player sees is those lines, one per text line.
    const QStringList shown = form->resultWindow->txtResult->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(shown, reportLines(text));
}

// The text box fills the window's whole client rectangle from first show and after any resize,
// including sizes narrower or shorter than the design.
TEST_F(ReportTest, TextBoxFillsTheWindowAtAnySize)
{
    finish({});
    QPointer<frmResult> w = form->resultWindow;
    ASSERT_FALSE(w.isNull());
    QCoreApplication::processEvents();
    // Already when first shown.
    EXPECT_EQ(w->txtResult->geometry(), QRect(QPoint(0, 0), w->size()));

    const std::vector<QSize> sizes = {{640, 480}, {200, 100}, {1000, 60}, {90, 700}, {312, 213}, {401, 301}};
    for (const QSize &s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width() << "x" << s.height());
        w->resize(s);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->txtResult->pos(), QPoint(0, 0));
        EXPECT_EQ(w->txtResult->size(), w->size());
        EXPECT_EQ(w->txtResult->size(), w->rect().size());
    }

    // Still so after another report is put on top.
    finish({});
    QCoreApplication::processEvents();
    // A new report reuses the same window, and stacking it must not disturb the box's geometry.
    EXPECT_EQ(form->resultWindow, w);
    EXPECT_EQ(w->txtResult->geometry(), QRect(QPoint(0, 0), w->size()));
}

// Where the compositor leaves the keyboard with the result window (Wayland), the keys typed there
// play the game until the player clicks into the box.
TEST_F(ReportTest, KeysTypedIntoAJustShownResultWindowPlayTheGameUntilThePlayerClicksIt)
{
    finish({.carried = 700});
    QPointer<frmResult> w = form->resultWindow;
    ASSERT_FALSE(w.isNull());
    // Outside Wayland keysToOwner starts false, so it is switched on by hand below to drive the
    // handing-on path.
    EXPECT_FALSE(w->keysToOwner()) << "only a Wayland session hands the keys over";
    QWidget *box = w->txtResult;
    // What an input method asks before it composes for the focused widget.
    auto takesInputMethod = [&] {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImReadOnly);
        QCoreApplication::sendEvent(box, &query);
        EXPECT_FALSE(query.value(Qt::ImReadOnly).toBool()) << "the box answers the other questions itself";
        return query.value(Qt::ImEnabled).toBool();
    };
    EXPECT_TRUE(takesInputMethod());
    w->setKeysToOwner(true);
    const QString report = w->text();
    // While keys go to the owner, the box refuses input-method composition, so nothing composes
    // text into the report.
    EXPECT_FALSE(takesInputMethod()) << "the box composes nothing while it hands keys on";

    auto press = [&](QWidget *target, Qt::Key key, Qt::KeyboardModifiers mods, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
    };
    int starts = 0;
    // Counts presses of the start button, so it can be checked that Alt+S reaches it.
    QObject::connect(form->cmdStart, &QPushButton::pressed, form.get(), [&] { ++starts; });

    // Alt+S presses the start button; nothing lands in the box, wherever in the window it is typed.
    press(box, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    EXPECT_EQ(starts, 1);
    // Plain keys and Return, typed at the window or the box, leave the report unchanged while keys
    // are handed on.
    press(w, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    press(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(w->text(), report);

    // In a round, a key typed there is judged as if typed in the main window: a dead key's
    // sequence as one character, and whatever an input method still commits there.
    form->rs.isPlaying = true;
    form->rs.targetText = QStringLiteral("Q^W");
    // Q is judged a hit against "Q^W" and removes the first target character.
    press(box, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    EXPECT_EQ(form->rs.targetText, QStringLiteral("^W"));
    // The dead circumflex followed by space forms one ^ character, which matches the next target
    // character.
    for (auto [key, keysym, text] : {std::tuple{Qt::Key_Dead_Circumflex, XKB_KEY_dead_circumflex, QString()},
                                     std::tuple{Qt::Key_Space, XKB_KEY_space, QStringLiteral(" ")}}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, 0, keysym, 0, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, 0, keysym, 0, text);
        QCoreApplication::sendEvent(box, &down);
        QCoreApplication::sendEvent(box, &up);
    }
    EXPECT_EQ(form->rs.targetText, QStringLiteral("W"));
    // A committed input-method string is judged too, finishing the target with three hits and no
    // miss.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("w"));
    QCoreApplication::sendEvent(box, &committed);
    EXPECT_EQ(form->rs.targetText, QString());
    EXPECT_EQ(form->rs.hitCount, 3);
    EXPECT_EQ(form->rs.missCount, 0);
    EXPECT_EQ(w->text(), report);
    // Escape ends the round, and the gauge reads 0 afterwards.
    press(box, Qt::Key_Escape, Qt::NoModifier, QString());
    EXPECT_EQ(form->rs.gauge, 0) << "Esc gives up the round";
    form->rs.isPlaying = false;
    // With the start button hidden, Alt+S must no longer reach it, as the count below confirms.
    form->cmdStart->setVisible(false);
    press(box, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    EXPECT_EQ(starts, 1) << "a hidden start button cannot be pressed";
    EXPECT_EQ(w->text(), report);

    // Once the player clicks into the box, it is theirs to edit, and stays so.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A mouse press on the box's viewport ends the handing-on, and the box accepts input-method
    // composition again.
    QCoreApplication::sendEvent(w->txtResult->viewport(), &click);
    EXPECT_FALSE(w->keysToOwner());
    EXPECT_TRUE(takesInputMethod()) << "and composes for the player again";
    box->setFocus();
    w->txtResult->moveCursor(QTextCursor::Start);
    // A typed key now edits the box at the start of the text, and the round's hit count stays at
    // 3.
    press(box, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    EXPECT_EQ(w->text(), QStringLiteral("n") + report);
    EXPECT_EQ(form->rs.hitCount, 3);
}

} // namespace
} // namespace vx::test
