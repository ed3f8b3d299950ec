// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// Where the cues go: one stretch of samples at a time, a new one cutting off the one sounding.
// A device notices when it is lost (server killed or restarted, headset gone) and gets one back
// through ready(); a server that only appears later is found the same way.
//
// Not thread-safe: every member is called from one thread.
class AudioDevice {
public:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;

    virtual ~AudioDevice() = default;

    // True when a device is playing. When none is, tries to get one back (at most once per
    // retryInterval) and gives that a moment, so the first cue after a server came back plays.
    virtual bool ready() = 0;
    // After ready() was true: starts the samples (device format), cutting off whatever sounds.
    virtual void start(Samples samples, bool loop) = 0;
    // Returns once the samples last started have been played out, or a stalled device gave up.
    virtual void waitUntilPlayed() const = 0;

    virtual bool isOpen() const = 0;
    virtual bool isSounding() const = 0;
    // Device format: signed 16-bit native-endian, interleaved; 0 without a device.
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual int bufferFrames() const = 0;
    // The way out in use ("pulseaudio", "disk", …), empty without a device.
    virtual std::string driverName() const = 0;
    // Sample frames of cue audio handed to a device (silence not counted), over every device so far.
    virtual std::uint64_t cueFramesMixed() const = 0;
    // Opens tried so far, the first one included.
    virtual std::uint64_t openAttempts() const = 0;

    static constexpr std::chrono::milliseconds retryInterval{500};
};

} // namespace vx
