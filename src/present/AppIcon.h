// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

namespace vx {

// The game's icon at 16, 32 and scalable sizes.
QIcon appIcon();

} // namespace vx
