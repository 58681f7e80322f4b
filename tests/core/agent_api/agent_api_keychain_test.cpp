// The token storage against a real Secret Service: gnome-keyring in a D-Bus
// session of its own, what each start left there read back by secret-tool.
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace agent_api_keychain_test {

TEST(AgentApiKeychain, TokenCasesOnGnomeKeyring) {
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing: scripts/install-deps.sh installs it";
    }
    QProcess session;
    session.start(testSourcePath("core/agent_api/agent_api_keychain_session.sh"), {helperPath("agent_api_keychain_helper")});
    // Each step starts a process; under a sanitiser on a busy machine a
    // whole run has taken 50 s.
    ASSERT_TRUE(session.waitForFinished(300'000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    QMap<QString, QStringList> steps;
    for (const QString& line : QString::fromUtf8(session.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        steps.insert(parts.first(), parts.mid(1));
    }
    const QString fileToken(64, QLatin1Char('c'));
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    ASSERT_EQ(steps.size(), 9) << session.readAllStandardError().toStdString();
    // The start-up probe finds the keyring, and the keychain it chose keeps,
    // reads back and removes entries after it; with the keyring gone, the
    // in-memory one stands in.
    EXPECT_EQ(steps[QStringLiteral("probe")], (QStringList{QStringLiteral("1"), QStringLiteral("written"), QStringLiteral("removed")}));
    // A keyring that answers after the probe's time: not persistent at first,
    // then, told to the application, the keychain is the keyring's.
    EXPECT_EQ(steps[QStringLiteral("late")], (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                                                          QStringLiteral("written"), QStringLiteral("removed")}));
    EXPECT_EQ(steps[QStringLiteral("probe_gone")], (QStringList{QStringLiteral("0"), QStringLiteral("written"), QStringLiteral("removed")}));
    // First start: a new token, stored.
    const QString first = steps[QStringLiteral("first")].value(0);
    EXPECT_TRUE(form.match(first).hasMatch());
    EXPECT_EQ(steps[QStringLiteral("first")], (QStringList{first, QStringLiteral("0"), first}));
    // It stays from start to start, and beats another token in the settings file.
    EXPECT_EQ(steps[QStringLiteral("again")], (QStringList{first, QStringLiteral("0"), first}));
    EXPECT_EQ(steps[QStringLiteral("conflict")], (QStringList{first, QStringLiteral("0"), first}));
    // An empty keychain takes the settings file's token.
    EXPECT_EQ(steps[QStringLiteral("migration")], (QStringList{fileToken, QStringLiteral("0"), fileToken}));
    // An unreachable keychain: a token for this run, and the stored one is
    // there again once the keychain answers.
    const QStringList unreadable = steps[QStringLiteral("unreadable")];
    ASSERT_EQ(unreadable.size(), 3);
    EXPECT_TRUE(form.match(unreadable[0]).hasMatch());
    EXPECT_NE(unreadable[0], fileToken);
    EXPECT_EQ(unreadable[1], QStringLiteral("1"));
    EXPECT_EQ(steps[QStringLiteral("after")], QStringList{fileToken});
}

}  // namespace agent_api_keychain_test
