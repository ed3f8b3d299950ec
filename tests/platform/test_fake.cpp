// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"
#include "fake/GameFixture.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace vx::test {
namespace {

// Records every key that reaches it, with the virtual tick it arrived at.
class KeyProbe : public QWidget {
public:
    // The probe keeps a reference to the platform, so the platform must outlive it; each test
    // declares the platform first.
    explicit KeyProbe(FakePlatform &pf)
        : pf_(pf)
    {
    }
    struct Seen {
        int key;
        QString text;
        std::uint32_t tick;
    };
    std::vector<Seen> seen;

protected:
    // Each key is stamped with the fake tick count at delivery, so a test can compare when a key
    // arrived with when it was scripted.
    void keyPressEvent(QKeyEvent *e) override { seen.push_back({e->key(), e->text(), pf_.tickCount()}); }

private:
    FakePlatform &pf_;
};

TEST(FakeClock, YieldSleepAndWaitAdvanceVirtualTime)
{
    FakePlatform pf(1000);
    EXPECT_EQ(pf.tickCount(), 1000u);

    // 64 yields of 15,625 µs each add exactly 1,000,000 µs, so the millisecond counter moves from
    // 1000 to 2000.
    for (int i = 0; i < 64; ++i)
        pf.doEvents();
    EXPECT_EQ(pf.micros(), 1'000'000u) << "every yield is one 1/64 s step";
    EXPECT_EQ(pf.tickCount(), 2000u);
    EXPECT_EQ(pf.yields, 64);

    pf.sleep(100);
    EXPECT_EQ(pf.micros(), 1'100'000u);
    // The microseconds grow by exactly 100 ms, but 100,000 µs is 6.4 steps; the counter shows 70
    // whole steps since the start, 1,093,750 µs, so it reads 1000 + 1093 = 2093.
    EXPECT_EQ(pf.tickCount(), 2093u) << "the counter shows whole steps only";
    pf.sleep(0);
    pf.sleep(-3);
    EXPECT_EQ(pf.micros(), 1'100'000u);

    // 1,500,000 µs is exactly 96 steps, so no extra waiting is needed.
    pf.waitUntil(2500);
    EXPECT_EQ(pf.tickCount(), 2500u) << "2500 is a step boundary: 1.5 s after the start";
    // One millisecond more needs step 97, at 1,515,625 µs, which the counter shows as 2515.
    pf.waitUntil(2501);
    EXPECT_EQ(pf.tickCount(), 2515u) << "the first step at or after the deadline";
    const std::uint64_t before = pf.micros();
    pf.waitUntil(2000);
    EXPECT_EQ(pf.micros(), before) << "a passed deadline does not wait";
}

TEST(FakeClock, CounterWrapsAndDifferencesStaySmall)
{
    // The counter starts 256 ms before it wraps, so sleeping 1000 ms crosses the wrap. tickDiff
    // must then give the signed distance modulo 2^32.
    FakePlatform pf(0xFFFF'FF00u);
    const std::uint32_t start = pf.tickCount();
    pf.sleep(1000);
    const std::uint32_t later = pf.tickCount();
    EXPECT_LT(later, start) << "the counter has wrapped";
    EXPECT_EQ(tickDiff(later, start), 1000);
    EXPECT_EQ(tickDiff(start, later), -1000);

    // A deadline beyond the wrap is reached in virtual time, not after 49 days.
    const std::uint32_t deadline = later + 2000;
    // The start is 0 µs, the sleep adds 1,000,000 µs and the wait another 2,000,000. Both amounts
    // are whole numbers of steps, so the clock lands exactly on 3,000,000.
    pf.waitUntil(deadline);
    EXPECT_EQ(tickDiff(pf.tickCount(), deadline), 0);
    EXPECT_EQ(pf.micros(), 3'000'000u);
}

TEST(FakeScript, TypedKeyArrivesAtFirstYieldAtOrAfterItsTick)
{
    // The second start is 128 ms before the wrap, so the key scheduled 200 ms later falls past it.
    for (const std::uint32_t startTick : {1'000'000u, 0xFFFF'FF80u}) {
        FakePlatform pf(startTick);
        KeyProbe probe(pf);
        pf.target = &probe;
        // Not a step boundary, so the delivering yield lands after the scripted time.
        const std::uint32_t at = startTick + 200;
        pf.typeAt(at, QStringLiteral("x"));

        // Each round sleeps and then yields. Only the yield may deliver, and the yield count caps
        // the loop if the key never comes.
        std::uint32_t lastBefore = 0;
        while (probe.seen.empty()) {
            lastBefore = pf.tickCount();
            pf.sleep(3);
            ASSERT_TRUE(probe.seen.empty()) << "sleep dispatches nothing";
            pf.doEvents();
            ASSERT_LT(pf.yields, 100);
        }
        ASSERT_EQ(probe.seen.size(), 1u);
        EXPECT_EQ(probe.seen[0].text, QStringLiteral("x"));
        EXPECT_GE(tickDiff(probe.seen[0].tick, at), 0) << "not before its time";
        EXPECT_LT(tickDiff(lastBefore, at), 0) << "the yield before had not reached its time";
        // The 20 ms bound leaves room for one 15.625 ms step plus the 3 ms sleep that comes before
        // it.
        EXPECT_LT(tickDiff(probe.seen[0].tick, at), 20) << "at the first yield past it";
    }
}

TEST(FakeScript, ItemsArriveInTickOrderAcrossTheWrap)
{
    // The counter starts 16 ms before the wrap, so the items at t0 + 100 and later fall after it.
    FakePlatform pf(0xFFFF'FFF0u);
    KeyProbe probe(pf);
    pf.target = &probe;
    const std::uint32_t t0 = pf.tickCount();
    // Scheduled out of order, and the later ones past the wrap.
    pf.typeAt(t0 + 200, QStringLiteral("c"));
    pf.typeAt(t0 + 5, QStringLiteral("a"));
    pf.keyAt(t0 + 300, Qt::Key_Escape);
    pf.typeAt(t0 + 100, QStringLiteral("b"));
    bool called = false;
    // The call is due at 250, between "c" at 200 and Escape at 300, so it must see exactly three
    // keys.
    pf.callAt(t0 + 250, [&] {
        called = true;
        EXPECT_EQ(probe.seen.size(), 3u) << "the call runs between the keys around it";
    });
    // 40 yields are 625 ms, well past the last item at t0 + 300.
    for (int i = 0; i < 40; ++i)
        pf.doEvents();
    ASSERT_EQ(probe.seen.size(), 4u);
    EXPECT_EQ(probe.seen[0].text, QStringLiteral("a"));
    EXPECT_EQ(probe.seen[1].text, QStringLiteral("b"));
    EXPECT_EQ(probe.seen[2].text, QStringLiteral("c"));
    EXPECT_EQ(probe.seen[3].key, int(Qt::Key_Escape));
    EXPECT_TRUE(called);
}

class FakeToGame : public GameFixture {};

TEST_F(FakeToGame, ScriptedTextReachesKeyPressOncePerCharacterAtItsTime)
{
    // Q and W match the start of the target text. X does not, so it must count as a miss.
    form->rs.keyRows = {QStringLiteral("1234567890-^\\"), QStringLiteral("QWERTYUIOP@["),
                        QStringLiteral("ASDFGHJKL;:]"), QStringLiteral("ZXCVBNM,./_")};
    form->rs.isPlaying = true;
    form->rs.gauge = 5;
    form->rs.targetText = QStringLiteral("QWE");
    form->rs.textLeft = 100;
    const std::uint32_t at = now() + 200;
    pf.typeAt(at, QStringLiteral("qwX"));

    // Yield until the counter reaches the scripted tick, and check after each yield that nothing
    // was judged early.
    for (;;) {
        pf.doEvents();
        if (tickDiff(pf.tickCount(), at) >= 0)
            break;
        ASSERT_EQ(form->rs.hitCount, 0) << "delivered early, at " << pf.tickCount();
        ASSERT_TRUE(form->rs.lastKey.isEmpty());
    }
    // The lowercase "q" and "w" are expected to count as hits on "QWE", leaving "E" as the target.
    EXPECT_EQ(form->rs.hitCount, 2);
    EXPECT_EQ(form->rs.missCount, 1);
    EXPECT_EQ(form->rs.lastKey, QStringLiteral("X"));
    EXPECT_EQ(form->rs.targetText, QStringLiteral("E"));

    // From any tick, one step moves the counter by 15 or 16 ms, which is short of 20. Two steps
    // move it by at least 31, so the key is due on the second yield.
    pf.keyAt(pf.tickCount() + 20, Qt::Key_Escape);
    pf.doEvents();
    EXPECT_TRUE(form->rs.isPlaying) << "Esc is not due yet";
    pf.doEvents();
    EXPECT_FALSE(form->rs.isPlaying);
    EXPECT_EQ(form->rs.gauge, 0);
    // The Escape stops play before its character is judged, so the miss count stays at one.
    EXPECT_EQ(form->rs.missCount, 1) << "the Esc character finds judging off";
}

} // namespace
} // namespace vx::test
