// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/GameFixture.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QWindow>

namespace vx::test {

void GameFixture::SetUp()
{
    // Each test gets a new window on this fixture's platform, and scripted input is aimed at it.
    bannerBusy = false;
    form = std::make_unique<frmClackon>(pf);
    pf.target = form.get();
}

void GameFixture::TearDown()
{
    // The window is destroyed here, before the platform it was built on.
    form.reset();
    screenForm = nullptr;
    bannerBusy = false;
}

void GameFixture::load()
{
    form->Form_Load();
}

void GameFixture::showSettings()
{
    form->show();
    form->frSetting->show();
    form->cmdStart->show();
    form->activateWindow();
    // Processes events up to 50 times until the window is exposed, then once more; a window that
    // never shows does not stop the test.
    for (int i = 0; i < 50 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace vx::test
