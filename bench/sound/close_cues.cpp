// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's own sound output under cues that come faster than they sound, or on a server that
// does not answer: each cue as the game plays one (ready(), then start()), timed in the calling
// thread, and the process's resident memory. bench/sound/close-cues runs it on private servers.
//
//   close_cues pulse|pipewire COUNT INTERVAL-MS SOUNDS-DIR [LOOP]
//
// With LOOP (1), the first cue loops and the rest follow it. Prints one line:
// "started N of COUNT, call median/p99/max ms A/B/C, RSS start/end/max KiB D/E/F".

#include "sound/CueOutput.h"
#include "sound/PipeWireDevice.h"
#include "sound/PulseAudioDevice.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: close_cues pulse|pipewire COUNT INTERVAL-MS SOUNDS-DIR [LOOP]\n");
        return 2;
    }
    const std::string output = argv[1];
    const int count = std::atoi(argv[2]);
    const auto step = std::chrono::microseconds(std::atoi(argv[3]) * 1000);
    const QString dir = QString::fromLocal8Bit(argv[4]);
    const bool loopFirst = argc > 5 && std::atoi(argv[5]) == 1;

    const auto opened = std::chrono::steady_clock::now();
    std::unique_ptr<vx::AudioDevice> out;
    if (output == "pulse")
        out = std::make_unique<vx::PulseAudioDevice>(std::chrono::milliseconds(250));
    else
        out = std::make_unique<vx::PipeWireDevice>(std::chrono::milliseconds(250));
    const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
    const auto cue = std::make_shared<const std::vector<std::int16_t>>(
        vx::CueOutput::decode(QDir(dir).filePath(QStringLiteral("pi.wav")), vx::ServerDevice::kRate,
                                   vx::ServerDevice::kChannels));

    const long rssStart = residentKiB();
    long rssMax = rssStart;
    std::vector<double> callMs;
    callMs.reserve(std::size_t(count));
    int started = 0;
    auto next = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
        std::this_thread::sleep_until(next);
        next += step;
        const auto t0 = std::chrono::steady_clock::now();
        if (out->ready()) {
            out->start(cue, loopFirst && k == 0);
            ++started;
        }
        callMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (k % 64 == 0)
            rssMax = std::max(rssMax, residentKiB());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssEnd = residentKiB();
    rssMax = std::max(rssMax, rssEnd);
    std::sort(callMs.begin(), callMs.end());
    const auto at = [&](double q) { return callMs.empty() ? 0.0 : callMs[std::size_t(q * double(callMs.size() - 1))]; };
    std::printf("open %.1f ms, started %d of %d, call median/p99/max ms %.3f/%.3f/%.1f, RSS start/end/max KiB %ld/%ld/%ld\n",
                openMs, started, count, at(0.5), at(0.99), callMs.empty() ? 0.0 : callMs.back(), rssStart, rssEnd, rssMax);
    return 0;
}
