// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sound/AudioDevice.h"
#include "sound/ServerLink.h"

#include <chrono>
#include <memory>

namespace vx {

// PipeWire spoken to directly, for a desktop that runs it without its PulseAudio server.
//
// The stream is filled on PipeWire's own real-time thread, each cycle from the cue handed over
// last, so a busy machine does not break a cue up; a new cue is taken at the next cycle. The
// stream asks the graph for short cycles while it plays, and is made inactive a while after
// the last cue, so the graph and the game's process can idle.
class PipeWireDevice final : public ServerDevice {
public:
    // A resting stream's next cue waits for the graph to take the node back and change its cycle:
    // 15-30 ms to the first cycle where the graph ran 1024-frame cycles for something else. So the
    // stream rests only after as long as PipeWire's session manager waits before it suspends an
    // idle sink, and a player's pause in a round does not cost the next key that.
    static constexpr std::chrono::milliseconds restAfter{5000};

    // Connects and waits up to firstWait for the stream.
    explicit PipeWireDevice(std::chrono::milliseconds firstWait);
    ~PipeWireDevice() override;

    PipeWireDevice(const PipeWireDevice &) = delete;
    PipeWireDevice &operator=(const PipeWireDevice &) = delete;

    void start(Samples samples, bool loop) override;
    void waitUntilPlayed() const override;

    bool isSounding() const override;

private:
    struct Link;
    void connect() override;

    std::unique_ptr<Link> link_;
};

} // namespace vx
