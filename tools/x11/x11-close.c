/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* Asks a top-level window to close the way a window manager's close button does:
 * a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. (xdotool's windowclose
 * destroys the window instead, which no real desktop does to a running program.)
 *
 *   x11-close WINDOW-ID      decimal or 0x-hex, as xdotool and xwininfo print it
 *
 * Exit status: 0 sent, 1 bad usage or no display, 2 the window does not take the request.
 */
#include "xtools.h"

#include <X11/Xutil.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: x11-close WINDOW-ID\n");
        return 1;
    }
    const Window window = windowArgOrExit("x11-close", argv[1]);
    Display *display = openDisplayOrExit("x11-close");
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    /* A window that does not list the protocol would be killed by a window manager, not asked. */
    Atom *listed = NULL;
    int count = 0;
    bool takesIt = false;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i)
            takesIt = takesIt || listed[i] == deleteWindow;
        XFree(listed);
    }
    XSync(display, False);
    const char *fault = takeXError() ? "no such window"
                        : !takesIt   ? "the window does not take WM_DELETE_WINDOW"
                        : !sendProtocol(display, window, deleteWindow, CurrentTime)
                            ? "the window went away before the request"
                            : NULL;
    XCloseDisplay(display);
    if (fault) {
        fprintf(stderr, "x11-close: 0x%lx: %s\n", (unsigned long)window, fault);
        return 2;
    }
    return 0;
}
