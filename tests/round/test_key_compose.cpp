// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/KeyCompose.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vx::test {
namespace {

struct Key {
    std::uint32_t keysym;
    QString text;
};

const Key deadCircumflex{XKB_KEY_dead_circumflex, {}};
const Key deadAcute{XKB_KEY_dead_acute, {}};
const Key compose{XKB_KEY_Multi_key, {}};
const Key space{XKB_KEY_space, QStringLiteral(" ")};
const Key shift{XKB_KEY_Shift_L, {}};
const Key altGr{XKB_KEY_ISO_Level3_Shift, {}};
const Key parenLeft{XKB_KEY_parenleft, QStringLiteral("(")};
const Key bigA{XKB_KEY_A, QStringLiteral("A")};
const Key bigT{XKB_KEY_T, QStringLiteral("T")};
const Key q{XKB_KEY_q, QStringLiteral("q")};
const Key escape{XKB_KEY_Escape, QStringLiteral("\x1b")};
const Key unknown{0, QStringLiteral("x")};

// Feeds the keys in turn; what each one types, joined with "|".
QString typed(KeyCompose &c, const std::vector<Key> &keys)
{
    QStringList out;
    for (const Key &k : keys)
        out << c.feed(k.keysym, k.text);
    return out.join(QLatin1Char('|'));
}

TEST(KeyCompose, SequencesTypeOneCharacterWithTheirLastKey)
{
    const QByteArray table = "<dead_circumflex> <space> : \"^\" asciicircum\n"
                             "<dead_circumflex> <dead_circumflex> : \"^\" asciicircum\n"
                             "<Multi_key> <parenleft> <parenleft> : \"[\" bracketleft\n"
                             "<Multi_key> <A> <T> : \"@\" at\n"
                             "<dead_acute> <q> : at\n"; // a keysym without its string
    struct Case {
        const char *name;
        std::vector<Key> keys;
        const char *typed;
    };
    const std::vector<Case> cases = {
        {"plain keys", {q, space, bigA}, "q| |A"},
        {"dead key, then space", {deadCircumflex, space}, "|^"},
        {"dead key twice", {deadCircumflex, deadCircumflex}, "|^"},
        {"Compose, two keys", {compose, parenLeft, parenLeft}, "||["},
        {"Shift and AltGr inside a sequence", {compose, shift, bigA, shift, altGr, bigT}, "|||||@"},
        {"a sequence that names only its keysym", {deadAcute, q}, "|@"},
        {"one sequence after another, then a plain key", {deadCircumflex, space, compose, bigA, bigT, q}, "|^|||@|q"},
        {"a key that is no sequence types itself", {deadCircumflex, q, q}, "|q|q"},
        {"broken off inside Compose", {compose, parenLeft, q, space}, "||q| "},
        {"Esc breaks a sequence off", {compose, escape, parenLeft}, "|\x1b|("},
        {"no native key: its text, the sequence stays open", {deadCircumflex, unknown, space}, "|x|^"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyCompose k(table, "C.UTF-8");
        ASSERT_TRUE(k.composes());
        EXPECT_EQ(typed(k, c.keys), QString::fromUtf8(c.typed));
    }
}

// The desktop's own tables, chosen by the locale, whatever the locale is called.
TEST(KeyCompose, TheLocaleTableJoinsTheSequencesOfTheKeyboardRows)
{
    const char *saved = std::getenv("LC_ALL");
    const QByteArray restore = saved ? QByteArray(saved) : QByteArray();
    for (const char *locale : {"C.UTF-8", "C", "ja_JP.UTF-8", "no_such_locale"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        KeyCompose k;
        ASSERT_TRUE(k.composes());
        EXPECT_EQ(typed(k, {deadCircumflex, space}), QStringLiteral("|^"));
        EXPECT_EQ(typed(k, {compose, parenLeft, parenLeft}), QStringLiteral("||["));
        EXPECT_EQ(typed(k, {compose, shift, bigA, bigT}), QStringLiteral("|||@"));
    }
    if (saved)
        setenv("LC_ALL", restore.constData(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
} // namespace vx::test
