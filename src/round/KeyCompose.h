// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_compose_table;
struct xkb_compose_state;

namespace vx {

// Dead keys and Compose sequences joined into the one character they type.
//
// The main window takes no input method, so that no IME composes kana or words over the play
// field; that also keeps the toolkit's own compose handling away from it, and the keys of a
// sequence would arrive as characters of their own. This does the composing from the keysyms.
class KeyCompose {
public:
    // The table of the user's locale, with XCOMPOSEFILE, ~/.config/XCompose or ~/.XCompose as the
    // desktop reads them; a file of theirs that is no regular file, or is too large, is passed
    // over with a line on stderr.
    KeyCompose();
    // A table from the text of a Compose file, for a locale.
    KeyCompose(const QByteArray &composeFile, const char *locale);
    ~KeyCompose();
    KeyCompose(KeyCompose &&) noexcept;
    KeyCompose &operator=(KeyCompose &&) noexcept;

    // What one key press types: its own text outside a sequence, the composed character when it
    // ends one, nothing while one is open. A key that breaks a sequence off types its own text.
    // Keysym 0 (no native key) passes its text through and leaves an open sequence as it is.
    QString feed(std::uint32_t keysym, const QString &text);

    // Ends a sequence begun: the next key starts afresh.
    void reset();
    // Whether a table was found; without one every key types its own text.
    bool composes() const { return state_ != nullptr; }

private:
    struct Free {
        void operator()(xkb_context *p) const;
        void operator()(xkb_compose_table *p) const;
        void operator()(xkb_compose_state *p) const;
    };
    void start(xkb_compose_table *table);
    xkb_compose_table *fromText(const QByteArray &text, const char *locale) const;
    // The locale's own table, none of the desktop's files; null for a locale without one.
    xkb_compose_table *localeTable(const char *locale) const;

    std::unique_ptr<xkb_context, Free> context_;
    std::unique_ptr<xkb_compose_table, Free> table_;
    std::unique_ptr<xkb_compose_state, Free> state_;
};

} // namespace vx
