// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/StartupGuard.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace vx {

StartupGuard *StartupGuard::active_ = nullptr;

// The handler is installed in the initializer, before active_ is set, and until then handle writes
// any message straight to stderr.
StartupGuard::StartupGuard()
    : previous_(qInstallMessageHandler(&StartupGuard::handle))
{
    active_ = this;
}

StartupGuard::~StartupGuard()
{
    // The old handler goes back and active_ is cleared before the replay, so messages from here on
    // bypass the guard.
    qInstallMessageHandler(previous_);
    active_ = nullptr;
    for (const Message &m : held_) {
        const QByteArray category = m.category.toUtf8();
        // Only the category was kept: file, line and function are null, and an empty category is
        // passed as null.
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        if (previous_)
            previous_(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(m.type, context, m.text)));
    }
}

QString StartupGuard::problemLine(const std::vector<QString> &messages)
{
    // The platform plugin's own words name the problem best: the display it could not reach or
    // the platform it could not find. The advice to reinstall is not true here.
    QString reason;
    for (const QString &m : messages) {
        if (m.contains(QStringLiteral("could not connect to display"), Qt::CaseInsensitive)
            || m.contains(QStringLiteral("Could not find the Qt platform plugin"))
            || m.contains(QStringLiteral("Failed to create wl_display"))) {
            reason = m.trimmed();
            break;
        }
    }
    // A trailing ` in "..."` part is removed, so `... plugin "xcb" in ""` ends at `"xcb"`.
    reason.remove(QRegularExpression(QStringLiteral(" in \"[^\"]*\"$")));
    if (reason.endsWith(QStringLiteral("display")))
        reason += QStringLiteral(" (DISPLAY is not set)");
    if (reason.isEmpty())
        reason = QStringLiteral("no window system could be reached");
    else
        reason[0] = reason[0].toLower();
    return QStringLiteral("vx-clackon: cannot open a window: ") + reason
        + QStringLiteral("; run it on a desktop, or name one with -display or -platform");
}

void StartupGuard::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    StartupGuard *guard = active_;
    if (!guard) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    if (type != QtFatalMsg) {
        // Non-fatal messages are only held, to be replayed by the destructor or read here on a
        // fatal one.
        guard->held_.push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
        return;
    }
    std::vector<QString> said;
    for (const Message &m : guard->held_)
        said.push_back(m.text);
    std::fprintf(stderr, "%s\n", qPrintable(problemLine(said)));
    std::fflush(stderr);
    // _Exit skips destructors and exit handlers, so the held messages are never replayed and the
    // toolkit's abort is never reached.
    std::_Exit(1);
}

} // namespace vx
