// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sound/CueOutput.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Appends the low `bytes` bytes of value, least significant first, as WAV fields are laid out;
// 0x1234 with 2 bytes appends 0x34 then 0x12.
void putLe(QByteArray &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A game-like cue: 22050 Hz mono, so the first play has a real conversion to do.
QByteArray toneWav(double seconds, double hz)
{
    const int rate = 22050;
    // Truncates toward zero: 0.2 s gives 4410 frames, 0.01 s gives 220.
    const int frames = int(seconds * rate);
    QByteArray out("RIFF");
    // The RIFF size counts everything after its own 8 bytes: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header make 36, plus 2 bytes per 16-bit mono frame; 4410 frames give 8856.
    putLe(out, 36 + frames * 2, 4);
    out.append("WAVEfmt ");
    putLe(out, 16, 4);
    // PCM format 1, then 1 channel; the byte rate and block align that follow are rate × 2 and 2
    // because each frame is one 16-bit sample.
    putLe(out, 1, 2);
    putLe(out, 1, 2);
    putLe(out, rate, 4);
    putLe(out, rate * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out.append("data");
    putLe(out, frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        putLe(out, std::uint32_t(std::lround(8000 * std::sin(2 * std::numbers::pi * hz * i / rate))) & 0xffff, 2);
    return out;
}

struct Rig {
    Rig()
    {
        // Both variables are set before the CueOutput is built below; dir already exists by then
        // because members are constructed in declaration order.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        for (const auto &[name, hz] : {std::pair{"perfect.wav", 1568.0}, std::pair{"good.wav", 880.0}}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            if (f.open(QIODevice::WriteOnly))
                f.write(toneWav(0.2, hz));
        }
        QFile tick(dir.filePath(QStringLiteral("tick.wav")));
        if (tick.open(QIODevice::WriteOnly))
            tick.write(toneWav(0.01, 2000.0));
        // The cue files are written before the output is built, so it is given a folder that
        // already holds all three.
        out = std::make_unique<vx::CueOutput>(QStringList{dir.path()});
    }
    QTemporaryDir dir;
    std::unique_ptr<vx::CueOutput> out;
};

void reportPercentiles(benchmark::State &state, std::vector<double> &us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    // The index is q × size, clamped to the last sample: with 100 samples, q = 0.99 picks index 99
    // and q = 0.5 picks index 50.
    const auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

// The hot path: a judgement cue already decoded, cutting off the previous one.
void BM_PlayCachedCue(benchmark::State &state)
{
    Rig rig;
    if (!rig.out->isOpen()) {
        state.SkipWithError("no disk audio device");
        return;
    }
    const QString names[] = {QStringLiteral("perfect.wav"), QStringLiteral("good.wav")};
    // One untimed play of each cue first, so every timed play uses a cue that has been played
    // before.
    for (const QString &n : names)
        rig.out->play(n, vx::SndAsync | vx::SndNoDefault);
    std::vector<double> us;
    us.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // `i++ & 1` alternates between the two names, so each timed play follows a different cue.
        bool ok = rig.out->play(names[i++ & 1], vx::SndAsync | vx::SndNoDefault);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ok); // not const: libbenchmark 1.9 deprecates that form
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, us);
}
BENCHMARK(BM_PlayCachedCue);

// For contrast: what every play would cost without the cache (decode and resample).
void BM_PlayChangedFile(benchmark::State &state)
{
    Rig rig;
    if (!rig.out->isOpen()) {
        state.SkipWithError("no disk audio device");
        return;
    }
    const QByteArray path = QFile::encodeName(rig.dir.filePath(QStringLiteral("perfect.wav")));
    std::vector<double> us;
    long stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The access time is left alone (UTIME_OMIT) and the modification time gets a new second
        // every iteration, so the file looks changed to each play; this runs with timing paused.
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000 + ++stamp, 0}};
        utimensat(AT_FDCWD, path.constData(), times, 0);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig.out->play(QStringLiteral("perfect.wav"), vx::SndAsync | vx::SndNoDefault));
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, us);
}
BENCHMARK(BM_PlayChangedFile);

// From play() to the device thread copying the cue's first samples: bounded by one buffer period.
void BM_PlayToFirstSamples(benchmark::State &state)
{
    Rig rig;
    if (!rig.out->isOpen()) {
        state.SkipWithError("no disk audio device");
        return;
    }
    const QString tick = QStringLiteral("tick.wav");
    // An untimed first play of the tick before the loop, without SndAsync.
    rig.out->play(tick, vx::SndNoDefault);
    std::vector<double> us;
    for (auto _ : state) {
        // Start from silence so the frame count can only move for the new cue.
        while (rig.out->isSounding())
            std::this_thread::yield();
        // The count is read after silence and before play, so the spin below stops only once the
        // device thread has mixed frames of this cue.
        const std::uint64_t before = rig.out->cueFramesMixed();
        const auto t0 = std::chrono::steady_clock::now();
        rig.out->play(tick, vx::SndAsync | vx::SndNoDefault);
        while (rig.out->cueFramesMixed() == before)
            std::this_thread::yield();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, us);
}
// Wall-clock time, because the loop spends its wait yielding instead of using CPU; a fixed 200
// iterations keeps the run length bounded.
BENCHMARK(BM_PlayToFirstSamples)->Iterations(200)->UseRealTime();

} // namespace
