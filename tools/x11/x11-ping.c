/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* Pings a top-level window the way a window manager checks that a program still answers
 * (_NET_WM_PING) and times the answer, which a client sends back to the root window.
 *
 *   x11-ping WINDOW-ID TIMEOUT-MS              one ping; prints the answer's delay in ms
 *   x11-ping WINDOW-ID --for SECONDS EVERY-MS  a ping every EVERY-MS for SECONDS (or until SIGTERM),
 *                                              one at a time; prints "pings N longest MS unanswered U"
 *   x11-ping WINDOW-ID --log [EVERY-MS]        a ping every EVERY-MS (default 50) whether or not the
 *                                              last was answered, until SIGINT or SIGTERM or the window
 *                                              goes; then one line per ping: its wall-clock send time
 *                                              (ms since the epoch) and the ms to its answer, or "-"
 *                                              and the ms waited in vain
 *
 * The answer goes to the root window for the window manager (SubstructureRedirect); any client that
 * selects SubstructureNotify on the root sees it too, so this runs beside the window manager. Each
 * ping carries its own number where a timestamp goes, and the answer echoes it.
 * Exit status: 0 answered (every ping, with --for; always, with --log), 1 bad usage or no display,
 * 2 not answered.
 */
#include "xtools.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static volatile sig_atomic_t stopped;
static void stop(int signal)
{
    (void)signal;
    stopped = 1;
}

typedef struct {
    Display *display;
    Window window;
    Atom protocols, ping;
    bool gone; /* the window went away (an X error came) */
} Pinger;

static void sendPing(Pinger *p, long serial)
{
    p->gone = p->gone || !sendProtocol(p->display, p->window, p->ping, serial);
}

/* The serial of the next answer waiting, 0 when none is. */
static long nextAnswer(Pinger *p)
{
    while (XPending(p->display)) {
        XEvent got;
        XNextEvent(p->display, &got);
        if (got.type == ClientMessage && got.xclient.message_type == p->protocols && (Atom)got.xclient.data.l[0] == p->ping
            && got.xclient.window == DefaultRootWindow(p->display))
            return got.xclient.data.l[1];
    }
    return 0;
}

static void waitForX(Pinger *p, double ms)
{
    struct pollfd fd = {ConnectionNumber(p->display), POLLIN, 0};
    poll(&fd, 1, ms > 0 ? (int)ms + 1 : 0);
}

/* One ping with the given serial, waited for; the delay in ms, or -1. */
static double pingOnce(Pinger *p, long serial, double timeoutMs)
{
    const double sent = monotonicMs();
    sendPing(p, serial);
    for (;;) {
        for (long got; (got = nextAnswer(p)) != 0;)
            if (got == serial)
                return monotonicMs() - sent;
        if (p->gone || stopped)
            return -1;
        const double left = sent + timeoutMs - monotonicMs();
        if (left <= 0)
            return -1;
        waitForX(p, left);
    }
}

static int pingFor(Pinger *p, double seconds, double every)
{
    const double until = monotonicMs() + seconds * 1000.0;
    int pings = 0, unanswered = 0;
    double longest = 0;
    long serial = 1;
    while (monotonicMs() < until && !p->gone && !stopped) {
        const double start = monotonicMs();
        const double delay = pingOnce(p, ++serial, 10000.0);
        if (stopped || p->gone)
            break;
        ++pings;
        if (delay < 0)
            ++unanswered;
        else if (delay > longest)
            longest = delay;
        const double rest = start + every - monotonicMs();
        if (rest > 0)
            poll(NULL, 0, (int)rest);
    }
    printf("pings %d longest %.1f unanswered %d\n", pings, longest, unanswered);
    return unanswered == 0 ? 0 : 2;
}

enum { MaxPings = 1 << 16 };

static int pingLog(Pinger *p, double every)
{
    static double sentMono[MaxPings], sentEpoch[MaxPings], answerMs[MaxPings];
    long sent = 0;
    double next = monotonicMs();
    while (!stopped && !p->gone && sent < MaxPings) {
        const double now = monotonicMs();
        if (now >= next) {
            sentMono[sent] = monotonicMs();
            sentEpoch[sent] = epochMs();
            answerMs[sent] = -1;
            sendPing(p, sent + 1);
            ++sent;
            next += every;
            if (next < now)
                next = now + every;
        }
        for (long got; (got = nextAnswer(p)) != 0;) {
            const long n = got - 1;
            if (n >= 0 && n < sent && answerMs[n] < 0)
                answerMs[n] = monotonicMs() - sentMono[n];
        }
        waitForX(p, next - monotonicMs());
    }
    const double end = monotonicMs();
    for (long i = 0; i < sent; ++i) {
        if (answerMs[i] >= 0)
            printf("%.3f %.2f\n", sentEpoch[i], answerMs[i]);
        else
            printf("%.3f - %.2f\n", sentEpoch[i], end - sentMono[i]);
    }
    return 0;
}

int main(int argc, char **argv)
{
    const bool once = argc == 3 && strncmp(argv[2], "--", 2) != 0;
    const bool forSeconds = argc == 5 && strcmp(argv[2], "--for") == 0;
    const bool log = (argc == 3 || argc == 4) && strcmp(argv[2], "--log") == 0;
    if (!once && !forSeconds && !log) {
        fprintf(stderr, "usage: x11-ping WINDOW-ID TIMEOUT-MS | x11-ping WINDOW-ID --for SECONDS EVERY-MS\n"
                        "       x11-ping WINDOW-ID --log [EVERY-MS]\n");
        return 1;
    }
    Pinger p = {0};
    p.window = windowArgOrExit("x11-ping", argv[1]);
    p.display = openDisplayOrExit("x11-ping");
    XSelectInput(p.display, DefaultRootWindow(p.display), SubstructureNotifyMask | StructureNotifyMask);
    XSync(p.display, False);
    p.protocols = XInternAtom(p.display, "WM_PROTOCOLS", False);
    p.ping = XInternAtom(p.display, "_NET_WM_PING", False);
    signal(SIGTERM, stop);

    int status;
    if (once) {
        const double delay = pingOnce(&p, 1, atof(argv[2]));
        if (delay < 0)
            printf("no answer\n");
        else
            printf("%.1f\n", delay);
        status = delay < 0 ? 2 : 0;
    } else if (forSeconds) {
        status = pingFor(&p, atof(argv[3]), atof(argv[4]));
    } else {
        signal(SIGINT, stop);
        status = pingLog(&p, argc == 4 && atof(argv[3]) > 0 ? atof(argv[3]) : 50);
    }
    XCloseDisplay(p.display);
    return status;
}
