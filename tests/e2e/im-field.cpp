// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A text field that takes the input method, titled "im-field": each text the input method commits
// is printed on a line of its own. It shows that an input method really composes on the display
// where the game must get plain keys.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

#include <cstdio>

namespace {

class Field final : public QLineEdit {
protected:
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!event->commitString().isEmpty()) {
            std::printf("%s\n", event->commitString().toUtf8().constData());
            std::fflush(stdout);
        }
        QLineEdit::inputMethodEvent(event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Field field;
    field.setWindowTitle(QStringLiteral("im-field"));
    field.show();
    field.activateWindow();
    return QApplication::exec();
}
