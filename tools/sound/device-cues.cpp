// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's PulseAudio output driven as the game drives it (ready(), then start()), for checks a
// round cannot make: cues far closer than they sound, a loop followed by cues, a server that stops.
//
//   device-cues close COUNT INTERVAL-MS SOUNDS-DIR [LOOP]
//       COUNT cues of pi.wav INTERVAL-MS apart; with LOOP (1) the first one loops.
//       Prints "started N of COUNT".
//   device-cues stopped SERVER-PID SOUNDS-DIR
//       A cue every 20 ms for 6 s; the server is stopped (SIGSTOP) at 1 s and let go on at 3.5 s.
//       Prints "before A of B, stopped C of D, after E of F": cues started before the stop; from
//       a second after it until it went on; after it went on.
#include "sound/CueOutput.h"
#include "sound/PulseAudioDevice.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Tally {
    int started = 0;
    int tried = 0;
    void add(bool s)
    {
        ++tried;
        started += s ? 1 : 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "close" && (argc == 5 || argc == 6)) || (mode == "stopped" && argc == 4))) {
        std::fprintf(stderr, "usage: device-cues close COUNT INTERVAL-MS SOUNDS-DIR [LOOP]\n"
                             "       device-cues stopped SERVER-PID SOUNDS-DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[mode == "close" ? 4 : 3]);
    const auto cue = std::make_shared<const std::vector<std::int16_t>>(vx::CueOutput::decode(
        QDir(dir).filePath(QStringLiteral("pi.wav")), vx::ServerDevice::kRate, vx::ServerDevice::kChannels));
    if (cue->empty()) {
        std::fprintf(stderr, "device-cues: no pi.wav in %s\n", argv[mode == "close" ? 4 : 3]);
        return 2;
    }
    vx::PulseAudioDevice out(milliseconds(250));
    const auto play = [&](bool loop) {
        if (!out.ready())
            return false;
        out.start(cue, loop);
        return true;
    };

    if (mode == "close") {
        const int count = std::atoi(argv[2]);
        const auto step = milliseconds(std::atoi(argv[3]));
        const bool loopFirst = argc == 6 && std::atoi(argv[5]) == 1;
        Tally all;
        auto next = Clock::now();
        for (int k = 0; k < count; ++k, next += step) {
            std::this_thread::sleep_until(next);
            all.add(play(loopFirst && k == 0));
        }
        std::printf("started %d of %d\n", all.started, all.tried);
        return 0;
    }

    const pid_t server = pid_t(std::atol(argv[2]));
    const auto t0 = Clock::now();
    const auto stopAt = t0 + milliseconds(1000), goOnAt = t0 + milliseconds(3500), endAt = t0 + milliseconds(6000);
    bool stopped = false, goneOn = false;
    Clock::time_point stoppedAt;
    Tally before, whileStopped, after;
    for (auto next = t0; next < endAt; next += milliseconds(20)) {
        std::this_thread::sleep_until(next);
        if (!stopped && Clock::now() >= stopAt)
            stopped = ::kill(server, SIGSTOP) == 0, stoppedAt = Clock::now();
        if (stopped && !goneOn && Clock::now() >= goOnAt)
            goneOn = ::kill(server, SIGCONT) == 0;
        const auto at = Clock::now();
        const bool started = play(false);
        if (!stopped)
            before.add(started);
        else if (goneOn)
            after.add(started);
        else if (at >= stoppedAt + milliseconds(1000))
            whileStopped.add(started);
    }
    if (stopped && !goneOn)
        ::kill(server, SIGCONT);
    std::printf("before %d of %d, stopped %d of %d, after %d of %d\n", before.started, before.tried,
                whileStopped.started, whileStopped.tried, after.started, after.tried);
    return 0;
}
