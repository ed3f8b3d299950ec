// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "present/Module1.h"

namespace vx {

std::int32_t PlaySoundFile(SoundOutput &output, const QString &fileName, std::int16_t playMode, bool wait)
{
    if (fileName.isEmpty())
        return 0;
    // Mode 0 adds SndAsync unless wait is set, mode 1 adds SndAsync and SndLoop, and any other
    // mode keeps SndSync alone.
    unsigned flags = SndSync;
    if (playMode == 0)
        flags = wait ? SndNoDefault : (SndAsync | SndNoDefault);
    else if (playMode == 1)
        flags = SndAsync | SndNoDefault | SndLoop;
    return output.play(fileName, flags) ? 1 : 0;
}

void announce(Platform &platform, const QString &cue, const QString &text, std::int32_t mode)
{
    // The cue never waits, and whether it started decides if ShowBanner adds its own impact.
    const bool cuePlaying = PlaySoundFile(platform.sound(), cue, 0, false) != 0;
    ShowBanner(text, mode, cuePlaying);
}

} // namespace vx
