// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace vx {

// The result window: every report since it was opened, newest first.
class frmResult : public QWidget {
    Q_OBJECT
public:
    explicit frmResult(QWidget *owner);

    QPlainTextEdit *txtResult = nullptr;

    // Wayland compositors give a newly shown window the keyboard and do not hand it back to the
    // owner when asked. Until the player picks this window with the pointer, what is typed here
    // belongs to the owner. Meanwhile the box takes no input method, so that a dead key or a
    // Compose sequence reaches the owner as keys rather than as a character composed for the box.
    bool keysToOwner() const { return keysToOwner_; }
    void setKeysToOwner(bool toOwner);

    // The box's text with the reports' CR LF line ends, as the player may have edited it.
    QString text() const;
    void setText(const QString &text);

    void Form_Resize();

    // Puts the window where it covers nothing of its owner, below it or else above it, when its
    // screen has the room; otherwise its place is left to the window manager.
    void placeBeside(const QWidget &owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool keysToOwner_ = false;
};

} // namespace vx
