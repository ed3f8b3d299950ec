// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/KeyCompose.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdarg>
#include <cstdlib>

namespace vx {

namespace {

// The locale the desktop's compose tables are chosen by, in the order libX11 reads it.
const char *composeLocale()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

// The game writes no logs: a locale without tables, or a broken ~/.XCompose, only means less composing.
void quiet(xkb_context *, xkb_log_level, const char *, va_list) {}

xkb_context *quietContext()
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context)
        xkb_context_set_log_fn(context, quiet);
    return context;
}

} // namespace

void KeyCompose::Free::operator()(xkb_context *p) const { xkb_context_unref(p); }
void KeyCompose::Free::operator()(xkb_compose_table *p) const { xkb_compose_table_unref(p); }
void KeyCompose::Free::operator()(xkb_compose_state *p) const { xkb_compose_state_unref(p); }

KeyCompose::KeyCompose()
    : context_(quietContext())
{
    if (!context_)
        return;
    xkb_compose_table *table = xkb_compose_table_new_from_locale(context_.get(), composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // A locale the tables do not know still gets the plain one.
    if (!table)
        table = xkb_compose_table_new_from_locale(context_.get(), "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    start(table);
}

KeyCompose::KeyCompose(const QByteArray &composeFile, const char *locale)
    : context_(quietContext())
{
    if (!context_)
        return;
    start(xkb_compose_table_new_from_buffer(context_.get(), composeFile.constData(), static_cast<size_t>(composeFile.size()),
                                            locale, XKB_COMPOSE_FORMAT_TEXT_V1, XKB_COMPOSE_COMPILE_NO_FLAGS));
}

KeyCompose::~KeyCompose() = default;
KeyCompose::KeyCompose(KeyCompose &&) noexcept = default;
KeyCompose &KeyCompose::operator=(KeyCompose &&) noexcept = default;

void KeyCompose::start(xkb_compose_table *table)
{
    table_.reset(table);
    if (table_)
        state_.reset(xkb_compose_state_new(table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
}

QString KeyCompose::feed(std::uint32_t keysym, const QString &text)
{
    if (!state_ || keysym == XKB_KEY_NoSymbol)
        return text;
    // Modifiers (Shift, AltGr) pressed inside a sequence neither advance nor break it.
    if (xkb_compose_state_feed(state_.get(), keysym) == XKB_COMPOSE_FEED_IGNORED)
        return text;
    switch (xkb_compose_state_get_status(state_.get())) {
    case XKB_COMPOSE_COMPOSING:
        return {};
    case XKB_COMPOSE_COMPOSED: {
        char utf8[64];
        const int n = xkb_compose_state_get_utf8(state_.get(), utf8, sizeof utf8);
        QString composed = n > 0 && static_cast<size_t>(n) < sizeof utf8 ? QString::fromUtf8(utf8, n) : QString();
        if (composed.isEmpty()) {
            // A sequence may name only a keysym.
            const char32_t c = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(state_.get()));
            if (c != 0)
                composed = QString::fromUcs4(&c, 1);
        }
        xkb_compose_state_reset(state_.get());
        return composed;
    }
    case XKB_COMPOSE_CANCELLED:
        // The player finished a key that is no sequence: it is judged as what it types alone.
        xkb_compose_state_reset(state_.get());
        return text;
    case XKB_COMPOSE_NOTHING:
        break;
    }
    return text;
}

} // namespace vx
