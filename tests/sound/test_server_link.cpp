// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sound/ServerLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// A server link as a cue sees it: the connect step sets what the server would answer at once.
struct Link {
    LinkStatus status;
    Reconnector reconnector{100ms};
    LinkState answer = LinkState::Open;
    int connects = 0;

    void connect()
    {
        ++connects;
        status.set(answer);
    }
    // As a device opens: the first attempt, before any cue.
    explicit Link(LinkState first)
        : answer(first)
    {
        reconnector.attempt([this] { connect(); });
    }
    bool ready()
    {
        return reconnector.ready(status, 250ms, [this] { connect(); });
    }
};

TEST(Reconnector, ACueStartsAConnectionOnlyWhenNoneIsOnItsWay)
{
    Link link(LinkState::Connecting);
    // A server that took the connection and has not answered: no new attempt, no wait.
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 1);

    link.status.set(LinkState::Open);
    EXPECT_TRUE(link.ready());
    EXPECT_EQ(link.connects, 1);

    // Lost: a cue connects again, at most once per retry interval.
    link.status.set(LinkState::Failed);
    link.answer = LinkState::Failed;
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 1) << "within the retry interval of the first attempt";
    std::this_thread::sleep_for(AudioDevice::retryInterval);
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 2);
    std::this_thread::sleep_for(AudioDevice::retryInterval);
    link.answer = LinkState::Open;
    EXPECT_TRUE(link.ready()) << "the server is back";
    EXPECT_EQ(link.connects, 3);
}

TEST(Reconnector, AConnectionThatNeverAnswersIsGivenUpAndTriedAfresh)
{
    Link link(LinkState::Connecting); // a listener that never answers
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 1) << "still on its way";
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 2) << "given up after its time, and tried again";
    EXPECT_FALSE(link.ready());
    EXPECT_EQ(link.connects, 2);
    // The server answers at last: the next cue plays.
    link.status.set(LinkState::Open);
    EXPECT_TRUE(link.ready());
    EXPECT_EQ(link.reconnector.attempts(), 2u);
}

} // namespace
} // namespace vx::test
