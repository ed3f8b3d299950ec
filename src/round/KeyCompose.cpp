// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/KeyCompose.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx {

namespace {

// The largest Compose file the game reads: far above any real one (the biggest locale table is
// under a megabyte), well below what would hold up the start or fill the memory.
constexpr off_t kMostComposeBytes = 16 << 20;

// The desktop's own Compose file where the toolkits look for one, first found first: XCOMPOSEFILE,
// $XDG_CONFIG_HOME/XCompose (~/.config/XCompose), ~/.XCompose. Empty when there is none.
std::string userComposeFile()
{
    const auto exists = [](const std::string &path) {
        struct stat st;
        return !path.empty() && ::stat(path.c_str(), &st) == 0;
    };
    const auto env = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    for (const std::string &path : {env("XCOMPOSEFILE"), config.empty() ? std::string() : config + "/XCompose",
                                    home.empty() ? std::string() : home + "/.XCompose"}) {
        if (exists(path))
            return path;
    }
    return {};
}

// The file's text, when it is a regular file of a sane size; else why not, in `problem`. Opened
// without blocking, so a FIFO or a device cannot hold the game up.
QByteArray readComposeFile(const std::string &path, const char *&problem)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = "cannot be read";
        return {};
    }
    QByteArray text;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (st.st_size > kMostComposeBytes) {
        problem = "too large";
    } else {
        text.resize(static_cast<qsizetype>(st.st_size));
        qsizetype got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, static_cast<size_t>(text.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        text.truncate(got);
    }
    ::close(fd);
    return text;
}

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
    const char *locale = composeLocale();
    xkb_compose_table *table = nullptr;
    // A file of the desktop's is read here rather than by libxkbcommon, which would open a FIFO and
    // wait on it, or read a file of any size, before the window shows.
    if (const std::string path = userComposeFile(); path.empty()) {
        table = xkb_compose_table_new_from_locale(context_.get(), locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    } else {
        const char *problem = nullptr;
        const QByteArray text = readComposeFile(path, problem);
        if (problem) {
            std::fprintf(stderr, "vx-clackon: %s: %s; composing with the locale's table alone\n", path.c_str(), problem);
            table = localeTable(locale);
        } else {
            table = fromText(text, locale);
        }
    }
    // A locale the tables do not know still gets the plain one.
    if (!table)
        table = localeTable("C");
    start(table);
}

xkb_compose_table *KeyCompose::fromText(const QByteArray &text, const char *locale) const
{
    return xkb_compose_table_new_from_buffer(context_.get(), text.constData(), static_cast<size_t>(text.size()), locale,
                                             XKB_COMPOSE_FORMAT_TEXT_V1, XKB_COMPOSE_COMPILE_NO_FLAGS);
}

xkb_compose_table *KeyCompose::localeTable(const char *locale) const
{
    xkb_compose_table *table = fromText(QByteArrayLiteral("include \"%L\"\n"), locale);
    if (!table)
        return nullptr;
    // An unknown locale leaves the include empty: every locale's table starts sequences with Compose.
    xkb_compose_state *probe = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
    const bool composes = probe && xkb_compose_state_feed(probe, XKB_KEY_Multi_key) == XKB_COMPOSE_FEED_ACCEPTED
        && xkb_compose_state_get_status(probe) == XKB_COMPOSE_COMPOSING;
    xkb_compose_state_unref(probe);
    if (composes)
        return table;
    xkb_compose_table_unref(table);
    return nullptr;
}

KeyCompose::KeyCompose(const QByteArray &composeFile, const char *locale)
    : context_(quietContext())
{
    if (!context_)
        return;
    start(fromText(composeFile, locale));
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

void KeyCompose::reset()
{
    if (state_)
        xkb_compose_state_reset(state_.get());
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
