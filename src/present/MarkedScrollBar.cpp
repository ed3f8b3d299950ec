// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/MarkedScrollBar.h"

#include <QPainter>
#include <QPen>

namespace vx {

// The mark is a 2-pixel frame in the active Highlight colour, set one pixel in from the edge. save
// and restore leave the caller's painter as it was.
void drawFocusMark(QPainter &painter, const QWidget &widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(widget.palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1));
    painter.restore();
}

void MarkedScrollBar::paintEvent(QPaintEvent *event)
{
    // The bar is painted first so the focus mark lies on top of it.
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    drawFocusMark(p, *this);
}

} // namespace vx
