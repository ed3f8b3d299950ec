// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vx {

// Settings for the toolkit's display connection, made before the application object exists.
// Leaves alone whatever the user set.
void prepareDisplayConnection();

} // namespace vx
