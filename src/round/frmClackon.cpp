// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/frmClackon.h"

#include "present/Layout.h"
#include "present/Spinner.h"
#include "results/frmResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace vx {

frmClackon::frmClackon(Platform &platform, QWidget *parent)
    : QWidget(parent)
    , platform_(platform)
{
    layoutMainWindow(*this);
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    connect(hscHidP, &QScrollBar::valueChanged, this, [this] { hscHidP_Change(); });
    connect(hscHidP, &QScrollBar::sliderMoved, this, [this] { hscHidP_Scroll(); });
    connect(vsnS, &QScrollBar::valueChanged, this, [this] { vsnS_Change(); });
    connect(vsNt, &QScrollBar::valueChanged, this, [this] { vsNt_Change(); });
    // Every key of this window reaches the key handlers, whichever control has the focus.
    qApp->installEventFilter(this);
}

frmClackon::~frmClackon()
{
    if (screenForm == this)
        screenForm = nullptr;
}

bool frmClackon::refresh()
{
    return screen->refresh();
}

int frmClackon::hiddenPosition() const
{
    return lblhid->text().toInt();
}

void frmClackon::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Form_QueryUnload();
}

namespace {

// The classic key code of a key, as the key-down handler knows it.
int keyCodeOf(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    default: break;
    }
    const int key = event.key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    return 0;
}

} // namespace

void frmClackon::routeKey(const QKeyEvent &event)
{
    Form_KeyDown(keyCodeOf(event), static_cast<int>(event.modifiers() >> 25));
    // A dead key or a Compose sequence types one character, with its last key.
    const QList<uint> chars = compose_.feed(event.nativeVirtualKey(), event.text()).toUcs4();
    for (uint c : chars)
        Form_KeyPress(static_cast<char32_t>(c));
}

bool frmClackon::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress
         && type != QEvent::InputMethod)
        || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // By the window's own type: one being torn down is no frmResult any more, and must not be taken for one.
    if (auto *result = qobject_cast<frmResult *>(target->window()); result && result == resultWindow)
        return takeResultWindowKey(*event);
    if (type != QEvent::KeyPress || target->window() != this)
        return false;
    // A key travels up from the focus widget; take it once, where it first lands.
    QWidget *first = QApplication::focusWidget();
    if (!first || first->window() != this)
        first = this;
    if (target != first)
        return false;
    routeKey(*static_cast<QKeyEvent *>(event));
    return false;
}

bool frmClackon::takeResultWindowKey(QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        resultWindow->setKeysToOwner(false);
        return false;
    case QEvent::KeyRelease:
        return resultWindow->keysToOwner();
    case QEvent::InputMethod:
        // Whatever an input method still composes there is typed, as from the main window.
        if (resultWindow->keysToOwner()) {
            for (uint c : static_cast<const QInputMethodEvent &>(event).commitString().toUcs4())
                Form_KeyPress(static_cast<char32_t>(c));
        }
        return resultWindow->keysToOwner();
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    if (!resultWindow->keysToOwner())
        return false;
    // Taken where it first lands, so the box never sees it.
    const auto &key = static_cast<const QKeyEvent &>(event);
    // The start button's own shortcut only works inside its window.
    if (QKeySequence(key.keyCombination()) == cmdStart->shortcut()) {
        if (cmdStart->isVisible() && cmdStart->isEnabled())
            cmdStart->animateClick();
        return true;
    }
    routeKey(key);
    return true;
}

} // namespace vx
