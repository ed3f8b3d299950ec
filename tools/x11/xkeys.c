/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* Types keys by their keysyms on the keyboard map as it is, then waits for the window's title to
 * change, and prints the new title.
 *
 *   xkeys WINDOW TIMEOUT-S KEYSYM...      (TIMEOUT-S 0: do not wait)
 *
 * Each keysym is pressed on the key that carries it, with Shift or AltGr held as its level needs,
 * so a dead key or a Compose sequence goes in as a player types it. A keysym no key carries is an
 * error: nothing is remapped to make one.
 * Exit status: 0 typed (and the title changed), 2 a keysym no key types, 3 the title stayed,
 * 1 bad usage or no display.
 */
#include "xtools.h"

#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xkeys WINDOW TIMEOUT-S KEYSYM...\n");
        return 1;
    }
    Display *display = openDisplayOrExit("xkeys");
    const Window window = windowArgOrExit("xkeys", argv[1]);
    const double timeout = atof(argv[2]) * 1e3;
    char before[512] = "", now[512] = "";
    windowTitle(display, window, before, sizeof before);
    for (int i = 3; i < argc; ++i) {
        const KeySym sym = XStringToKeysym(argv[i]);
        if (sym == NoSymbol || !typeKeysym(display, sym)) {
            fprintf(stderr, "xkeys: no key types %s\n", argv[i]);
            XCloseDisplay(display);
            return 2;
        }
    }
    XSync(display, False);
    if (timeout <= 0) {
        XCloseDisplay(display);
        return 0;
    }
    const double until = monotonicMs() + timeout;
    for (;;) {
        if (windowTitle(display, window, now, sizeof now) && strcmp(now, before) != 0)
            break;
        if (monotonicMs() > until) {
            printf("%s\n", before);
            XCloseDisplay(display);
            return 3;
        }
        sleepMs(2);
    }
    printf("%s\n", now);
    XCloseDisplay(display);
    return 0;
}
