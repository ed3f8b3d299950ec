/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* A weston module for tests: for each line written to the FIFO $VX_CLOSE_FIFO, the compositor
 * asks every toplevel whose title starts with $VX_CLOSE_TITLE to close (xdg_toplevel.close), as
 * its close button would. Wayland gives one client no way to close another's window, so the
 * request has to come from the compositor. A FIFO rather than a signal: weston 14 takes the
 * usual signals for itself, and a signal may land on a thread of its that does not block it.
 *
 *   mkfifo F; VX_CLOSE_FIFO=F weston --modules=/path/to/weston-close.so ...   then: echo >F
 */
#include <libweston/libweston.h>
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h> /* weston 13 and later */
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void closeMatching(struct weston_compositor *compositor)
{
    const char *prefix = getenv("VX_CLOSE_TITLE");
    struct weston_view *view;
    int closed = 0;

    wl_list_for_each(view, &compositor->view_list, link) {
        struct weston_desktop_surface *surface = weston_surface_get_desktop_surface(view->surface);
        const char *title = surface ? weston_desktop_surface_get_title(surface) : NULL;
        if (!title || (prefix && strncmp(title, prefix, strlen(prefix)) != 0))
            continue;
        weston_log("weston-close: closing \"%s\"\n", title);
        weston_desktop_surface_close(surface);
        ++closed;
    }
    if (!closed)
        weston_log("weston-close: no window to close\n");
}

static int readRequests(int fd, uint32_t mask, void *data)
{
    (void)mask;
    char buffer[256];
    ssize_t got;
    int lines = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            lines += buffer[i] == '\n';
    while (lines-- > 0)
        closeMatching(data);
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    (void)argc;
    (void)argv;
    const char *path = getenv("VX_CLOSE_FIFO");
    if (!path) {
        weston_log("weston-close: VX_CLOSE_FIFO is not set\n");
        return -1;
    }
    /* Read and write: the FIFO then never reads as ended when a writer closes it. */
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        weston_log("weston-close: cannot open %s\n", path);
        return -1;
    }
    struct wl_event_loop *loop = wl_display_get_event_loop(compositor->wl_display);
    if (!wl_event_loop_add_fd(loop, fd, WL_EVENT_READABLE, readRequests, compositor)) {
        close(fd);
        return -1;
    }
    return 0;
}
