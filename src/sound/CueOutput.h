// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class AudioDevice;

// The game's sound output: wave cues decoded (with SDL) and kept, played through the first device
// that works (PipeWire's own, PulseAudio's, else SDL's), which is reopened when it is lost.
// Without a working device every play() is simply false and nothing is printed.
// Not thread-safe: play() is called from one thread.
class CueOutput final : public SoundOutput {
public:
    // A plain file name is tried in each of searchDirs in turn.
    explicit CueOutput(QStringList searchDirs = defaultSearchDirs());
    ~CueOutput() override;

    CueOutput(const CueOutput &) = delete;
    CueOutput &operator=(const CueOutput &) = delete;

    bool play(const QString &fileName, unsigned flags) override;

    // ".", then the installed sounds, then the source tree's sounds folder.
    static QStringList defaultSearchDirs();

    bool isOpen() const;
    // A cue (or a loop) is still being fed to the device.
    bool isSounding() const;
    // Device format: signed 16-bit native-endian, interleaved.
    int sampleRate() const;
    int channels() const;
    // Sample frames of cue audio handed to the device since it opened (silence not counted).
    std::uint64_t cueFramesMixed() const;
    const AudioDevice &device() const;
    // A wave file as play() would hand it to a device of that format; empty when it can't be played.
    static std::vector<std::int16_t> decode(const QString &path, int rate, int channels);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vx
