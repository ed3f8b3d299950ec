// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/frmClackon.h"

#include "platform/Rounding.h"
#include "present/Module1.h"
#include "present/NumberFormat.h"
#include "results/Report.h"
#include "results/frmResult.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace vx {

namespace {

// Each count-up step adds 100 to the shown score and lasts at least 50 ms.
constexpr double pointsPerStep = 100;
constexpr int shortestStepMs = 50;
constexpr double perfectBonus = 1000;
constexpr int holdMs = 1000;
constexpr double tallyColorBound = 1677216;


} // namespace

void frmClackon::roundEnd()
{
    Platform &pf = platform_;
    Surface &s = surface();

    // Built from the round's state before the outcome is announced, stamped with the platform's
    // current time.
    QString reportText = report::headLines(pf.now(), rs.charCount, rs.speedSetting, chkHidden->isChecked(),
                                           lblhid->text());
    // The round is cleared when no target text is left.
    const bool cleared = rs.targetText.isEmpty();
    if (cleared)
        announce(pf, QStringLiteral("cleared.wav"), QStringLiteral("CLEARED!"), 0);
    else
        announce(pf, QStringLiteral("failure.wav"), QStringLiteral("FAILURE"), 0);
    reportText += report::outcomeLine(cleared);
    reportText += report::countLines(rs.perfectCount, rs.greatCount, rs.goodCount, rs.missCount);

    picTxt->surface().foreColor = rgb(0, 255, 255);

    s.setFontName(QStringLiteral("ＭＳ ゴシック"));
    s.setFontSize(10);
    s.setFontBold(true);
    s.setFontItalic(false);
    s.fontTransparent = false;
    s.cls();
    s.foreColor = rgb(255, 255, 0);
    s.print(QStringLiteral("Result:"));
    s.print(QString());

    // One count-up: each step adds its points, flickers the line in a new colour and clicks.
    const auto countUp = [&](const QString &label, std::int32_t steps) {
        // Runs once per unit, so a count of zero or below adds nothing: a gauge of -3 raises no
        // score.
        for (std::int32_t k = 1; k <= steps; ++k) {
            // The wait is measured from the step's start, so drawing and the click fall within its
            // 50 ms.
            const std::uint32_t t0 = pf.tickCount();
            rs.shownScore += pointsPerStep;
            s.currentX = 0;
            // A random colour for each step, from nextRandom scaled by tallyColorBound.
            s.foreColor = static_cast<Color>(toInt32(pf.nextRandom() * tallyColorBound));
            s.print(label + printItem(k) + QStringLiteral(" x 100 pts"), false);
            refresh();
            PlaySoundFile(pf.sound(), QStringLiteral("pi.wav"), 0, false);
            pf.waitUntil(t0 + shortestStepMs);
        }
    };
    const auto finalLine = [&](const QString &label, std::int32_t value) {
        s.currentX = 0;
        s.foreColor = rgb(255, 255, 255);
        s.print(label + printItem(value) + QStringLiteral(" x 100 pts"));
        refresh();
    };

    const QString comboLabel = QStringLiteral("MaxCombo:");
    countUp(comboLabel, rs.maxCombo);
    reportText += report::maxComboLine(rs.maxCombo);
    finalLine(comboLabel, rs.maxCombo);

    const QString gaugeLabel = QStringLiteral("Gauge:   ");
    countUp(gaugeLabel, rs.gauge);
    // The report takes the gauge before the clamp, so a gauge of -3 reads "-3 x 100pts = -300"
    // there but 0 on screen.
    reportText += report::gaugeLine(rs.gauge);
    if (rs.gauge < 0)
        rs.gauge = 0;
    finalLine(gaugeLabel, rs.gauge);
    rs.gauge = 0;

    // The 1000-point bonus needs no miss and every character hit.
    if (rs.missTotal == 0 && rs.hitCount == rs.charCount) {
        s.print(QStringLiteral("Perfect: ") + printItem(1000) + QStringLiteral(" pts"));
        rs.shownScore += perfectBonus;
        reportText += report::perfectBonusLine();
        refresh();
    }

    pf.waitUntil(pf.tickCount() + holdMs);
    // The total includes the perfect bonus when it was given.
    reportText += report::totalLine(rs.shownScore);

    rs.isPlaying = false;
    rs.targetText.clear();
    announce(pf, QStringLiteral("total.wav"), QStringLiteral("Total"), 1);
    pf.sleep(500);

    // Each digit is announced by its own wave: 12300 plays 1, 2, 3, 0 and 0, in mode 3.
    const QString digits = formatDigits(rs.shownScore);
    const auto length = static_cast<std::int16_t>(digits.size());
    for (rs.digitIndex = 1; rs.digitIndex <= length; ++rs.digitIndex) {
        const QString ch = digits.mid(rs.digitIndex - 1, 1);
        announce(pf, ch + QStringLiteral(".wav"), ch, 3);
    }

    announce(pf, QStringLiteral("pts.wav"), formatGrouped(rs.shownScore) + QStringLiteral(" pts."), 2);

    publishReport(reportText);

    activateWindow();
    setFocus();
    picTxt->surface().cls();
    picPTS->surface().cls();
    frSetting->setVisible(true);
    rs.isPlaying = false;
    cmdStart->setVisible(true);
    // Within the main window the focus goes to the first control in the tab order, which shows it.
    cmdStart->setFocus();
    picPTS->setVisible(false);
    picTxt->setVisible(false);
    // The title keeps the grouped total, such as "Total : 12,300".
    setWindowTitle(QStringLiteral("Total : ") + formatGrouped(rs.shownScore));
}

void frmClackon::publishReport(const QString &reportText)
{
    // A close the player made before this moment is handled first, so the report opens a new
    // window rather than going down with the old one.
    platform_.answerWindowSystem();
    // A window the player has just closed is only waiting to be deleted: it and its history are gone.
    if (!resultWindow || !resultWindow->isVisible()) {
        // WA_DeleteOnClose makes a closed window go away, so a fresh one starts an empty history.
        resultWindow = new frmResult(this);
        // Only a new window is placed, and one already open keeps where the player put it.
        resultWindow->placeBeside(*this);
    }
    // The new report goes above the earlier ones, and text() returns them with CR LF ends again.
    resultWindow->setText(report::stacked(reportText, resultWindow->text()));
    // On Wayland the new window would take the keyboard, so keys stay the owner's until the player
    // picks it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        resultWindow->setKeysToOwner(true);
    resultWindow->show();
    resultWindow->raise();
}

} // namespace vx
