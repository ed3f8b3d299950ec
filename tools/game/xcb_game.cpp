// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game as main.cpp builds it (same library, real platform, SDL sound output), for the
// real-display benchmarks, plus what a player outside the process needs: each round's line,
// written to the file VX_BENCH_LINE_FILE names once play has begun (a key typed from then on is
// judged), and, for tests where
// no clipboard reaches the result window (Wayland), its text in the file VX_BENCH_REPORT_FILE
// names whenever it changes while the settings are shown (so the file appears once the intro is
// over). Nothing else differs.
//
// The line is random, so a scripted player cannot know it otherwise. The hook runs in every yield;
// it tests two flags and an empty string, and writes one small file per round. The report is
// looked at four times a second, only when asked for.
#include "ForwardingPlatform.h"
#include "platform/DisplaySetup.h"
#include "platform/SystemPlatform.h"
#include "present/Fonts.h"
#include "results/frmResult.h"
#include "round/frmClackon.h"
#include "sound/CueOutput.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

class LinePublisher final : public ForwardingPlatform {
public:
    LinePublisher(vx::Platform &inner, QString path)
        : ForwardingPlatform(inner)
        , path_(std::move(path))
    {
    }

    void doEvents() override
    {
        if (form && !path_.isEmpty())
            watch();
        inner_.doEvents();
    }

    vx::frmClackon *form = nullptr;

private:
    // A round runs while the settings are hidden; its strips show once play begins.
    void watch()
    {
        const bool inRound = !form->frSetting->isVisible();
        // The round end empties the line before its banners yield, so every round is seen apart,
        // though between rounds the game waits in its own event loop, not here.
        if (!inRound || form->rs.targetText.isEmpty()) {
            published_ = false;
            return;
        }
        if (published_ || !form->picTxt->isVisible())
            return;
        published_ = true;
        // Written whole and renamed into place, so the reader never sees half a line.
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly) || file.write(form->rs.targetText.toUtf8()) < 0 || !file.commit())
            std::fprintf(stderr, "xcb_game: cannot write the line to %s\n", qPrintable(path_));
    }

    QString path_;
    bool published_ = false;
};

// Writes the result window's text to a file whenever it differs from what was last written.
void watchReport(const vx::frmClackon &form, const QString &path)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto written = std::make_shared<QString>();
    auto first = std::make_shared<bool>(true);
    QObject::connect(timer, &QTimer::timeout, timer, [&form, path, written, first] {
        if (!form.frSetting->isVisible())
            return;
        const QString text = form.resultWindow ? form.resultWindow->text() : QString();
        if (text == *written && !*first)
            return;
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
            *written = text;
            *first = false;
        }
    });
    timer->start(250);
}

} // namespace

int main(int argc, char **argv)
{
    vx::prepareDisplayConnection();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vx-clackon"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.vxclackon.VXClackon"));
    vx::installFontSubstitutions();

    vx::SystemPlatform system(std::make_unique<vx::CueOutput>());
    LinePublisher platform(system, QString::fromLocal8Bit(qgetenv("VX_BENCH_LINE_FILE")));
    vx::frmClackon form(platform);
    platform.form = &form;
    if (const QString report = QString::fromLocal8Bit(qgetenv("VX_BENCH_REPORT_FILE")); !report.isEmpty())
        watchReport(form, report);
    form.Form_Load();
    return QApplication::exec();
}
