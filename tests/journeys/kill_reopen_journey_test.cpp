// The application killed while a note is open, then started again with the
// note's tab brought back. A note that was only looked at (opened, its body
// clicked, the caret moved) keeps its change time and its place in the
// library; words drafted just before the kill are there after it.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace journeys::kill_reopen {

const QString kPassword = QStringLiteral("killed-twice-41");
const QString kNote = QStringLiteral("Note 16");
const QString kFirstTask = QStringLiteral("follow up on item 0 with the team");
const QString kTyped = QStringLiteral(" typed before the kill");

QString makeVault(Journey& j) {
    const QString folder = j.folders().vault(QStringLiteral("Kept"));
    // The vault's storage log names every note the store writes; the helper
    // keeps the setting as it fills in the rest.
    writeAppSettings(j.folders(), Json{{"storageLogEnabled", true}});
    fillVaultWith(QStringLiteral("sample_vault_helper"), j.folders().support, kPassword, {folder, QStringLiteral("20")});
    return folder;
}

// Each note's change time, by title.
QMap<QString, qint64> changeTimes(const VaultDump& vault) {
    QMap<QString, qint64> out;
    for (const Json& n : vault.notes()) out.insert(json::str(n, "title"), n.value("updated", qint64(0)));
    return out;
}

std::optional<Item> taskBlock(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(text)) return b;
    }
    return std::nullopt;
}

// The titles the library lists, top to bottom.
QStringList listedTitles(const ItemMap& m) {
    QList<Item> rows = m.shownWithPrefix(QStringLiteral("tileTitle"));
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Item& i) { return i.name != QLatin1String("tileTitle"); }),
               rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList titles;
    for (const Item& r : rows) titles << r.text;
    return titles;
}

// The note opened from the library, the caret at the end of its first task.
Item openTheNote(AppRun& app) {
    app.click(waitForTitleRow(app, kNote));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == kNote; });
    std::optional<Item> task;
    app.waitUntil([&](const ItemMap& m) { return (task = taskBlock(m, kFirstTask)).has_value(); },
                  QStringLiteral("the note's first task"));
    app.clickAt(*task, QPoint(task->rect.width() - 4, task->rect.height() / 2));
    app.key(QStringLiteral("End"));
    return *task;
}

// The vault's storage log, for what the note store did with each note.
QString storageLog(const QString& folder) {
    QFile f(folder + QStringLiteral("/logs/storage.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How the store ended each write of the note ("written", "hash-skip", "error").
QStringList writesOf(const QString& log, const QString& noteId) {
    static const QRegularExpression line(QStringLiteral("action=flushPJ noteId=(\\S+) result=(\\S+)"));
    QStringList out;
    for (const QString& l : log.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch() && noteId.startsWith(m.captured(1)) && m.captured(2) != QLatin1String("no-pending")) {
            out << m.captured(2);
        }
    }
    return out;
}

void killNow(AppRun& app) {
    ::kill(pid_t(app.pid()), SIGKILL);
    EXPECT_EQ(app.waitForExit(30000), -1);
}

// The kept tab shows the note again after the unlock.
void reopenTheKeptTab(AppRun& app, const QString& taskText) {
    unlockAtLaunch(app, kPassword);
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == kNote; }, 60000);
    app.waitUntil([&](const ItemMap& m) { return taskBlock(m, taskText).has_value(); }, QStringLiteral("the note's task"));
}

// Nothing is typed. A letter typed and taken back reaches the note store
// whenever the editor's draft tick falls between the two keys (on a loaded
// machine it mostly does), and the store then writes the note again with a
// new change time though the erasure took it back to what is stored: it
// compares a save with what it wrote itself, not with what it read.
TEST(KillReopenJourney, ANoteOnlyLookedAtKeepsItsChangeTimeAndPlaceOverAKill) {
    Journey j;
    const QString folder = makeVault(j);
    const VaultDump made = readVault(folder, kPassword);
    const QMap<QString, qint64> before = changeTimes(made);
    ASSERT_TRUE(before.contains(kNote));
    QString noteId;
    for (const Json& n : made.notes()) {
        if (json::str(n, "title") == kNote) noteId = json::str(n, "id");
    }
    QStringList listedBefore;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the note opened, its body clicked and the caret moved about", [&] {
            unlockAtLaunch(*app, kPassword);
            listedBefore = listedTitles(app->settledMap());
            check(listedBefore.contains(kNote), QStringLiteral("the library lists: ") + listedBefore.join(u','));
            openTheNote(*app);
            for (const char* keys : {"Home", "Right", "Right", "shift+End", "End", "Left"}) {
                app->key(QString::fromLatin1(keys));
            }
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> t = taskBlock(m, kFirstTask);
                    return t && t->focus && t->text == kFirstTask;
                },
                QStringLiteral("the caret back in the first task, the task as it was"));
            // Time for the editor's drafts and a save of the note, were there one.
            QThread::msleep(3000);
        });
        j.step("the application is killed", [&] { killNow(*app); });
        app = &j.start();
        j.step("the start brings the note back, unchanged in the library", [&] {
            reopenTheKeptTab(*app, kFirstTask);
            QThread::msleep(3000);
            const QStringList listed = listedTitles(app->settledMap());
            check(listed.indexOf(kNote) == listedBefore.indexOf(kNote),
                  QStringLiteral("the library lists: ") + listed.join(u',') + QStringLiteral(" (before: ") +
                      listedBefore.join(u',') + u')');
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the note was never written and no note's change time moved", [&] {
            const QString log = storageLog(folder);
            check(log.contains(QStringLiteral("action=readPJ noteId=") + noteId.left(8)),
                  QStringLiteral("the storage log holds no read of the note:\n") + log.right(1500));
            const QStringList writes = writesOf(log, noteId);
            check(!writes.contains(QStringLiteral("written")),
                  QStringLiteral("the store wrote the note: ") + writes.join(u','));
            const QMap<QString, qint64> after = changeTimes(readVault(folder, kPassword));
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                check(after.value(it.key()) == it.value(), it.key() + QStringLiteral(" changed at ") +
                                                               QString::number(after.value(it.key())) +
                                                               QStringLiteral(", was ") + QString::number(it.value()));
            }
        });
    });
}

TEST(KillReopenJourney, WordsTypedJustBeforeAKillAreThereAfterTheRestart) {
    Journey j;
    const QString folder = makeVault(j);
    const qint64 before = changeTimes(readVault(folder, kPassword)).value(kNote);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("words typed into the note's first task", [&] {
            unlockAtLaunch(*app, kPassword);
            openTheNote(*app);
            app->type(kTyped);
            app->waitUntil([](const ItemMap& m) { return taskBlock(m, kFirstTask + kTyped).has_value(); },
                           QStringLiteral("the words in the task"));
        });
        j.step("the application is killed once the words are drafted", [&] {
            // The draft copy comes a few tenths of a second after the last
            // key, the note's own save later: the kill falls between them
            // on most runs.
            const QDir drafts(j.folders().support + QStringLiteral("/drafts"));
            Deadline waited(15000);
            while (drafts.entryList(QDir::Files).isEmpty() && !waited.passed()) QThread::msleep(20);
            check(!drafts.entryList(QDir::Files).isEmpty(), QStringLiteral("no draft copy of the words"));
            killNow(*app);
        });
        app = &j.start();
        j.step("the start brings the note back with the words", [&] {
            reopenTheKeptTab(*app, kFirstTask + kTyped);
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the words are saved in the note", [&] {
            const VaultDump vault = readVault(folder, kPassword);
            for (const Json& n : vault.notes()) {
                if (json::str(n, "title") != kNote) continue;
                const QStringList lines = VaultDump::blockLines(n);
                check(lines.contains(QStringLiteral("todo_item: ") + kFirstTask + kTyped),
                      QStringLiteral("the note holds: ") + lines.join(QStringLiteral(" / ")).left(400));
                check(n.value("updated", qint64(0)) > before, QStringLiteral("the note's change time did not move"));
                return;
            }
            check(false, QStringLiteral("no note ") + kNote);
        });
    });
}

}  // namespace journeys::kill_reopen
