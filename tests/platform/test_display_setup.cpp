// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DisplaySetup.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

namespace vx {
namespace {

// The table requires prepareDisplayConnection to set QT_XCB_NO_MITSHM to "1" only when it is
// unset, and to leave any value already set as it was, even "0" or an empty one.
TEST(DisplaySetup, TurnsSharedMemoryOffUnlessTheUserChose)
{
    const struct {
        std::optional<QByteArray> before;
        QByteArray after;
    } cases[] = {
        {std::nullopt, "1"},
        {QByteArray("0"), "0"},
        {QByteArray(""), ""},
    };
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the value
    // and whether it was set are saved separately.
    const QByteArray saved = qgetenv("QT_XCB_NO_MITSHM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before ? c.before->constData() : "(unset)");
        if (c.before)
            qputenv("QT_XCB_NO_MITSHM", *c.before);
        else
            qunsetenv("QT_XCB_NO_MITSHM");
        prepareDisplayConnection();
        EXPECT_TRUE(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
        EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), c.after);
    }
    // Put back the exact earlier state, so later tests in the same process see the environment
    // they started with.
    if (wasSet)
        qputenv("QT_XCB_NO_MITSHM", saved);
    else
        qunsetenv("QT_XCB_NO_MITSHM");
}

} // namespace
} // namespace vx
