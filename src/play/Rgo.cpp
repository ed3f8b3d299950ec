// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/frmClackon.h"

#include "platform/Rounding.h"
#include "present/Module1.h"

#include <cmath>

namespace vx {

// Runs one round in stages. The start is announced. Then the text strip slides left until it
// passes the edge, the gauge runs out, or play stops. When the text reaches the edge and the gauge
// still holds 5, it pays for one character and the line slides back in. The whole cycle repeats
// until the round ends with roundEnd.
void frmClackon::rgo()
{
    Platform &pf = platform_;

    rs.isPlaying = false;
    announce(pf, QStringLiteral("ready.wav"), QStringLiteral("Ready?"), 3);
    pf.sleep(2000);
    announce(pf, QStringLiteral("herewego.wav"), QStringLiteral("Here We Go!"), 2);
    rs.isPlaying = true;
    picPTS->setVisible(true);
    picTxt->setVisible(true);

    for (;;) {
        const std::int32_t statusWidth = toInt32(picPTS->surface().scaleWidth());
        // The strip's size is read again at the start of each sliding run.
        const std::int32_t gaugeTop = toInt32(picPTS->surface().scaleHeight() - 6.0);
        std::uint32_t refTick = pf.tickCount();
        drawMaskBand();

        while (rs.isPlaying && rs.textLeft >= 0 && rs.gauge > 0) {
            const std::uint32_t passTick = pf.tickCount();
            // The distance is the milliseconds since the last pass that moved, divided by
            // speedSetting. For example, 20 ms at a speedSetting of 4 gives 5.
            const double travel = static_cast<double>(tickDiff(passTick, refTick)) / rs.speedSetting;
            // A step too small to change textLeft, for example 0 ms, leaves refTick where it was.
            // Elapsed time then adds up until a move shows.
            if (rs.textLeft - travel == rs.textLeft) {
                pf.sleep(1);
                continue;
            }
            // With the text done and no score left to count, this last pass is still drawn before
            // the loop ends.
            if (rs.targetText.isEmpty() && rs.score == 0)
                rs.isPlaying = false;
            drawPass(static_cast<std::int32_t>(passTick), statusWidth, gaugeTop);
            rs.textLeft = static_cast<float>(rs.textLeft - travel);
            if (rs.score != 0) {
                // Each pass moves a tenth of the pending score into the shown one. For example,
                // 4500 moves 450 and leaves 4050. Once less than 1 is left, the rest moves at
                // once.
                const double tenth = rs.score / 10;
                rs.shownScore += tenth;
                rs.score -= tenth;
                if (rs.score < 1) {
                    rs.shownScore += rs.score;
                    rs.score = 0;
                }
            }
            refTick = passTick;
            SurfaceView::refresh({picTxt, picPTS});
            pf.doEvents();
        }

        // The round ends once the text is finished or the gauge can no longer pay 5.
        if (rs.targetText.isEmpty() || rs.gauge < 5)
            break;

        // Edge recovery: the gauge buys the next character and the line comes back in.
        rs.gauge -= 5;
        // The first code point of the remaining text is handled as if it had been typed.
        Form_KeyPress(rs.targetText.toUcs4().value(0));
        if (rs.targetText.isEmpty())
            break;
        Surface &txt = picTxt->surface();
        // The slide-in has 60 frames, at x = 1, 3 … 119. Each frame lasts until ceil(x/10) ms
        // after it began, so 1 ms at x = 1 and 12 ms at x = 119. The loop leaves textLeft at 121
        // for the next run.
        for (rs.textLeft = 1; rs.textLeft <= 120; rs.textLeft += 2) {
            const std::uint32_t passTick = pf.tickCount();
            txt.cls();
            txt.currentX = rs.textLeft;
            txt.print(rs.targetText);
            // Not presented at once: the strip shows its new image at the yield.
            picTxt->update();
            pf.doEvents();
            pf.waitUntil(passTick + static_cast<std::uint32_t>(std::ceil(rs.textLeft / 10.0)));
        }
        rs.isPlaying = true;
    }

    // Score that was not yet counted is added whole before the round ends.
    if (rs.score != 0) {
        rs.shownScore += rs.score;
        rs.score = 0;
    }
    picPTS->setVisible(false);
    picTxt->setVisible(false);
    roundEnd();
}

} // namespace vx
