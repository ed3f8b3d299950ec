// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Finds where each cue starts in a recording of a sound server's output.
//
//   cue-onsets RECORDING SOUNDS-DIR
//
// RECORDING is raw signed 16-bit little-endian stereo at 44100 Hz (what parecord --raw writes).
// Each *.wav of SOUNDS-DIR is converted the way the game converts it for its device; where the
// recording holds the opening stretch of a cue sample for sample (give or take a little
// rounding), one line "SECONDS NAME" is printed, in order of time. Cues cut each other off, so
// only their openings are matched; a cue cut off before its whole opening has played counts when
// what did play matches up to where the next cue starts, and is long enough to be told apart.
#include "sound/CueOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// The opening compared: long enough that no two cues share it, short enough to survive a quick cut.
constexpr std::size_t kOpeningFrames = 1024;
// A cue's opening starts where it first rises above this, so a quiet fade-in is not all it is known by.
constexpr int kOnsetLevel = 200;
// The least of an opening that tells a cut-off cue (5.8 ms): keys typed quickly cut cues that soon.
constexpr std::size_t kShortestFrames = 256;

struct Opening {
    std::string name;
    std::size_t lead = 0;         // frames of near-silence before the opening
    std::vector<double> samples;  // left channel
    std::vector<double> energy;   // of the first i + 1 samples
};

struct Hit {
    std::size_t frame;
    std::string name;
};

std::vector<Opening> openings(const QString &dir)
{
    std::vector<Opening> out;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const std::vector<std::int16_t> cue = vx::CueOutput::decode(QDir(dir).filePath(file), kRate, kChannels);
        const std::size_t frames = cue.size() / kChannels;
        std::size_t lead = 0;
        while (lead < frames && std::abs(cue[lead * kChannels]) < kOnsetLevel)
            ++lead;
        if (lead == frames)
            continue;
        Opening o{QFileInfo(file).completeBaseName().toStdString(), lead, {}, {}};
        double energy = 0;
        for (std::size_t i = lead; i < frames && i < lead + kOpeningFrames; ++i) {
            o.samples.push_back(cue[i * kChannels]);
            energy += double(cue[i * kChannels]) * cue[i * kChannels];
            o.energy.push_back(energy);
        }
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<double> leftChannel(const char *path)
{
    std::vector<double> left;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return left;
    std::int16_t frame[kChannels];
    while (std::fread(frame, sizeof frame, 1, f) == 1)
        left.push_back(frame[0]);
    std::fclose(f);
    return left;
}

// Whether the recording at `at` holds the first `frames` of the opening: the residual 30 dB below
// the cue's own energy (rounding and a server's float mixing pass stay below, a different sound does
// not). The first and middle samples rule out most places cheaply.
bool matches(const std::vector<double> &rec, std::size_t at, const Opening &o, std::size_t frames)
{
    constexpr double kMatch = 1e-3;
    if (frames == 0 || frames > o.samples.size() || at + frames > rec.size())
        return false;
    const double tol = std::max(64.0, std::abs(o.samples[0]) * 0.05);
    if (std::abs(rec[at] - o.samples[0]) > tol || std::abs(rec[at + frames / 2] - o.samples[frames / 2]) > 4 * tol)
        return false;
    const double limit = kMatch * o.energy[frames - 1];
    double residual = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double d = rec[at + i] - o.samples[i];
        residual += d * d;
        if (residual >= limit)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cue-onsets RECORDING SOUNDS-DIR\n");
        return 2;
    }
    const std::vector<double> rec = leftChannel(argv[1]);
    const std::vector<Opening> cues = openings(QString::fromLocal8Bit(argv[2]));
    if (cues.empty()) {
        std::fprintf(stderr, "cue-onsets: no playable cue in %s\n", argv[2]);
        return 2;
    }
    std::vector<Hit> hits;
    std::vector<std::pair<std::size_t, const Opening *>> cut; // places holding only a cue's start
    for (const Opening &o : cues) {
        const std::size_t n = o.samples.size();
        for (std::size_t p = 0; p + kShortestFrames <= rec.size(); ++p) {
            if (!matches(rec, p, o, std::min(kShortestFrames, n)))
                continue;
            if (matches(rec, p, o, n)) {
                hits.push_back({p >= o.lead ? p - o.lead : 0, o.name});
                p += n;
            } else {
                cut.emplace_back(p, &o);
                p += kShortestFrames;
            }
        }
    }
    // A start counts where the next cue begins before the opening ends, and what played until then
    // matches. From the last back, so a cue cut off by one that was itself cut off is found too.
    std::sort(cut.begin(), cut.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[p, o] : cut) {
        std::size_t next = rec.size();
        for (const Hit &h : hits)
            if (h.frame > p)
                next = std::min(next, h.frame);
        const std::size_t played = next - p;
        if (played >= kShortestFrames && played < o->samples.size() && matches(rec, p, *o, played))
            hits.push_back({p >= o->lead ? p - o->lead : 0, o->name});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.frame < b.frame; });
    for (const Hit &h : hits)
        std::printf("%.3f %s\n", double(h.frame) / kRate, h.name.c_str());
    return 0;
}
