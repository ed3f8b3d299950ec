/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

#include "xtools.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double clockMs(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    /* Whole seconds and nanoseconds become one millisecond count with a fraction: 2 s and
       500000000 ns give 2500.0. */
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

double monotonicMs(void) { return clockMs(CLOCK_MONOTONIC); }
double epochMs(void) { return clockMs(CLOCK_REALTIME); }

void sleepMs(double ms)
{
    /* Zero or a negative wait returns at once, so the split below never has to handle a negative
       time. */
    if (ms <= 0)
        return;
    /* The wait is split into whole seconds and the remainder in nanoseconds: 1500.5 ms gives 1 s
       and 500.5 ms, which is 500500000 ns. */
    struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
    /* nanosleep writes the time still left back into ts, so a signal resumes the wait with only
       what remains. Any error other than EINTR ends the wait early. */
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

/* A window that went away is an answer (a failed read, the end of a watch), not a reason to die. */
static int xErrors;
static int noteXError(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    /* The handler only raises the flag, and the flag stays up until takeXError clears it, so
       several errors read as one. */
    xErrors = 1;
    return 0;
}

bool takeXError(void)
{
    /* Reading and clearing happen together. A caller calls it once before a request to drop a
       stale error, and once after a round trip to learn about its own. */
    const bool had = xErrors != 0;
    xErrors = 0;
    return had;
}

Display *openDisplayOrExit(const char *me)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "%s: cannot open display %s\n", me, XDisplayName(NULL));
        exit(1);
    }
    /* The handler is set only after the display opens, so every later X error raises the flag
       instead of reaching Xlib's default handler. */
    XSetErrorHandler(noteXError);
    return display;
}

Window windowArgOrExit(const char *me, const char *text)
{
    char *end = NULL;
    errno = 0;
    /* Base 0 takes decimal, a 0x prefix for hex, or a leading 0 for octal. The checks below reject
       overflow, text with no digits, trailing characters and id 0. */
    const unsigned long id = strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || id == 0) {
        fprintf(stderr, "%s: not a window id: %s\n", me, text);
        exit(1);
    }
    return (Window)id;
}

bool sendProtocol(Display *display, Window window, Atom protocol, long value)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)protocol;
    e.xclient.data.l[1] = value;
    e.xclient.data.l[2] = (long)window;
    /* This clears any leftover error, so only a failure of this send is counted. */
    takeXError();
    XSendEvent(display, window, False, NoEventMask, &e);
    /* XSync waits until the server has handled the send. An error for a gone window has therefore
       reached the handler before the flag is read. */
    XSync(display, False);
    return !takeXError();
}

bool readRegion(Display *display, Window window, Area r, unsigned *out)
{
    /* An empty or negative size is refused before any request is made. */
    if (r.w <= 0 || r.h <= 0)
        return false;
    takeXError();
    XImage *image = XGetImage(display, window, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
    /* A null image or a raised flag counts as a failed read. An image that did come back is still
       freed. */
    if (!image || takeXError()) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out[y * r.w + x] = (unsigned)(XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return true;
}

int countPixels(Display *display, Window window, Area r, PixelTest test)
{
    /* A zero or negative size always ends as -1. A negative size wraps to a huge request that
       fails, and a zero size either fails to allocate or is refused by readRegion. */
    unsigned *px = malloc(sizeof(unsigned) * (size_t)r.w * (size_t)r.h);
    if (!px)
        return -1;
    int n = -1;
    if (readRegion(display, window, r, px)) {
        n = 0;
        for (int i = 0; i < r.w * r.h; ++i)
            n += test(px[i]) ? 1 : 0;
    }
    free(px);
    return n;
}

/* The channels of 0xRRGGBB: 0x1E90FF gives red 0x1E, green 0x90 and blue 0xFF. */
#define RED(c) (((c) >> 16) & 0xFFu)
#define GREEN(c) (((c) >> 8) & 0xFFu)
#define BLUE(c) ((c) & 0xFFu)

/* "0000000 PTS" in its blue. */
static bool isScoreBlue(unsigned c) { return BLUE(c) >= 200 && GREEN(c) >= 80 && GREEN(c) <= 180 && RED(c) <= 70; }
/* "Result:" in yellow. */
static bool isYellow(unsigned c) { return RED(c) >= 200 && GREEN(c) >= 200 && BLUE(c) <= 80; }
/* Near-white: all three channels are at least 200. */
static bool isLight(unsigned c) { return RED(c) >= 200 && GREEN(c) >= 200 && BLUE(c) >= 200; }
/* The settings frame's red title. */
static bool isTitleRed(unsigned c) { return RED(c) >= 150 && GREEN(c) < 90 && BLUE(c) < 90; }

static const Area scoreArea = {0, StatusTop, 130, 30};
static const Area resultTitle = {0, 0, 70, 16};
static const Area startButton = {224, 80, 137, 24};
static const Area settingsTitle = {9, 0, 60, 14};
/* All areas are in the window's own pixels. This one covers the whole 366 x 107 client area. */
static const Area wholeWindow = {0, 0, 366, 107};

static bool settingsShown(Display *display, Window window)
{
    const int lit = countPixels(display, window, startButton, isLight);
    const int red = countPixels(display, window, settingsTitle, isTitleRed);
    /* At least 60% of the button must be light. The button is 137 x 24 = 3288 pixels, so lit must
       reach 1973. At least 10 red title pixels are also needed. A failed read gives -1 and fails
       both tests. */
    return lit * 10 >= startButton.w * startButton.h * 6 && red >= 10;
}

bool screenShown(Display *display, Window window, GameScreen screen)
{
    switch (screen) {
    case ScreenPlay:
        return countPixels(display, window, scoreArea, isScoreBlue) >= 40;
    case ScreenResult:
        return countPixels(display, window, resultTitle, isYellow) >= 20;
    case ScreenSettings:
        return settingsShown(display, window);
    case ScreenBanner:
        /* The settings screen's light button alone holds far more than 60 light pixels, so it is
           ruled out explicitly. */
        return countPixels(display, window, wholeWindow, isLight) >= 60 && !settingsShown(display, window);
    }
    /* This is reached only for a value outside the four listed screens. */
    return false;
}

double waitForScreen(Display *display, Window window, GameScreen screen, double everyMs, double timeoutMs)
{
    const double t0 = monotonicMs();
    for (;;) {
        /* The time is taken before the pixel check, so the result is when the successful poll
           began, not when it ended. */
        const double t = monotonicMs();
        if (screenShown(display, window, screen))
            return t;
        /* Time runs out only after a failed check, so a screen already shown is found even with a
           zero timeout. */
        if (t - t0 > timeoutMs)
            return -1;
        /* An everyMs of zero or less makes sleepMs return at once, which turns this loop into a
           busy poll. */
        sleepMs(everyMs);
    }
}

bool screenNamed(const char *name, GameScreen *screen)
{
    static const struct {
        const char *name;
        GameScreen screen;
    } names[] = {{"play", ScreenPlay}, {"result", ScreenResult}, {"settings", ScreenSettings}, {"banner", ScreenBanner}};
    /* Matching is exact and case-sensitive, so "Play" is rejected. */
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (strcmp(name, names[i].name) == 0) {
            *screen = names[i].screen;
            return true;
        }
    }
    return false;
}

/* The key that types `sym` in the keyboard map's first group, and the modifiers its level needs
 * (Shift, AltGr's level-three modifier, or both): the lowest level wins, then the lowest key code. */
bool keyForKeysym(Display *display, KeySym sym, KeyCode *code, unsigned *mods)
{
    XkbDescPtr xkb = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!xkb)
        return false;
    bool found = false;
    /* Levels form the outer loop, so a level-0 key beats any shifted key, whatever their codes.
       Within a level, the first matching key code wins. */
    for (int level = 0; level < 4 && !found; ++level) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && !found; ++kc) {
            if (XkbKeyNumGroups(xkb, kc) == 0)
                continue;
            /* Only group 0 is examined. A keysym that appears only in a later group is reported as
               missing. */
            const XkbKeyTypePtr type = XkbKeyKeyType(xkb, kc, 0);
            if (level >= type->num_levels || XkbKeySymEntry(xkb, kc, level, 0) != sym)
                continue;
            if (level == 0) {
                *mods = 0;
                found = true;
            }
            /* The search looks for a map entry that reaches this level without Lock. If no such
               entry exists, later keys are tried at the same level. */
            for (int i = 0; i < type->map_count && !found; ++i) {
                const XkbKTMapEntryPtr e = &type->map[i];
                /* Not through Caps Lock: it would stay on. */
                if (e->active && e->level == level && !(e->mods.mask & LockMask)) {
                    *mods = e->mods.mask;
                    found = true;
                }
            }
            if (found)
                *code = (KeyCode)kc;
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return found;
}

/* The keys that set the modifiers in `mods`, one per modifier, into keys[8]; how many. A key that
 * switches the group (Mode_switch) shares the level-three modifier on some maps and is passed over. */
static int modifierKeys(Display *display, unsigned mods, KeyCode keys[8])
{
    XModifierKeymap *map = XGetModifierMapping(display);
    int n = 0;
    /* A failed mapping fetch leaves map null, so no keys are found. Bit m of mods stands for core
       modifier m, for m from 0 to 7. */
    for (int m = 0; m < 8 && map; ++m) {
        if (!(mods & (1u << m)))
            continue;
        /* Row m holds max_keypermod key codes for modifier m, and an empty slot is 0. Only the
           first usable key in the row is taken. */
        for (int j = 0; j < map->max_keypermod; ++j) {
            const KeyCode k = map->modifiermap[m * map->max_keypermod + j];
            /* A modifier with no usable key is silently left out, so n can be smaller than the
               number of bits set in mods. */
            if (k != 0 && XkbKeycodeToKeysym(display, k, 0, 0) != XK_Mode_switch) {
                keys[n++] = k;
                break;
            }
        }
    }
    if (map)
        XFreeModifiermap(map);
    return n;
}

bool typeKeysym(Display *display, KeySym sym)
{
    KeyCode code;
    unsigned mods;
    if (!keyForKeysym(display, sym, &code, &mods))
        return false;
    KeyCode held[8];
    const int n = modifierKeys(display, mods, held);
    /* Modifier keys go down in order and come up in reverse order, around a single press and
       release of the key. */
    for (int i = 0; i < n; ++i)
        XTestFakeKeyEvent(display, held[i], True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (int i = n - 1; i >= 0; --i)
        XTestFakeKeyEvent(display, held[i], False, CurrentTime);
    return true;
}

/* Letters are typed small: the game judges them in capitals either way. */
static KeySym keysymOf(char c)
{
    /* Printable ASCII has keysyms equal to its codes, so 'A' is lowered to 'a', which is 0x61, the
       keysym for a. Anything unprintable gives NoSymbol. */
    return isprint((unsigned char)c) ? (KeySym)(unsigned char)tolower((unsigned char)c) : NoSymbol;
}

/* Shift only: the scripted player's keys all lie on the first two levels of a US-style map. */
static bool keyFor(Display *display, char c, KeyCode *code, bool *shift)
{
    unsigned mods;
    /* Any level that needs a modifier other than Shift is refused, so an AltGr-only character
       fails. */
    if (keysymOf(c) == NoSymbol || !keyForKeysym(display, keysymOf(c), code, &mods) || (mods & ~ShiftMask))
        return false;
    *shift = mods != 0;
    return true;
}

/* Shift goes down before the key and comes up after it. */
static bool fakeCharacter(Display *display, char c, bool down)
{
    KeyCode code;
    bool shift;
    if (!keyFor(display, c, &code, &shift))
        return false;
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    /* Shift is pressed only with the down event and released only with the up event. A press and
       its release must therefore pass the same character. */
    if (shift && down)
        XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, code, down, CurrentTime);
    if (shift && !down)
        XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    return true;
}

bool pressCharacter(Display *display, char c) { return fakeCharacter(display, c, true); }
void releaseCharacter(Display *display, char c) { fakeCharacter(display, c, false); }

/* The window's title as the window manager reads it (_NET_WM_NAME, UTF-8), into `out`. */
bool windowTitle(Display *display, Window window, char *out, size_t size)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    /* The length is counted in 32-bit units, so size / 4 units asks for at most size bytes. A gone
       window is caught through the error flag. */
    if (XGetWindowProperty(display, window, name, 0, (long)(size / 4), False, utf8, &type, &format, &n, &after, &data) != Success
        || takeXError() || !data || format != 8) {
        if (data)
            XFree(data);
        return false;
    }
    /* The copy keeps one byte for the terminating NUL: with size 512, up to 512 bytes can arrive
       and 511 are kept. */
    const size_t len = n < size - 1 ? n : size - 1;
    memcpy(out, data, len);
    out[len] = '\0';
    XFree(data);
    return true;
}

char *readSmallFile(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    /* The buffer is zeroed and at most 65535 bytes are read into it, so the last byte always
       terminates the text. Longer files are cut short. */
    char *text = calloc(1, 65536);
    size_t n = text ? fread(text, 1, 65535, f) : 0;
    fclose(f);
    /* An empty file reads as absent, so waitForFile keeps polling until content appears. */
    if (text && n == 0) {
        free(text);
        return NULL;
    }
    return text;
}

char *waitForFile(const char *path, double timeoutMs)
{
    const double t0 = monotonicMs();
    for (;;) {
        char *text = readSmallFile(path);
        /* The file is read at least once, even with a zero timeout. On timeout the result is NULL. */
        if (text || monotonicMs() - t0 > timeoutMs)
            return text;
        sleepMs(5);
    }
}
