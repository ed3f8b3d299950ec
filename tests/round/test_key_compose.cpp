// SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "round/KeyCompose.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// Sets an environment variable (null: unsets it) for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value)
        : name_(name)
    {
        if (const char *old = std::getenv(name))
            saved_ = QByteArray(old);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (saved_.isNull())
            unsetenv(name_);
        else
            setenv(name_, saved_.constData(), 1);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray saved_;
};

// The desktop's own Compose file is read only when it is a regular file of a sane size: a FIFO
// would hold the start up for ever, a huge file fill the memory. Passed over, it leaves the
// locale's table, and one line on stderr.
TEST(KeyCompose, TheDesktopsOwnFileIsReadOnlyWhenItIsARegularFileOfASaneSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray good = root + "/good", fifo = root + "/fifo", huge = root + "/huge";
    {
        QFile f(QString::fromUtf8(good));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("include \"%L\"\n<Multi_key> <q> <q> : \"@\" at\n");
    }
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    {
        QFile f(QString::fromUtf8(huge));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Multi_key> <q> <q> : \"@\" at\n");
        ASSERT_TRUE(f.resize(64 << 20)); // sparse: no time or disk to make
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/.config")));
    const QByteArray home = root + "/home";

    struct Case {
        const char *name;
        const char *composeFile;   // XCOMPOSEFILE, or null
        const char *homeLink;      // made as HOME/.XCompose (a symlink to it), or null
        const char *configLink;    // made as HOME/.config/XCompose, or null
        bool ownRule;              // the file's <Multi_key> <q> <q> works
        const char *stderrHas;     // null: nothing on stderr
    };
    const std::vector<Case> cases = {
        {"XCOMPOSEFILE a regular file", good.constData(), nullptr, nullptr, true, nullptr},
        {"~/.XCompose a regular file", nullptr, good.constData(), nullptr, true, nullptr},
        {"~/.config/XCompose before ~/.XCompose", nullptr, fifo.constData(), good.constData(), true, nullptr},
        {"XCOMPOSEFILE a FIFO", fifo.constData(), nullptr, nullptr, false, "fifo: not a regular file"},
        {"~/.XCompose a FIFO", nullptr, fifo.constData(), nullptr, false, "/.XCompose: not a regular file"},
        {"XCOMPOSEFILE a device", "/dev/zero", nullptr, nullptr, false, "/dev/zero: not a regular file"},
        {"XCOMPOSEFILE a directory", root.constData(), nullptr, nullptr, false, ": not a regular file"},
        {"XCOMPOSEFILE 64 MB", huge.constData(), nullptr, nullptr, false, "huge: too large"},
        {"XCOMPOSEFILE missing, then ~/.XCompose", "/nonexistent/XCompose", good.constData(), nullptr, true, nullptr},
    };
    const Key qKey{XKB_KEY_q, QStringLiteral("q")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromUtf8(home + "/.XCompose"));
        QFile::remove(QString::fromUtf8(home + "/.config/XCompose"));
        if (c.homeLink) {
            ASSERT_EQ(symlink(c.homeLink, (home + "/.XCompose").constData()), 0);
        }
        if (c.configLink) {
            ASSERT_EQ(symlink(c.configLink, (home + "/.config/XCompose").constData()), 0);
        }
        const ScopedEnv locale("LC_ALL", "C.UTF-8"), file("XCOMPOSEFILE", c.composeFile), homeVar("HOME", home.constData()),
            config("XDG_CONFIG_HOME", nullptr);
        testing::internal::CaptureStderr();
        KeyCompose k;
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(k.composes());
        // The locale's table is there either way.
        EXPECT_EQ(typed(k, {deadCircumflex, space}), QStringLiteral("|^"));
        // Without the file's rule, Compose then q is no sequence: each q types itself.
        EXPECT_EQ(typed(k, {compose, qKey, qKey}), c.ownRule ? QStringLiteral("||@") : QStringLiteral("|q|q"));
        if (c.stderrHas) {
            EXPECT_NE(said.find(c.stderrHas), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
} // namespace vx::test
