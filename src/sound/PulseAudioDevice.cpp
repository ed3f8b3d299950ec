// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sound/PulseAudioDevice.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstring>
#include <atomic>

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = ServerDevice::kRate;
constexpr int kChannels = ServerDevice::kChannels;
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);
// The server's target fill while a cue plays. Small, so the server asks the sink for little
// latency; a cue's start does not depend on it, as the server takes back what it mixed ahead.
constexpr int kTargetFrames = 441;
// A loop is written this far ahead at its start, and topped up as the server asks.
constexpr std::size_t kLoopAheadFrames = 2 * kRate;
constexpr std::size_t kTopUpFrames = kRate / 4;
// The silence after a cue reaches this far past what was left of the cue before: the left part is
// reckoned by the clock, and this is more than the clock and the server can drift apart.
constexpr std::size_t kCoverFrames = kRate / 10;
// A stream that starts from dry has the server take back what it mixed ahead of the speaker
// and mix it again, and PulseAudio can lose a millisecond or two of what comes first: so a cue
// that starts from dry comes after a little silence, not at once. Little: every cue after a rest
// starts from dry (with none, 9 cues of 30 lost their opening; with 128 frames, none of 60).
constexpr std::size_t kLeadFrames = 128;
// Corked this long after the silence should have run out, so the stream has surely run dry.
constexpr pa_usec_t kRestMarginUs = 50'000;
// A server that leaves a cue's timing question unanswered this long is not taking what the game
// writes: cues wait until it answers (a healthy server answers within a millisecond or two).
constexpr pa_usec_t kAnswerUs = 500'000;
// A lost server is looked for again this often, without waiting for a cue.
constexpr pa_usec_t kRetryUs = pa_usec_t(std::chrono::microseconds(AudioDevice::retryInterval).count());

template <typename T>
void unrefOperation(T *operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

// What libpulse's thread and the calling thread share. Every pa_* call on the context or the
// stream is made with the main loop locked; the callbacks run on its thread with it locked.
struct PulseAudioDevice::Link {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *restTimer = nullptr;
    pa_time_event *retryTimer = nullptr;

    LinkStatus &status;
    std::atomic<bool> &resting;
    std::atomic<std::uint64_t> &framesWritten;
    std::atomic<std::uint64_t> drainsAsked{0};
    std::atomic<std::uint64_t> drainsDone{0};

    // Under the main loop's lock.
    Samples current;
    std::size_t fed = 0; // samples of current written so far
    bool loop_ = false;
    bool startCorked = false;
    Clock::time_point queuedUntil{}; // when what the stream holds runs out, by the clock
    Clock::time_point cueUntil{};    // when the samples last written (cue or loop) run out
    bool asked = false;              // a timing question is out to the server
    pa_usec_t askedAt = 0;
    std::atomic<bool> flushFirst{false}; // the server is PipeWire's
    const std::vector<std::int16_t> silence = std::vector<std::int16_t>(std::size_t(kRate / 4) * kChannels);

    // Wakes a caller waiting for the link or a drain.

    explicit Link(ServerReport &report)
        : status(report.status), resting(report.resting), framesWritten(report.framesWritten)
    {
        loop = pa_threaded_mainloop_new();
        if (loop && pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
    }

    ~Link()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        dropLocked();
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Main loop locked: lets go of the server.
    void dropLocked()
    {
        for (pa_time_event **timer : {&restTimer, &retryTimer}) {
            if (*timer)
                pa_threaded_mainloop_get_api(loop)->time_free(*timer);
            *timer = nullptr;
        }
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        current.reset();
        fed = 0;
        queuedUntil = {};
        cueUntil = {};
        asked = false;
        resting.store(false);
        status.store(LinkState::Failed);
    }

    // Main loop locked: drops any old link and asks the server for a new one. A stream made
    // ahead of any cue starts corked, so the server may idle until one comes; one made for a cue
    // starts at once (a cue that uncorks a stream just made lost a stretch more often: 9 in 40).
    void connectLocked(bool ahead)
    {
        dropLocked();
        startCorked = ahead;
        status.store(LinkState::Connecting);
        pa_proplist *props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "VX-Clackon!");
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
        context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "VX-Clackon!", props);
        pa_proplist_free(props);
        if (!context) {
            status.set(LinkState::Failed);
            return;
        }
        pa_context_set_state_callback(context, &Link::onContextState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            failLocked();
    }

    // Main loop locked: the link is lost, and looked for again shortly. A stream made at the
    // first cue after a server came back could lose a stretch of that cue at the server (4 first
    // cues of 40 after a restart, against none of 40 on a stream made half a second earlier).
    // Any new link drops the timer (dropLocked), so while it is set the link is down.
    void failLocked()
    {
        status.set(LinkState::Failed);
        if (!retryTimer)
            retryTimer = pa_context_rttime_new(context, pa_rtclock_now() + kRetryUs, &Link::onRetryDue, this);
    }

    static void onRetryDue(pa_mainloop_api *api, pa_time_event *timer, const struct timeval *, void *self)
    {
        auto *link = static_cast<Link *>(self);
        api->time_free(timer);
        link->retryTimer = nullptr;
        link->connectLocked(true);
    }

    static void onContextState(pa_context *c, void *self)
    {
        auto *link = static_cast<Link *>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            // Which server answers decides how a cue replaces the one before (startLocked).
            if (pa_operation *o = pa_context_get_server_info(c, &Link::onServerInfo, link))
                pa_operation_unref(o);
            else
                link->failLocked();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            link->failLocked();
            break;
        default:
            break;
        }
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self)
    {
        auto *link = static_cast<Link *>(self);
        link->flushFirst.store(info && info->server_name && std::strstr(info->server_name, "PipeWire"));
        link->openStream();
    }

    void openStream()
    {
        const pa_sample_spec format{PA_SAMPLE_S16NE, kRate, kChannels};
        pa_proplist *props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
        stream = pa_stream_new_with_proplist(context, "Cues", &format, nullptr, props);
        pa_proplist_free(props);
        if (!stream) {
            failLocked();
            return;
        }
        pa_stream_set_state_callback(stream, &Link::onStreamState, this);
        pa_stream_set_write_callback(stream, &Link::onWrite, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(kTargetFrames * kFrameBytes);
        // Play as soon as a cue is there, however short; stop (and let the sink rest) when it ends.
        attr.prebuf = std::uint32_t(kFrameBytes);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        resting.store(startCorked);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | (startCorked ? PA_STREAM_START_CORKED : 0));
        if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            failLocked();
    }

    static void onStreamState(pa_stream *s, void *self)
    {
        auto *link = static_cast<Link *>(self);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            link->status.set(LinkState::Open);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            link->failLocked();
            break;
        default:
            break;
        }
    }

    static void onWrite(pa_stream *, size_t, void *self)
    {
        // Only a long cue or a loop has anything left; the rest of the time this does nothing.
        auto *link = static_cast<Link *>(self);
        const std::size_t frames = link->feed(kTopUpFrames, PA_SEEK_RELATIVE);
        if (frames > 0) {
            link->cueUntil = std::max(link->cueUntil, Clock::now()) + durationOf(frames);
            link->queuedUntil = std::max(link->queuedUntil, link->cueUntil);
        }
    }

    static Clock::duration durationOf(std::size_t frames)
    {
        return std::chrono::microseconds(std::uint64_t(frames) * 1'000'000 / kRate);
    }

    // Frames from now until `t`, none for a time past; at most a minute, beyond any cue.
    static std::size_t framesUntil(Clock::time_point t, Clock::time_point now)
    {
        if (t <= now)
            return 0;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
            std::min<Clock::duration>(t - now, std::chrono::minutes(1)));
        return std::size_t(us.count()) * kRate / 1'000'000;
    }

    // Main loop locked: the server answers what the stream sends it.
    bool answeringLocked() const { return !asked || pa_rtclock_now() - askedAt < kAnswerUs; }

    // Main loop locked: one question at a time, after a cue, to learn whether the server reads.
    void askLocked()
    {
        if (asked)
            return;
        if (pa_operation *o = pa_stream_update_timing_info(stream, &Link::onAnswered, this)) {
            pa_operation_unref(o);
            asked = true;
            askedAt = pa_rtclock_now();
        }
    }

    static void onAnswered(pa_stream *, int, void *self) { static_cast<Link *>(self)->asked = false; }

    static void onDrained(pa_stream *, int, void *self)
    {
        auto *link = static_cast<Link *>(self);
        link->drainsDone.fetch_add(1);
        link->status.wake();
    }

    static void onRestDue(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
    {
        auto *link = static_cast<Link *>(self);
        if (!link->stream || link->loop_ || link->resting.load())
            return;
        unrefOperation(pa_stream_cork(link->stream, 1, nullptr, nullptr));
        link->resting.store(true);
    }

    // Main loop locked: writes `frames` of silence.
    void writeSilence(std::size_t frames, pa_seek_mode_t seek = PA_SEEK_RELATIVE)
    {
        while (frames > 0) {
            const std::size_t n = std::min(frames, silence.size() / kChannels);
            if (pa_stream_write(stream, silence.data(), n * kFrameBytes, nullptr, 0, seek) < 0)
                return;
            seek = PA_SEEK_RELATIVE;
            frames -= n;
        }
    }

    // Main loop locked: writes up to `frames` more of the current cue, the first piece at `seek`;
    // how many it wrote.
    std::size_t feed(std::size_t frames, pa_seek_mode_t seek)
    {
        if (!stream || !current)
            return 0;
        const std::size_t size = current->size() - current->size() % kChannels;
        std::size_t left = frames * kChannels;
        while (left > 0 && size > 0) {
            if (fed >= size) {
                if (!loop_)
                    break;
                fed = 0;
            }
            const std::size_t n = std::min(size - fed, left);
            if (pa_stream_write(stream, current->data() + fed, n * sizeof(std::int16_t), nullptr, 0, seek) < 0)
                break;
            seek = PA_SEEK_RELATIVE;
            fed += n;
            left -= n;
            framesWritten.fetch_add(n / kChannels);
        }
        return frames - left / kChannels;
    }

    // Main loop locked. The cue is written where the server reads next, over what is queued
    // there, and followed by silence that also covers whatever of the cue before is left. So the
    // stream never runs dry while cues come: a stream that ran dry has the server take back and
    // mix again what it had mixed ahead, and on PulseAudio that left holes in a cue's opening.
    // A second after the last cue the silence runs out and the stream is corked.
    void startLocked(Samples samples, bool loop)
    {
        if (!stream || status.get() != LinkState::Open)
            return;
        const Clock::time_point now = Clock::now();
        const bool ranDry = queuedUntil <= now;
        if (resting.exchange(false))
            unrefOperation(pa_stream_cork(stream, 0, nullptr, nullptr));
        // What is left of the samples before: the silence after them needs no covering, and
        // counting it in made every close cue add to the queue (a stream that only grew).
        const std::size_t leftBefore = std::min(framesUntil(cueUntil, now), maxQueuedFrames());
        current = std::move(samples);
        fed = 0;
        loop_ = loop;
        const std::size_t cueFrames = std::min(current->size() / kChannels, maxQueuedFrames());
        const std::size_t restFrames = std::size_t(restAfter.count()) * kRate / 1000;
        // PipeWire's server reads ahead of what it plays: written where it reads, a cue lost a
        // stretch now and then (8 cues of 60 with a gap there, against 1 in 60 after a flush).
        if (flushFirst)
            unrefOperation(pa_stream_flush(stream, nullptr, nullptr));
        if (loop) {
            // Topped up as the server asks (onWrite), each top-up moving both times on.
            const std::size_t ahead = feed(std::max({kLoopAheadFrames, leftBefore, cueFrames}), PA_SEEK_RELATIVE_ON_READ);
            cueUntil = queuedUntil = now + durationOf(ahead);
            askLocked();
            return;
        }
        pa_seek_mode_t seek = PA_SEEK_RELATIVE_ON_READ;
        std::size_t lead = 0;
        if (ranDry) {
            writeSilence(kLeadFrames, seek);
            seek = PA_SEEK_RELATIVE;
            lead = kLeadFrames;
        }
        feed(cueFrames, seek);
        const std::size_t pad = std::max(restFrames, leftBefore + kCoverFrames - std::min(leftBefore + kCoverFrames, cueFrames));
        writeSilence(pad);
        cueUntil = now + durationOf(lead + cueFrames);
        queuedUntil = now + durationOf(lead + cueFrames + pad);
        askLocked();
        const pa_usec_t restIn = pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(queuedUntil - now).count())
            + kRestMarginUs;
        if (restTimer)
            pa_context_rttime_restart(context, restTimer, pa_rtclock_now() + restIn);
        else
            restTimer = pa_context_rttime_new(context, pa_rtclock_now() + restIn, &Link::onRestDue, this);
    }

    // What the server's queue holds, less the silence that follows a cue.
    std::size_t maxQueuedFrames() const
    {
        const pa_buffer_attr *attr = stream ? pa_stream_get_buffer_attr(stream) : nullptr;
        const std::size_t whole = attr ? attr->maxlength / kFrameBytes : std::size_t(kRate) * 4;
        const std::size_t reserve = 2 * std::size_t(restAfter.count()) * kRate / 1000;
        return whole > 2 * reserve ? whole - reserve : whole / 2;
    }
};

PulseAudioDevice::PulseAudioDevice(milliseconds firstWait)
    : ServerDevice("pulse", kTargetFrames), link_(std::make_unique<Link>(report_))
{
    open(firstWait);
}

PulseAudioDevice::~PulseAudioDevice() = default;

void PulseAudioDevice::connect()
{
    if (!link_->loop)
        return;
    pa_threaded_mainloop_lock(link_->loop);
    link_->connectLocked(false);
    pa_threaded_mainloop_unlock(link_->loop);
}

bool PulseAudioDevice::ready()
{
    if (!ServerDevice::ready())
        return false;
    pa_threaded_mainloop_lock(link_->loop);
    const bool answering = link_->answeringLocked();
    pa_threaded_mainloop_unlock(link_->loop);
    return answering;
}

void PulseAudioDevice::start(Samples samples, bool loop)
{
    if (!samples || !isOpen())
        return;
    const auto length = lengthOf(samples);
    pa_threaded_mainloop_lock(link_->loop);
    link_->startLocked(std::move(samples), loop);
    pa_threaded_mainloop_unlock(link_->loop);
    soundingUntil_ = Clock::now() + length;
    looping_ = loop;
}

void PulseAudioDevice::waitUntilPlayed() const
{
    if (!isOpen())
        return;
    std::uint64_t asked = 0;
    pa_threaded_mainloop_lock(link_->loop);
    if (link_->stream) {
        asked = link_->drainsAsked.fetch_add(1) + 1;
        unrefOperation(pa_stream_drain(link_->stream, &Link::onDrained, link_.get()));
    }
    pa_threaded_mainloop_unlock(link_->loop);
    if (asked == 0)
        return;
    // A stalled server must not hang the game.
    const auto left = std::max(Clock::duration::zero(), soundingUntil_ - Clock::now());
    report_.status.waitFor(std::chrono::duration_cast<milliseconds>(left) + std::chrono::seconds(1), [&] {
        return link_->drainsDone.load() >= asked || report_.status.get() != LinkState::Open;
    });
}

bool PulseAudioDevice::isSounding() const
{
    return isOpen() && (looping_ || Clock::now() < soundingUntil_);
}

bool PulseAudioDevice::isPipeWireServer() const
{
    return link_->flushFirst.load();
}

} // namespace vx
