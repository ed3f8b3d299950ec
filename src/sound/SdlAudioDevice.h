// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sound/AudioDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vx {

// The audio drivers to try, in turn, given the ones SDL was built with (`compiled`, in its order)
// and the driver the user named in SDL_AUDIODRIVER (`chosen`, empty when none). A single empty
// name means: leave the pick to SDL, which then tries the user's driver alone.
std::vector<std::string> audioDriverOrder(const std::vector<std::string> &compiled, const std::string &chosen);

// One SDL audio device, fed by SDL's audio thread. It serves the drivers the game has no
// output of its own for (PipeWire alone, ALSA) and the dummy and disk drivers the tests use.
//
// Every open and close runs on a helper thread, because connecting to a sound server that hangs
// blocks for as long as it hangs. The calling thread never waits on it for more than a moment;
// it only adopts a device the helper has already opened. While a helper runs, it alone touches
// SDL's audio subsystem.
class SdlAudioDevice final : public AudioDevice {
public:
    // Wanted device buffer, in sample frames, through SDL's PipeWire driver and through any
    // other: the PipeWire driver plays one buffer per graph cycle and so has needs of its own.
    struct BufferFrames {
        int pipewire;
        int others;
    };
    explicit SdlAudioDevice(BufferFrames bufferFrames);
    explicit SdlAudioDevice(int bufferFrames) : SdlAudioDevice(BufferFrames{bufferFrames, bufferFrames}) {}
    ~SdlAudioDevice() override;

    SdlAudioDevice(const SdlAudioDevice &) = delete;
    SdlAudioDevice &operator=(const SdlAudioDevice &) = delete;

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

private:
    struct Shared;
    void beginAttempt();
    // Takes what a finished helper opened; false while one is still at work.
    bool adoptFinished();

    std::shared_ptr<Shared> shared_;
    std::thread helper_;
    std::uint32_t device_ = 0;
    Samples current_; // keeps what the audio thread reads from alive
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::uint64_t attempts_ = 0;
};

} // namespace vx
