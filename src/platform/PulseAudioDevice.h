// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AudioDevice.h"

#include <chrono>
#include <memory>

namespace vx {

// The user's PulseAudio server, or PipeWire's PulseAudio server, spoken to directly.
//
// A cue is handed to the server whole, written over whatever the stream still holds from where
// the server reads. The server then plays it at once (it takes back what it had mixed ahead of
// the speaker), and nothing of ours has to keep time while it sounds: no feeding thread that a
// busy or sleepy machine could wake too late. A second after the last cue ends the stream is
// corked, so the server and the sound card can go idle and the game's process is not woken.
//
// Everything that talks to the server runs on libpulse's own thread; the calling thread only
// queues requests and never waits on a server that hangs for more than a moment.
class PulseAudioDevice final : public AudioDevice {
public:
    // Connects and waits up to firstWait for the server to take the stream.
    explicit PulseAudioDevice(std::chrono::milliseconds firstWait);
    ~PulseAudioDevice() override;

    PulseAudioDevice(const PulseAudioDevice &) = delete;
    PulseAudioDevice &operator=(const PulseAudioDevice &) = delete;

    bool ready() override;
    void start(Samples samples, bool loop) override;
    void waitUntilPlayed() const override;

    bool isOpen() const override;
    bool isSounding() const override;
    int sampleRate() const override;
    int channels() const override;
    int bufferFrames() const override;
    std::string driverName() const override;
    std::uint64_t cueFramesMixed() const override;
    std::uint64_t openAttempts() const override;

    // Open, or still waiting for a server that took the connection.
    bool isReachable() const;
    // The stream has been corked after a while without a cue.
    bool isResting() const;

    static constexpr std::chrono::milliseconds restAfter{1000};

private:
    struct Link;
    void connect();

    std::unique_ptr<Link> link_;
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::chrono::steady_clock::time_point soundingUntil_{};
    bool looping_ = false;
    std::uint64_t attempts_ = 0;
};

} // namespace vx
