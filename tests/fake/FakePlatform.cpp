// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vx::test {

namespace {
// One step of virtual time, 1/64 s; waits longer than a step and yields move the clock in whole
// steps, while shorter waits and advanceMicros can leave it between them.
constexpr std::uint64_t tickStepUs = 15'625;
}

bool RecordingSound::play(const QString &fileName, unsigned flags)
{
    // A cue starts unless allMissing is set or its name is listed in missing; the request is
    // recorded either way, with tick 0 when no clock is set.
    const bool started = !allMissing && std::find(missing.begin(), missing.end(), fileName) == missing.end();
    requests.push_back({fileName, flags, clock ? clock() : 0u, started});
    if (started && onStart)
        onStart(fileName);
    return started;
}

std::vector<QString> RecordingSound::names() const
{
    std::vector<QString> out;
    for (const auto &r : requests)
        out.push_back(r.name);
    return out;
}

int RecordingSound::count(const QString &name) const
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto &r) { return r.name == name; }));
}

std::uint32_t fakeTicks(std::uint32_t base, std::uint64_t micros)
{
    // Ticks are milliseconds at 125/8 per step, worked out from the total step count so rounding
    // never adds up: 3 steps (46875 µs) give 375/8 = 46 ticks past base, and the sum wraps past
    // 2^32.
    const std::uint64_t steps = micros / tickStepUs;
    return base + static_cast<std::uint32_t>(steps * 125 / 8);
}

FakePlatform::FakePlatform(std::uint32_t startTick)
    : micros_(0)
    , base_(startTick)
{
    sound_.clock = [this] { return tickCount(); };
}

std::uint32_t FakePlatform::tickCount()
{
    return fakeTicks(base_, micros_);
}

void FakePlatform::wait(std::uint64_t until)
{
    // Time never goes back; a wait for an earlier moment does nothing.
    if (until <= micros_)
        return;
    // A wait shorter than one step moves the clock without looking at the script.
    if (until - micros_ < tickStepUs) {
        micros_ = until;
        return;
    }
    // Step to each scripted moment inside the wait: keys and clicks are posted and held back,
    // close requests and calls happen there and then.
    while (!script_.empty()) {
        // Looks first at the current time, then at each following step boundary, for the moment
        // the front item falls due; an item already due is delivered right away.
        std::uint64_t at = micros_;
        while (tickDiff(script_.front().at, fakeTicks(base_, at)) > 0 && at < until)
            at = (at / tickStepUs + 1) * tickStepUs;
        // Items due only at or after until stay queued for a later wait or yield.
        if (at >= until)
            break;
        micros_ = at;
        // Each pass removes at least the front item, so the loop ends.
        deliverDue();
        heldInput_.dispatchQuietly();
    }
    micros_ = until;
}

void FakePlatform::sleep(int ms)
{
    // Counted even when ms is zero or negative, which leaves the clock where it is.
    ++sleeps;
    if (ms > 0)
        wait(micros_ + static_cast<std::uint64_t>(ms) * 1000);
}

void FakePlatform::waitUntil(std::uint32_t tick)
{
    std::uint64_t until = micros_;
    // Rounds up to the first step boundary whose tick count reaches tick: from base 1000000 at 0
    // µs, tick 1000020 gives 31250 µs (31 ticks), since 15625 µs reaches only 15.
    while (tickDiff(tick, fakeTicks(base_, until)) > 0)
        until = (until / tickStepUs + 1) * tickStepUs;
    wait(until);
}

void FakePlatform::deliverDue()
{
    const std::uint32_t now = tickCount();
    while (!script_.empty() && tickDiff(now, script_.front().at) >= 0) {
        // Copied and popped before delivery, so a Call that schedules or delivers items does not
        // meet this one again.
        const ScriptItem item = script_.front();
        script_.pop_front();
        deliver(item);
    }
}

void FakePlatform::doEvents()
{
    ++yields;
    // Each yield advances exactly one step; onYield sees the new time before held input is
    // released and due items are posted, and processEvents then dispatches what was posted.
    micros_ += tickStepUs;
    if (onYield)
        onYield();
    heldInput_.release();
    deliverDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FakePlatform::answerWindowSystem()
{
    // Time does not move here; due items are delivered and held input synced quietly.
    if (onAnswer)
        onAnswer();
    deliverDue();
    heldInput_.syncQuietly();
}

void FakePlatform::deliver(const ScriptItem &item)
{
    QWidget *focus = QApplication::focusWidget();
    // Keys go to the focused widget only when it lies in the target's window, otherwise to the
    // target itself.
    QWidget *keyTarget = focus && target && focus->window() == target ? focus : target;
    switch (item.kind) {
    case ScriptItem::Kind::Text:
        // Each code point becomes a press and a release; letters and digits carry their uppercase
        // Unicode value as key, which matches Qt's codes for A to Z and 0 to 9, and anything else,
        // including characters that need two UTF-16 units, gets key 0.
        for (const uint c : item.text.toUcs4()) {
            const char32_t ch = c;
            const QString s = QString::fromUcs4(&ch, 1);
            const int key = s.size() == 1 && s[0].isLetterOrNumber() ? s[0].toUpper().unicode() : 0;
            QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, s));
            QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, s));
        }
        break;
    case ScriptItem::Kind::Key: {
        // Only Escape carries text, the control character a keyboard sends with it.
        const QString text = item.key == Qt::Key_Escape ? QStringLiteral("\x1b") : QString();
        QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyPress, item.key, Qt::NoModifier, text));
        QCoreApplication::postEvent(keyTarget, new QKeyEvent(QEvent::KeyRelease, item.key, Qt::NoModifier, text));
        break;
    }
    case ScriptItem::Kind::Click: {
        // A control not found by object name gets no click; otherwise press and release land at
        // its centre.
        QWidget *w = target ? target->findChild<QWidget *>(item.text) : nullptr;
        if (!w)
            break;
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
        break;
    }
    case ScriptItem::Kind::Close:
        if (target)
            QCoreApplication::postEvent(target, new QCloseEvent);
        break;
    case ScriptItem::Kind::Call:
        // Runs synchronously at the delivery moment, not through the event queue.
        if (item.call)
            item.call();
        break;
    }
}

void FakePlatform::randomize(double seed)
{
    lastSeed = seed;
    // The seed is truncated to an integer and offset by one, so 0.2 and 0.9 give the same
    // sequence.
    rng_.seed(static_cast<std::uint64_t>(seed) + 1);
}

double FakePlatform::nextRandom()
{
    if (randomOverride)
        return randomOverride();
    // The top 53 bits scaled by 2^-53 give a value in [0, 1).
    return static_cast<double>(rng_() >> 11) * 0x1p-53;
}

QDateTime FakePlatform::now()
{
    // Wall-clock time moves with virtual time, in whole milliseconds past clockTime.
    return clockTime.addMSecs(static_cast<qint64>(micros_ / 1000));
}

void FakePlatform::end()
{
    // Leaves at once, with no destructors or atexit handlers run.
    std::_Exit(0);
}

namespace {
void insertSorted(std::deque<ScriptItem> &script, ScriptItem item)
{
    // upper_bound puts the new item after every item with the same tick, so items scripted for one
    // tick are delivered in the order they were added.
    const auto at = std::upper_bound(script.begin(), script.end(), item,
                                     [](const ScriptItem &a, const ScriptItem &b) { return tickDiff(b.at, a.at) > 0; });
    script.insert(at, std::move(item));
}
} // namespace

void FakePlatform::typeAt(std::uint32_t tick, const QString &text)
{
    // Scripting only queues; nothing happens until a wait, yield or answer reaches the tick.
    insertSorted(script_, {tick, ScriptItem::Kind::Text, text, 0, {}});
}

void FakePlatform::keyAt(std::uint32_t tick, int qtKey)
{
    insertSorted(script_, {tick, ScriptItem::Kind::Key, {}, qtKey, {}});
}

void FakePlatform::clickAt(std::uint32_t tick, const QString &objectName)
{
    insertSorted(script_, {tick, ScriptItem::Kind::Click, objectName, 0, {}});
}

void FakePlatform::closeAt(std::uint32_t tick)
{
    insertSorted(script_, {tick, ScriptItem::Kind::Close, {}, 0, {}});
}

void FakePlatform::callAt(std::uint32_t tick, std::function<void()> call)
{
    insertSorted(script_, {tick, ScriptItem::Kind::Call, {}, 0, std::move(call)});
}

} // namespace vx::test
