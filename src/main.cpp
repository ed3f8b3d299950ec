// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DisplaySetup.h"
#include "platform/SystemPlatform.h"
#include "present/CommandLine.h"
#include "present/Fonts.h"
#include "present/StartupGuard.h"
#include "round/frmClackon.h"
#include "sound/CueOutput.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Returns 0, so asking for help exits with success after printing to standard output.
int printUsage()
{
    std::printf("Usage: %s\n"
                "A typing game: type the scrolling line of keys before it slips past.\n"
                "Keys: type the characters in order; Esc gives up the round.\n",
                vx::usageLine());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const vx::CommandLine commandLine = vx::readCommandLine(argc, argv);
    // The command line is settled before any display or application object exists, so help,
    // version and misuse exit without touching the window system.
    switch (commandLine.action) {
    case vx::CommandLine::Action::Help:
        return printUsage();
    case vx::CommandLine::Action::Version:
        std::printf("vx-clackon %s\n", VX_VERSION);
        return 0;
    case vx::CommandLine::Action::Misuse:
        std::fprintf(stderr, "vx-clackon: %s; usage: %s\n", commandLine.problem.c_str(), vx::usageLine());
        // Misuse writes the problem and the usage line to standard error and exits with status 2.
        return 2;
    case vx::CommandLine::Action::Play:
        break;
    }

    // Must come before the application object is built, because it sets an environment variable
    // that the toolkit reads when it connects.
    vx::prepareDisplayConnection();
    // Held by pointer so it can be constructed inside the guard's scope yet live on until exec
    // returns.
    std::unique_ptr<QApplication> app;
    {
        const vx::StartupGuard guard;
        app = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setApplicationName(QStringLiteral("vx-clackon"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.vxclackon.VXClackon"));
    vx::installFontSubstitutions();

    vx::SystemPlatform platform(std::make_unique<vx::CueOutput>());
    // Declared after platform, so the form is destroyed before the platform it was built on.
    vx::frmClackon form(platform);
    form.Form_Load();
    return QApplication::exec();
}
