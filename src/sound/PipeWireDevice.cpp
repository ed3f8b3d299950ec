// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sound/PipeWireDevice.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The device format is fixed by ServerDevice, and both the stream's format offer and every buffer
// written in onProcess use it.
constexpr int kRate = ServerDevice::kRate;
constexpr int kChannels = ServerDevice::kChannels;
// Bytes in one interleaved frame; with 2 channels of 16-bit samples this is 4.
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);
// The cycle the stream asks the graph for while it plays: a new cue waits at most this long.
constexpr int kCycleFrames = 128;

// One cue handed over: kept alive by the calling thread until the real-time thread has moved on.
struct Play {
    // The real-time thread reads these samples through a raw Play pointer, so the Play, and with
    // it the samples, must stay in Link::plays until that thread has taken a newer cue.
    AudioDevice::Samples samples;
    bool loop = false;
    // Numbered by startLocked from 1 upward; compared with playingSerial to decide which Plays can
    // be freed.
    std::uint64_t serial = 0;
};

} // namespace

// Owns the PipeWire thread loop and the objects made on it. It also shares status, resting and
// framesWritten with ServerDevice through references into the report it is built from.
struct PipeWireDevice::Link {
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    // A one-shot timer on the loop thread that makes the stream inactive. It is created unarmed in
    // connectLocked and armed by restIn.
    spa_source *restTimer = nullptr;

    LinkStatus &status;
    std::atomic<bool> &resting;
    std::atomic<std::uint64_t> &framesWritten;

    // Hand-over to the real-time thread, which never waits and never frees.
    std::atomic<const Play *> pending{nullptr};
    // Serial of the cue onProcess took last; 0 means none yet.
    std::atomic<std::uint64_t> playingSerial{0};
    // Set true by startLocked and rewritten by onProcess after each cycle; false once a
    // non-looping cue has been copied out in full.
    std::atomic<bool> sounding{false};
    // The real-time thread's own.
    const Play *playing = nullptr;
    // Index in samples, not frames, into playing's data.
    std::size_t position = 0;

    // The calling thread's own.
    std::deque<std::unique_ptr<Play>> plays;
    // Last serial handed out, so the first Play gets 1.
    std::uint64_t serial = 0;


    // If the loop cannot be made or started, loop stays null. connect() and the destructor then
    // skip all PipeWire work, and the device never opens.
    explicit Link(ServerReport &report)
        : status(report.status), resting(report.resting), framesWritten(report.framesWritten)
    {
        // Paired with pw_deinit in the destructor, even when the loop failed.
        pw_init(nullptr, nullptr);
        loop = pw_thread_loop_new("vx-cues", nullptr);
        if (loop && pw_thread_loop_start(loop) < 0) {
            pw_thread_loop_destroy(loop);
            loop = nullptr;
        }
    }

    // Drops the link under the lock so no callback runs during the teardown, and only then stops
    // and frees the loop thread.
    ~Link()
    {
        if (loop) {
            pw_thread_loop_lock(loop);
            dropLocked();
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
            pw_thread_loop_destroy(loop);
        }
        pw_deinit();
    }

    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Loop locked.
    void dropLocked()
    {
        // The timer goes first so onRestDue cannot fire on a stream being destroyed; the rest is
        // freed in the reverse of the order connectLocked made it.
        if (restTimer)
            pw_loop_destroy_source(pw_thread_loop_get_loop(loop), restTimer);
        restTimer = nullptr;
        if (stream) {
            // The listener is removed before the stream is destroyed, so no event reaches this
            // Link during teardown.
            spa_hook_remove(&streamListener);
            pw_stream_destroy(stream);
            stream = nullptr;
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        if (context) {
            pw_context_destroy(context);
            context = nullptr;
        }
        // No real-time thread runs now: what it held can go.
        pending.store(nullptr);
        playing = nullptr;
        position = 0;
        sounding.store(false);
        // Plays may be freed only here, after the stream is gone, because onProcess can hold a
        // pointer into any Play not yet passed.
        plays.clear();
        resting.store(false);
        // Every drop ends in Failed; connectLocked moves the status on to Connecting right after.
        status.store(LinkState::Failed);
    }

    // Loop locked.
    void connectLocked()
    {
        // A reconnect always starts from nothing, so a half-made earlier link cannot linger.
        dropLocked();
        status.store(LinkState::Connecting);
        // The real-time client set-up: its data thread, which fills the stream, gets real-time
        // priority (module-rt, through RTKit where the user may not set it), so busy cores do not
        // make it miss a cycle.
        context = pw_context_new(pw_thread_loop_get_loop(loop),
                                 pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        core = context ? pw_context_connect(context, nullptr, 0) : nullptr;
        if (!core) {
            status.set(LinkState::Failed);
            return;
        }
        // Built once and shared by every Link; the `this` passed to the listener is what tells the
        // callbacks which Link is meant.
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &Link::onCoreError;
            return e;
        }();
        pw_core_add_listener(core, &coreListener, &coreEvents, this);

        pw_properties *props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME, "VX-Clackon!",
                                                 PW_KEY_NODE_NAME, "VX-Clackon!", nullptr);
        // Asks for 128-frame cycles; at 44100 Hz that is about 2.9 ms, the longest a new cue waits
        // for onProcess.
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", kCycleFrames, kRate);
        stream = pw_stream_new(core, "Cues", props);
        if (!stream) {
            status.set(LinkState::Failed);
            return;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &Link::onStreamState;
            e.process = &Link::onProcess;
            return e;
        }();
        pw_stream_add_listener(stream, &streamListener, &streamEvents, this);

        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_S16;
        info.rate = kRate;
        info.channels = kChannels;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        // The only format offered is the device's own, so the server must convert if the sink
        // differs.
        const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        // MAP_BUFFERS lets onProcess write through d.data directly, and RT_PROCESS runs onProcess
        // on the real-time data thread rather than on the loop thread.
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                           | PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
            status.set(LinkState::Failed);
        // Made even when connecting failed; it stays unarmed until the stream first streams or a
        // cue starts.
        restTimer = pw_loop_add_timer(pw_thread_loop_get_loop(loop), &Link::onRestDue, this);
    }

    // Only errors on the core itself, or a broken pipe, end the link; errors about other objects
    // are ignored.
    static void onCoreError(void *self, uint32_t id, int, int res, const char *)
    {
        // The daemon went away, or refused us.
        if (id == PW_ID_CORE || res == -EPIPE)
            static_cast<Link *>(self)->status.set(LinkState::Failed);
    }

    static void onStreamState(void *self, pw_stream_state, pw_stream_state now, const char *)
    {
        auto *link = static_cast<Link *>(self);
        switch (now) {
        case PW_STREAM_STATE_STREAMING:
            // Linked to an output. A stream nothing takes (a daemon without audio) stays paused and
            // never counts as open; a resting one stays open while paused.
            if (link->status.get() != LinkState::Open) {
                link->status.set(LinkState::Open);
                link->restIn(PipeWireDevice::restAfter);
            }
            break;
        case PW_STREAM_STATE_ERROR:
        case PW_STREAM_STATE_UNCONNECTED:
            link->status.set(LinkState::Failed);
            break;
        default:
            break;
        }
    }

    // The real-time thread: one cycle's worth from the cue last handed over, silence after it.
    static void onProcess(void *self)
    {
        auto *link = static_cast<Link *>(self);
        pw_buffer *b = pw_stream_dequeue_buffer(link->stream);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        if (!d.data) {
            pw_stream_queue_buffer(link->stream, b);
            return;
        }
        // Worked example: a maxsize of 4096 bytes at 4 bytes per frame gives 1024 frames, and a
        // request for 128 frames cuts that to 128.
        std::size_t frames = d.maxsize / kFrameBytes;
        if (b->requested)
            frames = std::min<std::size_t>(frames, b->requested);
        auto *out = static_cast<std::int16_t *>(d.data);
        // The exchange takes the newest cue once. A cue replaced before any cycle took it is never
        // played, though its Play stays in plays until it is passed.
        if (const Play *next = link->pending.exchange(nullptr)) {
            link->playing = next;
            link->position = 0;
            // Published so startLocked can free every Play older than this one.
            link->playingSerial.store(next->serial);
        }
        std::size_t done = 0;
        const std::size_t wanted = frames * kChannels;
        while (const Play *p = link->playing) {
            const auto &samples = *p->samples;
            // Rounded down to whole frames: 7 samples in 2 channels give 6.
            const std::size_t size = samples.size() - samples.size() % kChannels;
            if (link->position >= size) {
                // The size == 0 test keeps an empty looping cue from spinning here forever.
                if (!p->loop || size == 0) {
                    link->playing = nullptr;
                    break;
                }
                link->position = 0;
            }
            // Checked after the end-of-cue test, so a cue that ends exactly as the buffer fills is
            // cleared in this same cycle.
            if (done == wanted)
                break;
            const std::size_t n = std::min(size - link->position, wanted - done);
            std::copy_n(samples.data() + link->position, n, out + done);
            link->position += n;
            done += n;
        }
        // Whatever the cue did not fill is zeroed, so the stream always hands over `wanted`
        // samples.
        std::fill(out + done, out + wanted, std::int16_t{0});
        // Counts cue frames only, never the silence.
        link->framesWritten.fetch_add(done / kChannels);
        // A looping cue keeps this true, so onRestDue never rests a stream that is looping.
        link->sounding.store(link->playing != nullptr);
        d.chunk->offset = 0;
        d.chunk->stride = kFrameBytes;
        // Worked example: 128 frames × 2 channels × 2 bytes gives a chunk of 512 bytes.
        d.chunk->size = std::uint32_t(wanted * sizeof(std::int16_t));
        pw_stream_queue_buffer(link->stream, b);
    }

    // Runs on the loop thread. It does nothing while a cue is pending or sounding, and it does not
    // re-arm itself: only the next cue or the next first STREAMING arms the timer again.
    static void onRestDue(void *self, uint64_t)
    {
        auto *link = static_cast<Link *>(self);
        if (!link->stream || link->resting.load() || link->sounding.load() || link->pending.load())
            return;
        // An inactive stream gets no more process calls, so the graph can idle; startLocked turns
        // it back on.
        pw_stream_set_active(link->stream, false);
        link->resting.store(true);
    }

    // Loop locked.
    void startLocked(AudioDevice::Samples samples, bool loop_, Clock::duration length)
    {
        // A cue given while the link is not Open is dropped without notice.
        if (!stream || status.get() != LinkState::Open)
            return;
        // What the real-time thread has moved past can go; anything newer it may still take.
        const std::uint64_t done = playingSerial.load();
        // Worked example: with plays holding serials 3, 4 and 5 and done at 4, only 3 is freed,
        // since 4 may still be playing and 5 may still be pending. The last Play is always kept.
        while (plays.size() > 1 && plays.front()->serial < done)
            plays.pop_front();
        plays.push_back(std::make_unique<Play>(Play{std::move(samples), loop_, ++serial}));
        // Set before pending is stored, so onRestDue and isSounding never see a gap between the
        // old cue and the new one.
        sounding.store(true);
        pending.store(plays.back().get());
        // The exchange makes sure only one caller reactivates a rested stream.
        if (resting.exchange(false))
            pw_stream_set_active(stream, true);
        // A loop does not arm the timer. Any earlier arming still fires, but it is skipped while
        // the loop keeps sounding true.
        if (!loop_)
            restIn(length + PipeWireDevice::restAfter);
    }

    // Loop thread or loop locked.
    void restIn(Clock::duration wait)
    {
        // No timer exists when connectLocked failed before making it; the stream then never rests.
        if (!restTimer)
            return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timespec value{};
        // Worked example: 5.25 s gives tv_sec 5 and tv_nsec 250000000. A zero interval makes the
        // timer one-shot, and the final false makes the value relative to now.
        value.tv_sec = time_t(ns / 1'000'000'000);
        value.tv_nsec = long(ns % 1'000'000'000);
        timespec none{};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop), restTimer, &value, &none, false);
    }
};

// link_ is built from the report_ held in ServerDevice before open(firstWait) runs.
PipeWireDevice::PipeWireDevice(milliseconds firstWait)
    : ServerDevice("pipewire", kCycleFrames), link_(std::make_unique<Link>(report_))
{
    open(firstWait);
}

PipeWireDevice::~PipeWireDevice() = default;

void PipeWireDevice::connect()
{
    // Without a running loop, nothing is attempted and the status stays as it was.
    if (!link_->loop)
        return;
    pw_thread_loop_lock(link_->loop);
    link_->connectLocked();
    pw_thread_loop_unlock(link_->loop);
}

void PipeWireDevice::start(Samples samples, bool loop)
{
    if (!samples || !isOpen())
        return;
    // Taken before the samples are moved into startLocked.
    const auto length = lengthOf(samples);
    pw_thread_loop_lock(link_->loop);
    link_->startLocked(std::move(samples), loop, length);
    pw_thread_loop_unlock(link_->loop);
}

void PipeWireDevice::waitUntilPlayed() const
{
    if (!isOpen())
        return;
    // A stalled graph must not hang the game.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline && isOpen() && (link_->pending.load() || link_->sounding.load()))
        report_.status.waitFor(milliseconds(1), [] { return false; });
}

bool PipeWireDevice::isSounding() const
{
    // A cue handed over but not yet taken by a cycle already counts as sounding.
    return isOpen() && (link_->pending.load() || link_->sounding.load());
}

} // namespace vx
