// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sound/AudioDevice.h"
#include "sound/ServerLink.h"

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
class PulseAudioDevice final : public ServerDevice {
public:
    // The stream is corked this long after the last cue; the next cue starts within a few
    // milliseconds of an uncork.
    static constexpr std::chrono::milliseconds restAfter{1000};

    // Connects and waits up to firstWait for the server to take the stream.
    explicit PulseAudioDevice(std::chrono::milliseconds firstWait);
    ~PulseAudioDevice() override;

    PulseAudioDevice(const PulseAudioDevice &) = delete;
    PulseAudioDevice &operator=(const PulseAudioDevice &) = delete;

    // Also false while the server has left the last cue's question unanswered for a while (a
    // server stopped with the link open): what is written then would only pile up in the game.
    bool ready() override;
    void start(Samples samples, bool loop) override;
    void waitUntilPlayed() const override;

    bool isSounding() const override;

    // The server that answered is PipeWire's PulseAudio server.
    bool isPipeWireServer() const;

private:
    struct Link;
    void connect() override;

    std::unique_ptr<Link> link_;
    std::chrono::steady_clock::time_point soundingUntil_{};
    bool looping_ = false;
};

} // namespace vx
