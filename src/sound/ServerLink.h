// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sound/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace vx {

enum class LinkState { Connecting, Open, Failed };

// The state of a link to a sound server: set on the server library's own thread, read and waited
// for on the game's.
class LinkStatus {
public:
    LinkState get() const { return state_.load(); }
    // Without waking anyone: while the link is being set up or torn down under the library's lock.
    void store(LinkState s) { state_.store(s); }
    void set(LinkState s)
    {
        state_.store(s);
        wake();
    }
    // Wakes whoever waits, for this or anything else the waiter checks.
    void wake()
    {
        // Taken and let go, so a waiter between its check and its sleep cannot miss this.
        lock_.lock();
        lock_.unlock();
        changed_.notify_all();
    }
    template <class Done>
    bool waitFor(std::chrono::milliseconds limit, Done done) const
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, limit, done);
    }
    // Until the link is open or has failed.
    void settle(std::chrono::milliseconds limit) const
    {
        waitFor(limit, [this] { return get() != LinkState::Connecting; });
    }

private:
    std::atomic<LinkState> state_{LinkState::Failed};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
};

// Connects, and gets a lost server back at most once per retry interval.
class Reconnector {
public:
    // A connection that stays on its way this long is given up and tried afresh; from then on,
    // until one opens, no cue waits for an attempt either.
    static constexpr std::chrono::milliseconds kGiveUpAfter{3000};

    explicit Reconnector(std::chrono::milliseconds giveUpAfter = kGiveUpAfter) : giveUpAfter_(giveUpAfter) {}

    template <class Connect>
    void attempt(Connect connect)
    {
        ++attempts_;
        last_ = std::chrono::steady_clock::now();
        connect();
    }

    // AudioDevice::ready(): only the cue that starts a connection waits for it, and at most
    // `wait`; while one is still on its way (a server that accepts and never answers) every
    // other cue is "not started" at once, so no key waits on the server.
    template <class Connect>
    bool ready(const LinkStatus &status, std::chrono::milliseconds wait, Connect connect)
    {
        if (status.get() == LinkState::Open) {
            hung_ = false;
            return true;
        }
        const auto since = std::chrono::steady_clock::now() - last_;
        if (status.get() == LinkState::Connecting) {
            if (since >= giveUpAfter_) {
                hung_ = true;
                attempt(connect);
            }
            return false;
        }
        if (since < AudioDevice::retryInterval)
            return false;
        attempt(connect);
        if (!hung_)
            status.settle(wait);
        if (status.get() != LinkState::Open)
            return false;
        hung_ = false;
        return true;
    }

    std::uint64_t attempts() const { return attempts_; }

private:
    std::chrono::milliseconds giveUpAfter_;
    std::chrono::steady_clock::time_point last_{};
    std::uint64_t attempts_ = 0;
    bool hung_ = false; // the last attempt was given up while still on its way
};

// What a server library's thread reports, read on the game's.
struct ServerReport {
    LinkStatus status;
    std::atomic<bool> resting{false};
    std::atomic<std::uint64_t> framesWritten{0};
};

// A device on a sound server: all of it that does not depend on which server.
class ServerDevice : public AudioDevice {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    bool ready() override
    {
        return reconnector_.ready(report_.status, kReopenWait, [this] { connect(); });
    }
    bool isOpen() const override { return report_.status.get() == LinkState::Open; }
    int sampleRate() const override { return kRate; }
    int channels() const override { return kChannels; }
    int bufferFrames() const override { return bufferFrames_; }
    std::string driverName() const override { return isOpen() ? name_ : std::string(); }
    std::uint64_t cueFramesMixed() const override { return report_.framesWritten.load(); }
    std::uint64_t openAttempts() const override { return reconnector_.attempts(); }

    // Open, or still waiting for the server to take the stream.
    bool isReachable() const { return report_.status.get() != LinkState::Failed; }
    // The stream lets the server idle after a while without a cue.
    bool isResting() const { return report_.resting.load(); }

protected:
    ServerDevice(std::string name, int bufferFrames) : name_(std::move(name)), bufferFrames_(bufferFrames) {}

    // From the derived constructor: connects and waits up to firstWait for the stream.
    void open(std::chrono::milliseconds firstWait)
    {
        reconnector_.attempt([this] { connect(); });
        report_.status.settle(firstWait);
    }
    virtual void connect() = 0;

    static std::chrono::microseconds lengthOf(const Samples &samples)
    {
        return std::chrono::microseconds(std::uint64_t(samples->size() / kChannels) * 1'000'000 / kRate);
    }

    ServerReport report_;

private:
    // A cue waits this long for the reconnection it started: enough for a server that is there.
    static constexpr std::chrono::milliseconds kReopenWait{250};

    std::string name_;
    int bufferFrames_;
    Reconnector reconnector_;
};

} // namespace vx
