// Two homes open one vault folder, as another user of the machine or a
// second machine on a network share would: the first home has it open and
// syncs it; the second one is told so before the password and opens it
// read-only, its notes shown and nothing written. A mark its owner left
// behind (the first home killed) is taken over without a question, one of
// another machine that has not been seen for long too; a fresh one of
// another machine is asked about. The mark never reaches the remote.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#include <csignal>

namespace journeys::second_home {

using namespace two_homes;

const char* kMark = ".tessik_open.json";

// A second home whose last vault is the first home's folder.
void pointAt(const UserFolders& folders, const Language& lang, const QString& vault) {
    QDir().mkpath(folders.support);
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    const Json all{{"app", Json{{"locale", lang.locale}}},
                   {"vault_registry", Json{{"recents", Json::array({json::toStd(vault)})}, {"lastUsed", json::toStd(vault)}}}};
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(json::dump(all)) > 0,
          QStringLiteral("the second home's settings"));
}

// A mark of another machine, as a share that passes no locks leaves it.
void markOfAnotherMachine(const QString& vault, qint64 seenMs) {
    QFile f(QDir(vault).filePath(QLatin1String(kMark)));
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("the mark file"));
    f.write(json::dump(Json{{"user", "bea"}, {"host", "far-away-host"}, {"pid", 4242}, {"opened_ms", seenMs}, {"seen_ms", seenMs}}));
}

// The question about another app holding the vault, its answer chosen.
void answerOpenElsewhere(AppRun& app, Journey& j, const Language& lang, const QString& holder, const QString& choice,
                         const QString& shot) {
    app.waitFor(QStringLiteral("confirmDialog"), {}, 40000);
    app.waitFor(QStringLiteral("confirmText"), [&](const Item& i) { return i.text.contains(holder); });
    app.waitFor(QStringLiteral("dialogTitle"),
                [&](const Item& i) { return i.text == lang.t("This vault is open elsewhere", "此库已在别处打开"); });
    // The picture once the dialog has faded in.
    if (!qEnvironmentVariable("TESSIK_SAVE_GRABS").isEmpty()) QThread::msleep(600);
    keepShot(j, shot);
    app.click(app.waitFor(QStringLiteral("choice_") + choice));
    app.waitGone(QStringLiteral("confirmDialog"));
}

class SecondHomeJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SecondHomeJourney, AVaultOpenInAnotherHomeOpensReadOnlyAndAStaleMarkIsTakenOver) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString name = QString::fromStdString(paramName(p));
    const QString vault = h.vaultA();
    pointAt(h.b.folders(), h.lang, vault);
    h.a.run([&] {
        h.appA = &h.a.start();
        AppRun& a = *h.appA;
        h.a.step("the first home makes the vault, writes and syncs it", [&] {
            createVault(a, h.vaultName, h.password);
            h.writeNote(a, QStringLiteral("Shared"), {QStringLiteral("SHARED-1 line")});
            // Its rounds run with the mark in the vault folder.
            h.setUpSyncOnA();
            h.syncNow(a);
        });
        const QMap<QString, QByteArray> before = fileHashes(vault);
        h.b.run([&] {
            h.appB = &h.b.start();
            AppRun& b = *h.appB;
            h.b.step("the second home is told before the password and opens it read-only", [&] {
                answerOpenElsewhere(b, h.b, h.lang, QSysInfo::machineHostName(), QStringLiteral("readOnly"),
                                    QStringLiteral("open_elsewhere_") + name);
                const qint64 mark = b.passingMark();
                unlockAtLaunch(b, h.password);
                waitForSnack(b, h.lang.t("Opened read-only", "已以只读方式打开"), mark);
            });
            h.b.step("its notes show and take no typing", [&] {
                h.openNote(b, QStringLiteral("Shared"));
                b.waitFor(QStringLiteral("paneReadOnly"));
                const Item line = paragraph(b, QStringLiteral("SHARED-1 line"), 30000);
                keepShot(h.b, QStringLiteral("read_only_note_") + name);
                b.click(line);
                b.key(QStringLiteral("End"));
                b.type(QStringLiteral(" WONT-9"));
                b.waitUntil([](const ItemMap& m) { return showsParagraph(m, QStringLiteral("SHARED-1 line")); },
                            QStringLiteral("the line unchanged"));
            });
            h.b.step("the second home quits", [&] { check(quit(b) == 0, QStringLiteral("B's exit code")); });
        });
        h.a.step("nothing of the vault changed meanwhile", [&] {
            const QStringList changed = changedFiles(before, fileHashes(vault));
            check(changed.isEmpty(), QStringLiteral("the read-only home changed: ") + changed.join(QStringLiteral(", ")));
        });
        h.a.step("the first home dies, leaving its mark", [&] {
            check(QFileInfo::exists(QDir(vault).filePath(QLatin1String(kMark))), QStringLiteral("the open vault's mark"));
            ::kill(pid_t(a.pid()), SIGKILL);
            a.waitForExit();
            check(QFileInfo(QDir(vault).filePath(QLatin1String(kMark))).size() > 0, QStringLiteral("the mark left behind"));
        });
        h.b.run([&] {
            h.appB = &h.b.start();
            AppRun& b = *h.appB;
            h.b.step("the second home takes the dead one's mark without a question and writes", [&] {
                unlockAtLaunch(b, h.password);
                h.openNote(b, QStringLiteral("Shared"));
                h.appendTo(b, QStringLiteral("SHARED-1 line"), QStringLiteral(" TAKEN-7 over"));
                check(!b.map().shown(QStringLiteral("paneReadOnly")).has_value(), QStringLiteral("opened read-only"));
                check(quit(b) == 0, QStringLiteral("B's exit code"));
            });
        });
        h.appA = &h.a.start();
        h.a.step("a mark of another machine not seen for long is taken over", [&] {
            markOfAnotherMachine(vault, QDateTime::currentMSecsSinceEpoch() - 2 * 3600 * 1000);
            unlockAtLaunch(*h.appA, h.password);
            h.openNote(*h.appA, QStringLiteral("Shared"));
            paragraph(*h.appA, QStringLiteral("SHARED-1 line TAKEN-7 over"), 30000);
            check(quit(*h.appA) == 0, QStringLiteral("A's exit code"));
        });
        h.a.step("a fresh mark of another machine is asked about; Cancel keeps it closed", [&] {
            markOfAnotherMachine(vault, QDateTime::currentMSecsSinceEpoch());
            h.appA = &h.a.start();
            answerOpenElsewhere(*h.appA, h.a, h.lang, QStringLiteral("far-away-host"), QStringLiteral("cancel"),
                                QStringLiteral("open_elsewhere_host_") + name);
            h.appA->waitFor(QStringLiteral("vaultGate"), {}, 30000);
            check(quit(*h.appA) == 0, QStringLiteral("A's exit code"));
        });
    });
    // The mark is the vault folder's own, never the remote's.
    QStringList synced;
    QDirIterator it(h.remoteFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(kMark))) synced << f;
    }
    EXPECT_TRUE(synced.isEmpty()) << synced.join(QLatin1Char(' ')).toStdString();
    h.checkTypedWordsKept(vault, vault);
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SecondHomeJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::second_home
