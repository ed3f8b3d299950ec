// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"
#include "present/BannerProbe.h"
#include "present/Module1.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// The flags depend only on mode and wait. Mode 0 plays asynchronously unless wait is set, mode 1
// always loops asynchronously and ignores wait, and any other mode, negative or large, plays
// synchronously. Each row runs once with the output starting the sound and once with it refusing.
TEST(PlaySoundFile, FlagsFollowModeAndWait)
{
    // One row: the mode and wait passed in, and the flag set the single request must carry.
    struct Case {
        std::int16_t mode;
        bool wait;
        unsigned flags;
    };
    const std::vector<Case> cases = {
        {0, false, SndAsync | SndNoDefault},
        {0, true, SndNoDefault},
        {1, false, SndAsync | SndNoDefault | SndLoop},
        {1, true, SndAsync | SndNoDefault | SndLoop},
        {2, false, SndSync},
        {-1, true, SndSync},
        {7, false, SndSync},
    };
    for (const auto &c : cases) {
        for (const bool starts : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " wait " << c.wait << " starts " << starts);
            RecordingSound out;
            // allMissing makes the recording output refuse every file.
            out.allMissing = !starts;
            const std::int32_t result = PlaySoundFile(out, QStringLiteral("ready.wav"), c.mode, c.wait);
            // Exactly one request is made per call, even when the sound fails to start.
            ASSERT_EQ(out.requests.size(), 1u);
            EXPECT_EQ(out.requests[0].name, QStringLiteral("ready.wav"));
            EXPECT_EQ(out.requests[0].flags, c.flags);
            // The output's answer comes back: non-zero exactly when the sound started.
            EXPECT_EQ(result != 0, starts);
        }
    }
}

// An empty name, whether null or zero-length, is turned away before the output is reached, for
// every mode and wait, and the call answers 0 as a failed start would.
TEST(PlaySoundFile, EmptyNameReturnsZeroWithoutReachingTheOutput)
{
    for (const std::int16_t mode : {0, 1, 2}) {
        for (const bool wait : {false, true}) {
            RecordingSound out;
            EXPECT_EQ(PlaySoundFile(out, QString(), mode, wait), 0);
            EXPECT_EQ(PlaySoundFile(out, QStringLiteral(""), mode, wait), 0);
            EXPECT_TRUE(out.requests.empty()) << "mode " << mode << " wait " << wait;
        }
    }
}

// The name is passed on with its case and extension exactly as given; "Gan.WAV" is not
// lower-cased.
TEST(PlaySoundFile, NameReachesTheOutputUnchanged)
{
    RecordingSound out;
    for (const QString &name : {QStringLiteral("4.wav"), QStringLiteral("herewego.wav"), QStringLiteral("Gan.WAV")}) {
        PlaySoundFile(out, name, 0, false);
        EXPECT_EQ(out.requests.back().name, name);
    }
}

// A banner's voice decides whether the banner sounds its own impact.
TEST(Announce, ImpactOnlyWhenTheVoiceDidNotStart)
{
    // One scenario: a label for the trace, the voice cue given to announce (empty for none),
    // whether the recorder should refuse it, and the file names expected in request order.
    struct Case {
        const char *what;
        QString cue;
        bool cueMissing;
        std::vector<QString> heard;
    };
    // When the voice starts, only it is heard; when it is refused or absent, gan.wav follows as
    // the banner's own impact.
    const std::vector<Case> cases = {
        {"voice starts", QStringLiteral("ready.wav"), false, {QStringLiteral("ready.wav")}},
        {"voice missing", QStringLiteral("ready.wav"), true, {QStringLiteral("ready.wav"), QStringLiteral("gan.wav")}},
        {"no voice", QString(), false, {QStringLiteral("gan.wav")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform pf;
        ScreenDouble screen(pf);
        // bannerBusy and screenForm are shared globals, reset here so the banner starts idle and
        // draws into this case's screen double.
        bannerBusy = false;
        screenForm = &screen;
        ClearScreen();
        if (c.cueMissing)
            pf.recorder().missing.push_back(c.cue);
        const std::uint32_t start = pf.tickCount();

        announce(pf, c.cue, QStringLiteral("Ready?"), 3);
        // screenForm is cleared before the double goes out of scope at the end of the iteration,
        // so nothing later draws through a dangling pointer.
        screenForm = nullptr;

        EXPECT_EQ(pf.recorder().names(), c.heard);
        for (const auto &r : pf.recorder().requests)
            EXPECT_EQ(r.flags, 3u) << r.name.toStdString();
        if (!c.cue.isEmpty()) {
            // The voice request is stamped with the tick read before announce, so it is made
            // before the banner uses up any time.
            EXPECT_EQ(pf.recorder().requests.front().tick, start) << "the voice starts before the banner moves";
        }
        // The banner itself ran and left its text standing.
        const BannerGeometry g = bannerGeometry(QStringLiteral("Ready?"), 366, 107);
        // No mismatching pixels between the screen and the banner text's ink at its geometry means
        // the banner ended at its resting picture.
        EXPECT_EQ(mismatches(screen.surface().image(), textInk(QStringLiteral("Ready?"), g.W, g.W, g.H, g.Y), g.W, g.X, 0), 0);
        EXPECT_FALSE(bannerBusy);
    }
}

} // namespace
} // namespace vx::test
