/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* One virtual keyboard that lives as long as its standard input, so a test types through the same
 * device all along: a keyboard made afresh for every few keys may send them before the focused
 * client has bound it. It is a zwp_virtual_keyboard_v1 where the compositor offers one (sway and
 * other wlroots compositors), else KWin's org_kde_kwin_fake_input, which KWin grants only to a
 * program whose desktop entry asks for it (X-KDE-Wayland-Interfaces) and which types through
 * KWin's own keymap (US unless configured).
 *
 *   wl-keyboard [LAYOUT [VARIANT [OPTIONS]]] < commands     (WAYLAND_DISPLAY names the compositor)
 *   wl-keyboard --plan LAYOUT VARIANT OPTIONS KEYSYM...
 *
 * The keymap is the named layout's (evdev rules, pc105; "-" for an empty variant or options, us by
 * default), uploaded to the compositor with the virtual keyboard. A key is pressed by its keycode,
 * with the modifier keys its level needs (Shift, AltGr) pressed as keys around it, and after every
 * key the modifier state this keyboard's own xkb state computes is sent, as a real keyboard's is.
 * One command a line:
 *   type TEXT          types each character of TEXT on the key that carries it
 *   keysyms NAME...    presses the keys of the keysyms in turn (dead_circumflex space, Multi_key a a)
 *   key [MOD+]NAME     one key by its keysym name (Escape, Return, s), MOD one of alt, ctrl, shift
 *   sync               waits until the compositor has handled everything sent before it
 * It answers "ok" on standard output after every command, once the compositor has it.
 * With --plan it connects to nothing and prints the evdev key events that type the keysyms on the
 * layout, one "CODE 1" (press) or "CODE 0" (release) a line, for a sender of raw keycodes. */
#define _GNU_SOURCE
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

/* The protocol's two interfaces, written out as wayland-scanner would. */
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;
static const struct wl_interface *createTypes[] = { &wl_seat_interface, &zwp_virtual_keyboard_v1_interface };
static const struct wl_message managerRequests[] = { { "create_virtual_keyboard", "on", createTypes } };
static const struct wl_interface zwp_virtual_keyboard_manager_v1_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, managerRequests, 0, NULL };
static const struct wl_interface *noTypes[] = { NULL, NULL, NULL, NULL };
static const struct wl_message keyboardRequests[] = {
    { "keymap", "uhu", noTypes }, { "key", "uuu", noTypes }, { "modifiers", "uuuu", noTypes }, { "destroy", "", noTypes } };
const struct wl_interface zwp_virtual_keyboard_v1_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, NULL };
enum { REQ_KEYMAP, REQ_KEY, REQ_MODIFIERS };

static const struct wl_message fakeRequests[] = {
    { "authenticate", "ss", noTypes }, { "pointer_motion", "ff", noTypes }, { "button", "uu", noTypes },
    { "axis", "uf", noTypes }, { "touch_down", "2uff", noTypes }, { "touch_motion", "2uff", noTypes },
    { "touch_up", "2u", noTypes }, { "touch_cancel", "2", noTypes }, { "touch_frame", "2", noTypes },
    { "pointer_motion_absolute", "3ff", noTypes }, { "keyboard_key", "4uu", noTypes } };
static const struct wl_interface org_kde_kwin_fake_input_interface = {
    "org_kde_kwin_fake_input", 4, 11, fakeRequests, 0, NULL };
enum { FAKE_AUTHENTICATE = 0, FAKE_KEYBOARD_KEY = 10 };

static struct wl_seat *seat;
static struct wl_proxy *manager;
static struct wl_proxy *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (!strcmp(interface, "wl_seat") && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
        manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (!strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}
static void globalRemove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registryListener = { global, globalRemove };

static struct wl_display *display;
static struct wl_proxy *keyboard;
static struct xkb_keymap *keymap;
static struct xkb_state *state;
static int planOnly; /* print the key events instead of sending them */

static uint32_t now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* One key event, and the modifier state that follows from it. Key codes on the wire are evdev's:
 * xkb's less 8. */
static void sendKey(xkb_keycode_t code, int down)
{
    xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (planOnly) {
        printf("%u %d\n", code - 8, down);
    } else if (!keyboard) {
        wl_proxy_marshal(fake, FAKE_KEYBOARD_KEY, code - 8, down);
    } else {
        wl_proxy_marshal(keyboard, REQ_KEY, now(), code - 8, down ? 1 : 0);
        wl_proxy_marshal(keyboard, REQ_MODIFIERS, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                         xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                         xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                         xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    }
}

/* The keymaps' keys for modifiers alone, which no keyboard has (<LVL3> beside <RALT>, …). */
static int isVirtualKey(xkb_keycode_t k)
{
    static const char *const names[] = { "LVL3", "LVL5", "MDSW", "ALT", "META", "SUPR", "HYPR" };
    const char *name = xkb_keymap_key_get_name(keymap, k);
    for (size_t i = 0; name && i < sizeof names / sizeof names[0]; ++i)
        if (!strcmp(name, names[i]))
            return 1;
    return 0;
}

/* The real key whose first level is the keysym (a modifier key, say); 0 when none is. */
static xkb_keycode_t keyOfFirstLevel(xkb_keysym_t sym)
{
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
        const xkb_keysym_t *syms;
        if (!isVirtualKey(k) && xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) == 1 && syms[0] == sym)
            return k;
    }
    return 0;
}

enum { MaxHeld = 3 };
typedef struct {
    xkb_keycode_t code;
    xkb_keycode_t held[MaxHeld]; /* modifier keys pressed around it, in order */
    int heldCount;
} Press;

/* The keys of a pc105 keyboard: evdev's codes up to KEY_COMPOSE. The keymaps give more (the
 * keypad's parentheses, media keys), which a player has not got. */
static int onBoard(xkb_keycode_t k) { return k - 8 <= 127; }

/* The key that types the keysym, with the fewest modifier keys (Shift, AltGr, the fifth level's)
 * that bring its level up, a pc105 keyboard's key before any other; false when the layout has none. */
static int findKey(xkb_keysym_t sym, Press *out)
{
    const xkb_keysym_t modifierSyms[MaxHeld] = { XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level5_Shift };
    xkb_keycode_t modifierKeys[MaxHeld];
    for (int i = 0; i < MaxHeld; ++i)
        modifierKeys[i] = keyOfFirstLevel(modifierSyms[i]);
    for (int anyKey = 0; anyKey <= 1; ++anyKey) {
        for (int size = 0; size <= MaxHeld; ++size) {
            for (unsigned subset = 0; subset < (1u << MaxHeld); ++subset) {
                if (__builtin_popcount(subset) != size)
                    continue;
                struct xkb_state *probe = xkb_state_new(keymap);
                Press p = { 0, { 0 }, 0 };
                int usable = probe != NULL;
                for (int i = 0; i < MaxHeld && usable; ++i) {
                    if (!(subset & (1u << i)))
                        continue;
                    usable = modifierKeys[i] != 0;
                    p.held[p.heldCount++] = modifierKeys[i];
                    xkb_state_update_key(probe, modifierKeys[i], XKB_KEY_DOWN);
                }
                for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); usable && k <= xkb_keymap_max_keycode(keymap); ++k) {
                    const xkb_keysym_t *syms;
                    if ((anyKey || onBoard(k)) && xkb_state_key_get_syms(probe, k, &syms) == 1 && syms[0] == sym) {
                        p.code = k;
                        break;
                    }
                }
                xkb_state_unref(probe);
                if (usable && p.code) {
                    *out = p;
                    return 1;
                }
            }
        }
    }
    return 0;
}

static void press(const Press *p, const xkb_keycode_t *extra, int extraCount)
{
    for (int i = 0; i < extraCount; ++i)
        sendKey(extra[i], 1);
    for (int i = 0; i < p->heldCount; ++i)
        sendKey(p->held[i], 1);
    sendKey(p->code, 1);
    sendKey(p->code, 0);
    for (int i = p->heldCount - 1; i >= 0; --i)
        sendKey(p->held[i], 0);
    for (int i = extraCount - 1; i >= 0; --i)
        sendKey(extra[i], 0);
}

static int typeKeysym(xkb_keysym_t sym, const char *what)
{
    Press p;
    if (sym == XKB_KEY_NoSymbol || !findKey(sym, &p)) {
        fprintf(stderr, "wl-keyboard: no key types %s\n", what);
        return 0;
    }
    press(&p, NULL, 0);
    return 1;
}

static int typeText(const char *text)
{
    for (const char *p = text; *p; ++p) {
        const char one[2] = { *p, '\0' };
        if (!typeKeysym(xkb_utf32_to_keysym((unsigned char)*p), one))
            return 0;
    }
    return 1;
}

static int typeKeysyms(char *names)
{
    for (char *name = strtok(names, " "); name; name = strtok(NULL, " "))
        if (!typeKeysym(xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS), name))
            return 0;
    return 1;
}

static int typeKey(char *combo)
{
    xkb_keycode_t extra[MaxHeld];
    int extraCount = 0;
    char *plus;
    while ((plus = strchr(combo, '+'))) {
        *plus = '\0';
        const xkb_keysym_t mod = !strcmp(combo, "alt")     ? XKB_KEY_Alt_L
                                 : !strcmp(combo, "ctrl")  ? XKB_KEY_Control_L
                                 : !strcmp(combo, "shift") ? XKB_KEY_Shift_L
                                                           : XKB_KEY_NoSymbol;
        const xkb_keycode_t code = mod == XKB_KEY_NoSymbol ? 0 : keyOfFirstLevel(mod);
        if (!code || extraCount == MaxHeld) {
            fprintf(stderr, "wl-keyboard: no key for the modifier %s\n", combo);
            return 0;
        }
        extra[extraCount++] = code;
        combo = plus + 1;
    }
    Press p;
    const xkb_keysym_t sym = xkb_keysym_from_name(combo, XKB_KEYSYM_CASE_INSENSITIVE);
    if (sym == XKB_KEY_NoSymbol || !findKey(sym, &p)) {
        fprintf(stderr, "wl-keyboard: no key named %s\n", combo);
        return 0;
    }
    press(&p, extra, extraCount);
    return 1;
}

static const char *orNull(const char *arg) { return arg && strcmp(arg, "-") != 0 && *arg ? arg : NULL; }

/* The named layout's keymap, and a state for it; false when it does not compile. */
static int makeKeymap(const char *layout, const char *variant, const char *options)
{
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {
        .rules = "evdev", .model = "pc105", .layout = orNull(layout) ? layout : "us",
        .variant = orNull(variant), .options = orNull(options) };
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    state = keymap ? xkb_state_new(keymap) : NULL;
    if (!state) {
        fprintf(stderr, "wl-keyboard: no keymap for layout %s, variant %s, options %s\n", names.layout,
                names.variant ? names.variant : "-", names.options ? names.options : "-");
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "--plan")) {
        if (argc < 5 || !makeKeymap(argv[2], argv[3], argv[4]))
            return 2;
        planOnly = 1;
        for (int i = 5; i < argc; ++i)
            if (!typeKeysym(xkb_keysym_from_name(argv[i], XKB_KEYSYM_NO_FLAGS), argv[i]))
                return 1;
        return 0;
    }
    if (!makeKeymap(argc > 1 ? argv[1] : NULL, argc > 2 ? argv[2] : NULL, argc > 3 ? argv[3] : NULL))
        return 1;
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wl-keyboard: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!seat || (!manager && !fake)) {
        fprintf(stderr, "wl-keyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }
    if (manager)
        keyboard = wl_proxy_marshal_constructor(manager, 0, &zwp_virtual_keyboard_v1_interface, seat, NULL);
    else
        wl_proxy_marshal(fake, FAKE_AUTHENTICATE, "wl-keyboard", "keys for a test");

    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) {
        fprintf(stderr, "wl-keyboard: cannot write the keymap out\n");
        return 1;
    }
    if (keyboard) {
        size_t size = strlen(text) + 1;
        int fd = memfd_create("wl-keyboard-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
            perror("wl-keyboard: keymap");
            return 1;
        }
        wl_proxy_marshal(keyboard, REQ_KEYMAP, XKB_KEYMAP_FORMAT_TEXT_V1, fd, (uint32_t)size);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        close(fd);
    } else if (wl_display_roundtrip(display) < 0) {
        return 1;
    }
    free(text);
    setvbuf(stdout, NULL, _IOLBF, 0);
    puts("ready");

    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        int ok = 1;
        if (!strncmp(line, "type ", 5))
            ok = typeText(line + 5);
        else if (!strncmp(line, "keysyms ", 8))
            ok = typeKeysyms(line + 8);
        else if (!strncmp(line, "key ", 4))
            ok = typeKey(line + 4);
        else if (strcmp(line, "sync") != 0) {
            fprintf(stderr, "wl-keyboard: unknown command: %s\n", line);
            ok = 0;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "wl-keyboard: lost the compositor\n");
            return 1;
        }
        puts(ok ? "ok" : "error");
    }
    return 0;
}
