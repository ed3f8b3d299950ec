// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game as main.cpp builds it (same library, real platform, sound output), for the tests and
// benchmarks that play it from outside, plus what such a player needs: each round's line, written
// to the file VX_BENCH_LINE_FILE names once play has begun (a key typed from then on is judged);
// for tests where no clipboard reaches the result window (Wayland), its text in the file
// VX_BENCH_REPORT_FILE names whenever it changes while the settings are shown (so the file appears
// once the intro is over); and every cue the game plays, with its time, in the file
// VX_BENCH_CUE_LOG names. Nothing else differs.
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
#include <QFileInfo>
#include <QGroupBox>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Appends a line "MILLISECONDS NAME STARTED" for every cue the game plays (a steady clock), so a
// test can tell a cue the next one cut off at once from one lost on the way to the speakers.
class CueLog final : public vx::SoundOutput {
public:
    CueLog(vx::SoundOutput &inner, const QString &path)
        : inner_(inner)
        , file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            std::fprintf(stderr, "xcb_game: cannot write the cues to %s\n", qPrintable(path));
    }

    bool play(const QString &fileName, unsigned flags) override
    {
        const auto at = std::chrono::steady_clock::now().time_since_epoch();
        const bool started = inner_.play(fileName, flags);
        if (file_.isOpen())
            file_.write(QStringLiteral("%1 %2 %3\n")
                            .arg(std::chrono::duration<double, std::milli>(at).count(), 0, 'f', 3)
                            .arg(QFileInfo(fileName).completeBaseName())
                            .arg(started ? 1 : 0)
                            .toUtf8());
        return started;
    }

private:
    vx::SoundOutput &inner_;
    QFile file_;
};

class LinePublisher final : public ForwardingPlatform {
public:
    LinePublisher(vx::Platform &inner, QString path, const QString &cueLog)
        : ForwardingPlatform(inner)
        , path_(std::move(path))
    {
        if (!cueLog.isEmpty())
            cueLog_ = std::make_unique<CueLog>(inner.sound(), cueLog);
    }

    vx::SoundOutput &sound() override { return cueLog_ ? *cueLog_ : inner_.sound(); }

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
    std::unique_ptr<CueLog> cueLog_;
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
    LinePublisher platform(system, QString::fromLocal8Bit(qgetenv("VX_BENCH_LINE_FILE")),
                           QString::fromLocal8Bit(qgetenv("VX_BENCH_CUE_LOG")));
    vx::frmClackon form(platform);
    platform.form = &form;
    if (const QString report = QString::fromLocal8Bit(qgetenv("VX_BENCH_REPORT_FILE")); !report.isEmpty())
        watchReport(form, report);
    form.Form_Load();
    return QApplication::exec();
}
