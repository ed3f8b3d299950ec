/* SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
 * SPDX-License-Identifier: GPL-3.0-or-later */

/* One virtual keyboard that lives as long as its standard input, so a test types through the same
 * device all along: a keyboard made afresh for every few keys may send them before the focused
 * client has bound it. It is a zwp_virtual_keyboard_v1 where the compositor offers one (sway and
 * other wlroots compositors), else KWin's org_kde_kwin_fake_input, which KWin grants only to a
 * program whose desktop entry asks for it (X-KDE-Wayland-Interfaces) and which types through
 * KWin's own keymap (US unless configured).
 *
 *   wl-keyboard < commands        (WAYLAND_DISPLAY names the compositor)
 *
 * One command a line:
 *   type TEXT        types each character of TEXT (US layout; shift where the character needs it)
 *   key [MOD+]NAME   one key by its xkb name (Escape, Return, s), MOD one of alt, ctrl, shift
 *   sync             waits until the compositor has handled everything sent before it
 * It answers "ok" on standard output after every command, once the compositor has it. */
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

static uint32_t now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static uint32_t modMask(const char *name)
{
    xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name);
    return i == XKB_MOD_INVALID ? 0 : 1u << i;
}

/* Fake input has no modifier state of its own: the modifier keys are pressed around the key. */
static void pressFake(uint32_t key, uint32_t mods)
{
    static const struct { const char *mod; uint32_t key; } held[] = {
        { XKB_MOD_NAME_CTRL, 29 }, { XKB_MOD_NAME_ALT, 56 }, { XKB_MOD_NAME_SHIFT, 42 } };
    const int count = sizeof held / sizeof held[0];
    for (int i = 0; i < count; ++i)
        if (mods & modMask(held[i].mod))
            wl_proxy_marshal(fake, FAKE_KEYBOARD_KEY, held[i].key, 1);
    wl_proxy_marshal(fake, FAKE_KEYBOARD_KEY, key, 1);
    wl_proxy_marshal(fake, FAKE_KEYBOARD_KEY, key, 0);
    for (int i = count - 1; i >= 0; --i)
        if (mods & modMask(held[i].mod))
            wl_proxy_marshal(fake, FAKE_KEYBOARD_KEY, held[i].key, 0);
}

static void press(xkb_keycode_t code, uint32_t mods)
{
    /* Both protocols' key codes are evdev's: xkb's less 8. */
    if (!keyboard) {
        pressFake(code - 8, mods);
        return;
    }
    if (mods)
        wl_proxy_marshal(keyboard, REQ_MODIFIERS, mods, 0, 0, 0);
    wl_proxy_marshal(keyboard, REQ_KEY, now(), code - 8, 1);
    wl_proxy_marshal(keyboard, REQ_KEY, now(), code - 8, 0);
    if (mods)
        wl_proxy_marshal(keyboard, REQ_MODIFIERS, 0, 0, 0, 0);
}

/* The key and shift level that give the keysym; false when the layout has none. */
static int findKey(xkb_keysym_t sym, xkb_keycode_t *code, uint32_t *mods)
{
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
        for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap, k, 0); ++level) {
            const xkb_keysym_t *syms;
            if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, level, &syms) == 1 && syms[0] == sym) {
                *code = k;
                *mods = level ? modMask(XKB_MOD_NAME_SHIFT) : 0;
                return 1;
            }
        }
    }
    return 0;
}

static int typeText(const char *text)
{
    for (const char *p = text; *p; ++p) {
        xkb_keycode_t code;
        uint32_t mods;
        if (!findKey(xkb_utf32_to_keysym((unsigned char)*p), &code, &mods)) {
            fprintf(stderr, "wl-keyboard: no key for '%c'\n", *p);
            return 0;
        }
        press(code, mods);
    }
    return 1;
}

static int typeKey(char *combo)
{
    uint32_t mods = 0;
    char *plus;
    while ((plus = strchr(combo, '+'))) {
        *plus = '\0';
        if (!strcmp(combo, "alt"))
            mods |= modMask(XKB_MOD_NAME_ALT);
        else if (!strcmp(combo, "ctrl"))
            mods |= modMask(XKB_MOD_NAME_CTRL);
        else if (!strcmp(combo, "shift"))
            mods |= modMask(XKB_MOD_NAME_SHIFT);
        else {
            fprintf(stderr, "wl-keyboard: unknown modifier %s\n", combo);
            return 0;
        }
        combo = plus + 1;
    }
    xkb_keycode_t code;
    uint32_t levelMods;
    xkb_keysym_t sym = xkb_keysym_from_name(combo, XKB_KEYSYM_CASE_INSENSITIVE);
    if (sym == XKB_KEY_NoSymbol || !findKey(sym, &code, &levelMods)) {
        fprintf(stderr, "wl-keyboard: no key named %s\n", combo);
        return 0;
    }
    press(code, mods | levelMods);
    return 1;
}

int main(void)
{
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

    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = { .layout = "us" };
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    if (!text) {
        fprintf(stderr, "wl-keyboard: cannot compile a US keymap\n");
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
