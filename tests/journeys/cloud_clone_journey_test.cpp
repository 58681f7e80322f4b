// Two devices of one user on a WebDAV server (Apache on this machine), each
// its own app with its own home. The first sets sync up in the vault center
// and writes notes; the second takes the vault from the welcome screen's
// "Sync from Cloud": the account, the vault in the list, a folder, the
// password, and its library lists the notes with their text. Then both edit
// one note: other paragraphs merge ("Auto-merged"), one paragraph edited on
// both keeps the losing text in "conflicts", and a note with its own password
// edited on both is marked, compared and kept as the local version.
#include "support/apache_dav_server.h"
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <sys/stat.h>

namespace journeys::cloud_clone {

const QString kPassword = QStringLiteral("amber-field-91");
const QString kNotePassword = QStringLiteral("quiet-harbour-7");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString configured, synced, syncing, autoMerged, cloned, lockNote, resolved;  // lockNote: the header action's tip
    QString unlockVault;  // the title of the vault's password dialog
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Sync configured. Starting first sync…"), QStringLiteral("Synced"), QStringLiteral("Syncing..."),
         QStringLiteral("Auto-merged "), QStringLiteral("Sync \"Roam\" to local"), QStringLiteral("Lock Note"),
         QStringLiteral("Conflict resolved"), QStringLiteral("Unlock Vault")},
        {"chinese_dark", "zh", "dark", QStringLiteral("同步已配置，开始首次同步…"), QStringLiteral("已同步"), QStringLiteral("正在同步..."),
         QStringLiteral("已自动合并 "), QStringLiteral("同步「Roam」到本地"), QStringLiteral("锁定笔记"),
         QStringLiteral("冲突已解决"), QStringLiteral("解锁笔记库")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

Item titleRow(AppRun& app, const QString& title, int timeoutMs = 20000) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("tileTitle"), title)).has_value(); },
                  QStringLiteral("the row of ") + title, timeoutMs);
    return *hit;
}

// The paragraph of the open note whose text starts so.
Item paragraph(AppRun& app, const QString& start) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
            if (b.text.startsWith(start)) {
                hit = b;
                return true;
            }
        }
        return false;
    }, QStringLiteral("the paragraph ") + start);
    return *hit;
}

// The caret at the end of a paragraph, then the text.
void appendTo(AppRun& app, const QString& start, const QString& text) {
    // An editor that has just been built may not take the first click.
    for (int attempt = 0;; ++attempt) {
        app.click(paragraph(app, start));
        try {
            app.waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.focus && b.text.startsWith(start)) return true;
                }
                return false;
            }, QStringLiteral("the caret in ") + start, 4000);
            break;
        } catch (const JourneyFailure&) {
            if (attempt == 4) throw;
        }
    }
    app.key(QStringLiteral("End"));
    app.type(text);
    paragraph(app, start + text);
}

void writeNote(AppRun& app, const QString& title, const QStringList& paragraphs) {
    newNoteWithTheCaretInItsBody(app);
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) app.key(QStringLiteral("Return"));
        app.type(paragraphs[i]);
    }
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.click(paragraph(app, paragraphs.first()));
    titleRow(app, title);
}

// The version of a vault's sync record (inode, change time), which every
// round replaces at its end, before its status leaves "syncing".
std::pair<quint64, qint64> syncRecordOf(const QString& vault) {
    struct stat st {};
    if (::stat(QFile::encodeName(vault + QStringLiteral("/.sync/index.base.json")).constData(), &st) != 0) return {0, -1};
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Whether the vault's sync record holds every note file of the vault as it
// is on disk now: a round that scanned before an edit was saved records the
// version before it.
bool recordHoldsTheNotes(const QString& vault) {
    QFile record(vault + QStringLiteral("/.sync/index.base.json"));
    if (!record.open(QIODevice::ReadOnly)) return false;
    const QJsonObject files = QJsonDocument::fromJson(record.readAll()).object().value(QStringLiteral("files")).toObject();
    QDirIterator it(vault + QStringLiteral("/notes"), {QStringLiteral("*.json"), QStringLiteral("*.json.enc")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        const QJsonObject entry = files.value(QStringLiteral("notes/") + it.fileName()).toObject();
        if (entry.value(QStringLiteral("deleted")).toBool() || entry.value(QStringLiteral("hash")).toString() != hash) return false;
    }
    return true;
}

// "Sync Now" in the vault center's sync section of the device whose vault
// folder is `vault`, until it says synced, or until the round's message
// `snack` shows (since the passing mark `since`, when given: an edit's own
// round may bring it first), or ("conflict") until it offers the conflicts
// it left; and in each case until that round is over.
void syncNow(AppRun& app, const QString& vault, const Look& look, const QString& snack = {}, qint64 since = -1) {
    app.click(QStringLiteral("activityVaultCenter"));
    app.waitFor(QStringLiteral("maintenancePanel"));
    app.click(QStringLiteral("maintenanceNav_sync"));
    const Item button = syncNowButton(app, look.locale);
    const std::pair<quint64, qint64> before = syncRecordOf(vault);
    const qint64 mark = since >= 0 ? since : app.passingMark();
    app.click(button);
    if (snack == QLatin1String("conflict")) {
        // A round that left a conflict offers to view it.
        app.waitFor(QStringLiteral("maintenanceViewConflicts"), {}, 60000);
    } else if (!snack.isEmpty()) {
        waitForSnackSince(app, snack, mark);
    }
    // On a loaded machine a map can answer before the click is handled, the
    // status still "synced" from the round before; and a round that runs
    // when the click comes may have scanned before the edit was saved.
    // Either way the other device would sync before this one's edit is up.
    // It is up once the record holds every note as it is on disk, and over
    // once a map asked for after that no longer says syncing (the record is
    // read between maps, so it precedes the next).
    bool replaced = false;
    bool held = false;
    app.waitUntil([&](const ItemMap& m) {
        const std::optional<Item> status = m.shown(QStringLiteral("maintenanceSyncStatusText"));
        const bool over = replaced && held && status &&
                          (snack.isEmpty() ? status->text == look.synced : status->text != look.syncing);
        replaced = replaced || syncRecordOf(vault) != before;
        held = replaced && recordHoldsTheNotes(vault);
        return over;
    }, QStringLiteral("the end of a round that sent every note as saved"), 60000);
    app.click(QStringLiteral("maintenanceClose"));
    app.waitGone(QStringLiteral("maintenancePanel"));
}

// A row of the open frosted menu, by its label.
void chooseFromMenu(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
}

// Opens a note with its own password: the row, then the password unless
// this device still holds it (the one that set it does).
void openLockedNote(AppRun& app, const QString& title) {
    app.click(titleRow(app, title));
    try {
        app.waitFor(QStringLiteral("masterPasswordDialog"), {}, 5000);
    } catch (const JourneyFailure&) {
        return;
    }
    typeInto(app, QStringLiteral("passwordFieldInput"), kNotePassword);
    app.key(QStringLiteral("Return"));
    app.waitGone(QStringLiteral("masterPasswordDialog"), 30000);
}

// The conflict mark on a note's row, shown or gone.
std::optional<Item> conflictMarkOf(const ItemMap& m, const Item& row) {
    for (const Item& mark : m.all(QStringLiteral("conflictMark"))) {
        if (mark.visible && mark.rect.top() < row.rect.bottom() && mark.rect.bottom() > row.rect.top()) return mark;
    }
    return std::nullopt;
}


class CloudCloneJourney : public ::testing::TestWithParam<Look> {};

TEST_P(CloudCloneJourney, TheSecondDeviceClonesThenBothEdit) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();

    const Look& look = GetParam();
    Journey first;
    Journey second;
    writeSettings(first.folders(), look);
    writeSettings(second.folders(), look);
    const QString vaultA = first.folders().vault(QStringLiteral("Roam"));
    const QString vaultB = second.folders().vault(QStringLiteral("Roam"));
    first.run([&] {
        AppRun* a = &first.start();
        first.step("the first device makes the vault and its notes", [&] {
            createVault(*a, QStringLiteral("Roam"), kPassword);
            writeNote(*a, QStringLiteral("Plan"),
                      {QStringLiteral("Alpha one"), QStringLiteral("Beta two"), QStringLiteral("Gamma three")});
            writeNote(*a, QStringLiteral("Secret"), {QStringLiteral("Hidden words")});
        });
        first.step("the note Secret gets a password of its own", [&] {
            lockOpenNote(*a, first.desktop(), kNotePassword);
        });
        first.step("it sets sync up: Vault Center, Sync, the account, Test & Connect", [&] {
            a->click(QStringLiteral("activityVaultCenter"));
            a->waitFor(QStringLiteral("maintenancePanel"));
            a->click(QStringLiteral("maintenanceNav_sync"));
            typeInto(*a, QStringLiteral("maintenanceWebdavUrlInput"), server.baseUrl());
            typeInto(*a, QStringLiteral("maintenanceWebdavUserInput"), server.user);
            typeInto(*a, QStringLiteral("maintenanceWebdavPasswordInput"), server.password);
            const qint64 mark = a->passingMark();
            a->click(QStringLiteral("maintenanceTestConnect"));
            a->waitGone(QStringLiteral("maintenancePanel"), 40000);
            waitForSnackSince(*a, look.configured, mark);
        });
        first.step("its first round has run", [&] { syncNow(*a, vaultA, look); });

        second.run([&] {
            AppRun* b = &second.start();
            second.step("the second device: Sync from Cloud on the welcome screen", [&] {
                b->click(QStringLiteral("firstRunCloudButton"));
                b->waitFor(QStringLiteral("cloudSyncWizard"));
                typeInto(*b, QStringLiteral("wizardUrlInput"), server.baseUrl());
                typeInto(*b, QStringLiteral("wizardUserInput"), server.user);
                typeInto(*b, QStringLiteral("wizardPasswordInput"), server.password);
            });
            second.step("Test Connection lists the vault", [&] {
                b->click(QStringLiteral("wizardTest"));
                b->waitFor(QStringLiteral("wizardVault_0"), [](const Item& i) { return i.text == QLatin1String("Roam"); }, 40000);
                b->click(QStringLiteral("wizardVault_0"));
                b->click(b->waitFor(QStringLiteral("wizardNext"), [](const Item& i) { return i.enabled; }));
            });
            second.step("a folder, then Start Sync and the vault password", [&] {
                b->waitFor(QStringLiteral("wizardPath"), [&](const Item& i) { return i.text.endsWith(QStringLiteral("/Roam")); });
                b->click(QStringLiteral("wizardStartSync"));
                const auto vaultDialog = [&](const ItemMap& m) {
                    return shownWithText(m, QStringLiteral("dialogTitle"), look.unlockVault).has_value();
                };
                b->waitUntil(vaultDialog, QStringLiteral("the vault's password dialog"), 40000);
                typeInto(*b, QStringLiteral("passwordFieldInput"), kPassword);
                const qint64 mark = b->passingMark();
                b->key(QStringLiteral("Return"));
                // The note with a password of its own opens next, in a dialog
                // of the same name: only the vault's one must go.
                b->waitUntil([&](const ItemMap& m) { return !vaultDialog(m); },
                             QStringLiteral("the vault's password dialog gone"), 40000);
                waitForSnackSince(*b, look.cloned, mark);
            });
            second.step("its library lists the note with its text", [&] {
                // Both notes first: a row that arrives later moves the others.
                titleRow(*b, QStringLiteral("Secret"), 60000);
                // The newest note opens by itself: with its own password it asks first.
                try {
                    b->waitFor(QStringLiteral("masterPasswordDialog"), {}, 5000);
                    b->click(QStringLiteral("dismissButton"));
                    b->waitGone(QStringLiteral("masterPasswordDialog"));
                } catch (const JourneyFailure&) {
                }
                b->click(titleRow(*b, QStringLiteral("Plan"), 60000));
                paragraph(*b, QStringLiteral("Alpha one"));
                paragraph(*b, QStringLiteral("Gamma three"));
            });
            // The first device's edit goes up before the second types: the
            // second's goes up on its own 8 s after its keystroke, which
            // would otherwise beat a slow first device to the server.
            first.step("the first device edits the first paragraph and syncs", [&] {
                a->click(titleRow(*a, QStringLiteral("Plan")));
                appendTo(*a, QStringLiteral("Alpha one"), QStringLiteral(" from A"));
                syncNow(*a, vaultA, look);
            });
            qint64 typed = 0;
            second.step("the second device edits the last paragraph", [&] {
                typed = b->passingMark();
                appendTo(*b, QStringLiteral("Gamma three"), QStringLiteral(" from B"));
            });
            second.step("the second device syncs: Auto-merged, both edits kept", [&] {
                // The edit's own round merges if it comes before the click.
                syncNow(*b, vaultB, look, look.autoMerged, typed);
                paragraph(*b, QStringLiteral("Alpha one from A"));
                paragraph(*b, QStringLiteral("Gamma three from B"));
            });
            first.step("the first device takes the merged note", [&] {
                syncNow(*a, vaultA, look);
                paragraph(*a, QStringLiteral("Gamma three from B"));
                paragraph(*a, QStringLiteral("Alpha one from A"));
            });
            first.step("both edit the same paragraph: the first syncs", [&] {
                // Typed straight into the pane the last round reloaded.
                appendTo(*a, QStringLiteral("Beta two"), QStringLiteral(" A-side"));
                syncNow(*a, vaultA, look);
            });
            second.step("the second syncs: the losing text is kept as a conflict", [&] {
                appendTo(*b, QStringLiteral("Beta two"), QStringLiteral(" B-side"));
                syncNow(*b, vaultB, look, QStringLiteral("conflict"));
                const Item row = titleRow(*b, QStringLiteral("Plan"));
                std::optional<Item> mark;
                b->waitUntil([&](const ItemMap& m) { return (mark = conflictMarkOf(m, row)).has_value(); },
                             QStringLiteral("the conflict mark of Plan"));
                b->click(*mark);
                b->waitFor(QStringLiteral("conflictCompareDialog"));
                b->waitUntil([](const ItemMap& m) {
                    for (const Item& l : m.shownWithPrefix(QStringLiteral("compareDiffLine_"))) {
                        if (l.text.contains(QLatin1String("B-side")) || l.text.contains(QLatin1String("A-side"))) return true;
                    }
                    return false;
                }, QStringLiteral("the two versions of the paragraph in the comparison"));
                const qint64 resolved = b->passingMark();
                b->click(QStringLiteral("compareUseCloud"));
                b->click(b->waitFor(QStringLiteral("choice_confirm")));
                b->waitGone(QStringLiteral("conflictCompareDialog"));
                waitForSnackSince(*b, look.resolved, resolved);
                // The resolution goes up now, and the round the typing above
                // asked for goes with it: left to come on its own 8 s later,
                // on a slow machine it came after the other device's next
                // edit and brought that in under the keys of the next step.
                syncNow(*b, vaultB, look);
            });
            // The first device's edit goes up first: the one here goes up
            // on its own 8 s after its last keystroke.
            first.step("the note with its own password, edited on the first device, which syncs", [&] {
                openLockedNote(*a, QStringLiteral("Secret"));
                appendTo(*a, QStringLiteral("Hidden words"), QStringLiteral(" from there"));
                syncNow(*a, vaultA, look);
            });
            second.step("and edited here, which goes up on its own: its row is marked", [&] {
                openLockedNote(*b, QStringLiteral("Secret"));
                appendTo(*b, QStringLiteral("Hidden words"), QStringLiteral(" kept here"));
                // No Sync pressed: the edit's own round, 8 s after the
                // keystroke, meets the other's and marks the row. The edit
                // moves the row up the list meanwhile.
                std::optional<Item> mark;
                b->waitUntil([&](const ItemMap& m) {
                    const std::optional<Item> row = shownWithText(m, QStringLiteral("tileTitle"), QStringLiteral("Secret"));
                    return row && (mark = conflictMarkOf(m, *row)).has_value();
                }, QStringLiteral("the conflict mark of Secret"), 60000);
                b->click(*mark);
                b->waitFor(QStringLiteral("conflictCompareDialog"));
                b->waitFor(QStringLiteral("compareKeepLocal"), [](const Item& i) { return i.enabled; });
            });
            second.step("Keep Local Version: the mark goes", [&] {
                const qint64 mark = b->passingMark();
                b->click(QStringLiteral("compareKeepLocal"));
                b->waitGone(QStringLiteral("conflictCompareDialog"));
                waitForSnackSince(*b, look.resolved, mark);
                const Item row = titleRow(*b, QStringLiteral("Secret"));
                b->waitUntil([&](const ItemMap& m) { return !conflictMarkOf(m, row).has_value(); },
                             QStringLiteral("the conflict mark of Secret gone"));
            });
            second.step("quit", [&] { EXPECT_EQ(quit(*b), 0); });
        });
        first.step("quit", [&] { EXPECT_EQ(quit(*a), 0); });
    });
    const QString cloned = second.folders().vault(QStringLiteral("Roam"));
    EXPECT_TRUE(QFileInfo::exists(cloned + QStringLiteral("/mk.json")));
    QFile active(cloned + QStringLiteral("/.sync/active_vault_id"));
    ASSERT_TRUE(active.open(QIODevice::ReadOnly));
    EXPECT_EQ(active.readAll().size(), 64);
    const VaultDump dump = readVault(cloned, kPassword);
    ASSERT_EQ(dump.notes().size(), 2);
    // The merged note kept both devices' paragraphs, on both devices.
    for (const QString& folder : {cloned, first.folders().vault(QStringLiteral("Roam"))}) {
        const VaultDump d = readVault(folder, kPassword);
        for (const Json& note : d.notes()) {
            if (note.value("title", std::string()) != "Plan") continue;
            const QString lines = VaultDump::blockLines(note).join(QLatin1Char('\n'));
            EXPECT_TRUE(lines.contains(QStringLiteral("Alpha one from A"))) << lines.toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("Gamma three from B"))) << lines.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, CloudCloneJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::cloud_clone
