// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/Module1.h"

namespace vx {

// Null until start-up sets it, and every procedure here returns without drawing while it is null.
BannerScreen *screenForm = nullptr;
bool bannerBusy = false;

void ClearScreen()
{
    if (!screenForm)
        return;
    Surface &s = screenForm->surface();
    s.setBackColor(rgb(0, 0, 0));
    s.setFontName(QStringLiteral("ＭＳ ゴシック"));
    s.setFontSize(16);
    s.setFontBold(true);
    s.bitBlt(0, 0, s.scaleWidth(), s.scaleHeight(), RasterOp::Blackness);
}

void PrintAt(const QString &text, std::int32_t x, std::int32_t y, Color color)
{
    if (!screenForm)
        return;
    Surface &s = screenForm->surface();
    // The whole surface is blacked out first, so only the text of the latest call shows.
    s.bitBlt(0, 0, s.scaleWidth(), s.scaleHeight(), RasterOp::Blackness);
    s.currentX = x;
    s.currentY = y;
    // A colour of 0 keeps the current fore colour.
    if (color != 0)
        s.foreColor = color;
    s.print(text);
}

} // namespace vx
