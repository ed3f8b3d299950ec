// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake/FakePlatform.h"
#include "platform/HeldInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx::test {
namespace {

// Notes every key, click and close request that reaches it, in order.
class Witness : public QWidget {
public:
    // Entries are in arrival order, so a test can check the order as well as the contents.
    std::vector<QString> seen;

protected:
    void keyPressEvent(QKeyEvent *e) override { seen.push_back(QStringLiteral("key ") + e->text()); }
    void mousePressEvent(QMouseEvent *) override { seen.push_back(QStringLiteral("click")); }
    void closeEvent(QCloseEvent *e) override
    {
        seen.push_back(QStringLiteral("close"));
        // Ignoring the close keeps the widget open, so events after the close still reach it.
        e->ignore();
    }
};

// The key is posted, not sent, so it waits in the queue until something processes events. That is
// the point where HeldInput decides what to hold.
void postKey(QObject *to, const QString &text)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text));
}

void postClick(QWidget *to)
{
    const QPointF at(1, 1);
    // The click lands at local (1, 1), and its global position is mapped from the widget.
    QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonPress, at, to->mapToGlobal(at), Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
}

TEST(HeldInput, AnswersTheWindowSystemAndHoldsInputInOrderUntilReleased)
{
    Witness w;
    HeldInput held;
    bool timerRan = false;
    // A zero-delay timer is queued ahead of the input. It checks that a quiet dispatch still runs
    // timers while holding keys and clicks.
    QTimer::singleShot(0, [&] { timerRan = true; });
    postKey(&w, QStringLiteral("a"));
    postClick(&w);
    QCoreApplication::postEvent(&w, new QCloseEvent);
    postKey(&w, QStringLiteral("b"));

    // dispatchQuietly is expected to deliver only the close request and the timer. It must keep
    // the two keys and the click aside, in order.
    held.dispatchQuietly();
    EXPECT_EQ(w.seen, std::vector<QString>{QStringLiteral("close")}) << "only the close request runs inside a wait";
    EXPECT_TRUE(timerRan) << "timers are the window system's business too";
    EXPECT_TRUE(held.holding());

    // Input that arrives after the wait must come after what was held.
    postKey(&w, QStringLiteral("c"));
    held.release();
    // release delivers the held events itself, as the next test shows by checking straight after
    // release. This processing delivers only the key posted later.
    QCoreApplication::processEvents();
    const std::vector<QString> expected{QStringLiteral("close"), QStringLiteral("key a"), QStringLiteral("click"),
                                        QStringLiteral("key b"), QStringLiteral("key c")};
    EXPECT_EQ(w.seen, expected);
    EXPECT_FALSE(held.holding());
}

TEST(HeldInput, DropsInputForAWindowClosedMeanwhile)
{
    HeldInput held;
    auto gone = std::make_unique<Witness>();
    Witness stays;
    postKey(gone.get(), QStringLiteral("x"));
    postKey(&stays, QStringLiteral("y"));
    held.dispatchQuietly();
    // The target is destroyed while its key is held, so release must drop that key and still
    // deliver the key for the widget that remains.
    gone.reset();
    held.release();
    EXPECT_EQ(stays.seen, std::vector<QString>{QStringLiteral("key y")});
}

TEST(HeldInput, AHandlerThatYieldsWhileReleasingKeepsTheOrder)
{
    HeldInput held;
    Witness w;
    // The first held key runs a handler that yields, as a round started by a click does.
    class Yielding : public Witness {
    public:
        HeldInput *held = nullptr;
        Witness *other = nullptr;

    protected:
        // A release nested inside a held event's handler must deliver the remaining held keys
        // before the handler goes on. "2" and "3" therefore come before "yield returned".
        void keyPressEvent(QKeyEvent *e) override
        {
            Witness::keyPressEvent(e);
            held->release();
            other->seen.push_back(QStringLiteral("yield returned"));
        }
    } first;
    first.held = &held;
    first.other = &w;
    postKey(&first, QStringLiteral("1"));
    postKey(&w, QStringLiteral("2"));
    postKey(&w, QStringLiteral("3"));
    held.dispatchQuietly();
    // The nested release has already emptied the hold, so this outer one must not deliver anything
    // twice.
    held.release();
    const std::vector<QString> expected{QStringLiteral("key 2"), QStringLiteral("key 3"), QStringLiteral("yield returned")};
    EXPECT_EQ(w.seen, expected);
}

TEST(FakeWaits, AWaitAnswersTheWindowSystemAndHoldsKeysForTheNextYield)
{
    FakePlatform pf(1000);
    Witness w;
    pf.target = &w;
    w.show();
    pf.typeAt(1100, QStringLiteral("k"));
    pf.closeAt(1200);
    pf.typeAt(1300, QStringLiteral("m"));
    // The close at 5000 is never reached here; it shows that a later item stays queued.
    pf.closeAt(5000);

    // 500 ms is exactly 32 steps, so the counter reads 1500. The close at 1200 is answered during
    // the sleep, and the keys at 1100 and 1300 are held.
    pf.sleep(500);
    EXPECT_EQ(w.seen, std::vector<QString>{QStringLiteral("close")}) << "the close inside the wait, the keys held";
    EXPECT_EQ(pf.tickCount(), 1500u);
    // The next step boundary after 1500 is at 1515.625 ms, so waiting until 1510 runs no dispatch
    // at all.
    pf.waitUntil(1510);
    EXPECT_EQ(w.seen.size(), 1u) << "a wait shorter than a step answers nothing";
    // The next yield releases the held keys in the order they were typed.
    pf.doEvents();
    const std::vector<QString> expected{QStringLiteral("close"), QStringLiteral("key k"), QStringLiteral("key m")};
    EXPECT_EQ(w.seen, expected);
}

} // namespace
} // namespace vx::test
