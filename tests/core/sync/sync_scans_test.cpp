#include "core/sync/sync_scans.h"
#include "sync_test_fixture.h"

#include <QtCore/QThread>

#include <dirent.h>
#include <functional>
#include <vector>

using sync_test::SyncFixture;

TEST(SyncFilter, TheTwelveRules) {
    const struct {
        const char* path;
        bool skipped;
        bool reminders = false;
        bool encryptedIndex = false;
    } cases[] = {
        {"notes/a.json.enc", false},
        {"tessiknotesBackups/notes/a.json.enc.deleted_1", true},  // 1
        {"notes/tessiknotesBackups", false},                      // only folders count for 1
        {"notes/.hidden", true},                                  // 2
        {".hiddenfolder/file.json", false},                       // only the file's own name
        {"notes/a.tmp", true},                                    // 3
        {"notes/a.part", true},
        {"notes/a.enc.bak.3", true},                              // 4
        {"notes/a.__tmp__x", true},
        {"notes/a.json.enc.before_conflict_resolve", true},       // 5
        {"notes/history/x.json", true},                           // 6
        {"notes/logs", true},
        {"draft/a", true},
        {"conflicts/notes_a.json.1.enc", true},
        {"chat/s.enc", true},
        {"notes/historybook.json", false},
        {"notes/a.md.enc", false},                                // 7
        {"notes/a.md.enc", true, false, true},
        {"mk.json", true},                                        // 8
        {"sub/index.json", true},
        {"sub/index.json.enc", true},
        {".keyguard/mk.sealed", true},                            // 9 (and 2 does not need it)
        {"x/.keyguard/y.json", true},
        {"vault_meta.enc", true},                                 // 10
        {"pin_order.json", true},
        {"tag_usage.json", true},
        {"tag_domains.json", true},
        {"derived_index.enc.json", true},
        {"last_opened_note.txt", true},
        {"tag_graph_v2.json", false},
        {"tag_styles_v2.json", false},
        {"reminders/r.json", true},                               // 11
        {"reminders/r.json", false, true},
        {"reminders/corrupted/r.json", true, true},
        {"reminders/sub/corrupted/r.json", false, true},
        {"notes/reminders/corrupted", true, true},
        {"notes/reminders/corrupted.json", false, true},
        {"resource_registry_v1.json", true},                      // 12
        {"resources/r.bin", false},
        // An attachment keeps whatever name it was given.
        {"notes/attachments/n1/readme.md.enc", false, false, true},
        {"notes/attachments/n1/index.json.enc", false},
        {"notes/attachments/n1/vault_meta.enc", false},
        {"notes/attachments/n1/mk.json", false},
        {"notes/attachments/n1/pin_order.json", false},
        {"notes/attachments/n1/x.png.enc.123-456.7.tmp", true},
        {"notes/attachments/n1/.hidden", true},
        {"notes/attachments/history/x.enc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const SyncFilter filter{c.reminders, c.encryptedIndex};
        EXPECT_EQ(filter.skipRelative(QString::fromLatin1(c.path)), c.skipped);
    }
}

TEST_F(SyncFixture, TheScanJudgesEachFolderOnceAsTheFilterJudgesEachPath) {
    // The scan works the folder rules out once per folder; what it keeps must
    // be exactly what the filter keeps path by path, under every setting.
    const char* const paths[] = {
        "notes/a.json.enc", "notes/a.md.enc", "notes/.hidden", "notes/a.tmp", "notes/a.enc.bak.3",
        "notes/a.json.enc.before_conflict_resolve", "notes/history/x.json", "notes/logs", "notes/tessiknotesBackups",
        "notes/historybook.json", "draft/a", "sub/index.json", "sub/mk.json", "x/.keyguard/y.json",
        ".hiddenfolder/file.json", "mk.json", "index.json", "vault.meta.json", "pin_order.json", "tag_graph_v2.json",
        "tessiknotesBackups/notes/a.json.enc.deleted_1", "reminders/r.json", "notes/reminders/corrupted",
        "reminders/corrupted/r.json", "reminders/sub/corrupted/r.json", "reminders/sub/r.json",
        "resources/r.bin", "notes/attachments/readme.md.enc", "notes/attachments/n1/readme.md.enc",
        "notes/attachments/n1/index.json.enc", "notes/attachments/n1/mk.json", "notes/attachments/n1/.hidden",
        "notes/attachments/n1/temp", "notes/attachments/history/x.enc", "notes/attachments/n1/\u00e9t\u00e9.png.enc",
        "notes/\u7b14\u8bb0.json.enc",
    };
    for (const char* p : paths) write(QString::fromUtf8(p), "x");
    for (const bool reminders : {false, true}) {
        for (const bool encryptedIndex : {false, true}) {
            SCOPED_TRACE(testing::Message() << "reminders " << reminders << ", sealed index " << encryptedIndex);
            const SyncFilter filter{reminders, encryptedIndex};
            QStringList expected;
            for (const char* p : paths) {
                const QString rel = QString::fromUtf8(p);
                if (!filter.skipRelative(rel) && !sync_paths::isReserved(rel)) expected << rel;
            }
            QStringList scanned = SyncScans::scanFolderBlocking(vault, filter, std::nullopt).keys();
            expected.sort();
            scanned.sort();
            EXPECT_EQ(scanned, expected);
        }
    }
}

TEST_F(SyncFixture, ALargeFolderScanGivesEachFileItsOwnStatInTheOrderRead) {
    // Enough files for the stats to be shared out, with folders and skipped
    // names among them: each kept file must get its own size and hash, once,
    // where the folder lists it.
    constexpr int kFiles = 700;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("notes/n%1.json.enc").arg(i);
        write(name, QByteArray(1 + i, char('a' + i % 26)));
        if (i % 97 == 0) write(QStringLiteral("notes/d%1/inner.json.enc").arg(i), QByteArray::number(i));
        if (i % 50 == 0) write(QStringLiteral("notes/n%1.tmp").arg(i), "skipped");
    }
    QStringList readOrder;
    {
        DIR* dir = ::opendir(QFile::encodeName(path(QStringLiteral("notes"))).constData());
        ASSERT_NE(dir, nullptr);
        while (struct dirent* e = ::readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name.startsWith(QLatin1Char('n')) && name.endsWith(QLatin1String(".json.enc"))) {
                readOrder << QStringLiteral("notes/") + name;
            }
        }
        ::closedir(dir);
    }
    const SyncFilter filter{false, true};
    const IdxMap scanned = SyncScans::scanFolderBlocking(vault, filter, std::nullopt);
    QStringList direct;
    int inner = 0;
    for (const auto& [rel, idx] : scanned) {
        if (rel.contains(QLatin1String("/d"))) {
            ++inner;
            EXPECT_EQ(idx.hash, sync_test::sha256Hex(QByteArray::number(rel.section('/', 1, 1).mid(1).toInt())));
            continue;
        }
        direct << rel;
        const int i = rel.mid(7).section('.', 0, 0).toInt();
        EXPECT_EQ(idx.size, 1 + i) << qPrintable(rel);
        EXPECT_EQ(idx.hash, sync_test::sha256Hex(QByteArray(1 + i, char('a' + i % 26)))) << qPrintable(rel);
    }
    EXPECT_EQ(inner, (kFiles + 96) / 97);
    EXPECT_EQ(direct, readOrder);
}

TEST_F(SyncFixture, TheFilterLooksOnlyInsideTheVault) {
    // A vault kept in folders named "history" and "temp" still syncs its notes.
    const QString inside = QDir(tmp.path()).filePath(QStringLiteral("history/temp/vault"));
    QDir().mkpath(inside + QStringLiteral("/notes"));
    QFile f(inside + QStringLiteral("/notes/a.json.enc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ctx->vaultDir = inside;
    SyncScans scans(ctx);
    EXPECT_FALSE(scans.skipPath(inside + QStringLiteral("/notes/a.json.enc")));
    EXPECT_TRUE(scans.skipPath(inside + QStringLiteral("/notes/history/a.json")));
    const IdxMap local = runSync(scans.scanLocalAsIndex());
    EXPECT_EQ(local.keys(), QStringList{QStringLiteral("notes/a.json.enc")});
}

TEST_F(SyncFixture, TheLocalScanHashesOnlyWhatMovedAndLeavesOutWhatNeverSyncs) {
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    write(QStringLiteral("notes/attachments/a/img.png.enc"), "image");
    write(QStringLiteral("tag_graph_v2.json"), "{}");
    write(QStringLiteral("index.json.enc"), "sealed");
    write(QStringLiteral("mk.json"), "{}");
    write(QStringLiteral(".sync/index.base.json"), "{}");
    write(QStringLiteral(".keyguard/mk.sealed"), "k");
    write(QStringLiteral("history/a/1.hist.enc"), "h");
    write(QStringLiteral("conflicts/notes_a.json.1.enc"), "c");
    write(QStringLiteral("tessiknotesBackups/notes/x.deleted_1"), "b");
    write(QStringLiteral("notes/.DS_Store"), "d");
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("notes/a.json.enc"))).constData(),
                        QFile::encodeName(path(QStringLiteral("notes/link.json.enc"))).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.path()).constData(),
                        QFile::encodeName(path(QStringLiteral("linked_folder"))).constData()),
              0);
    touchAt(QStringLiteral("notes/a.json.enc"), 1'700'000'000'123);

    SyncScans scans(ctx);
    const IdxMap first = runSync(scans.scanLocalAsIndex());
    QStringList keys = first.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("notes/a.json.enc"), QStringLiteral("notes/attachments/a/img.png.enc"),
                                 QStringLiteral("tag_graph_v2.json")}));
    const Idx a = *first.find(QStringLiteral("notes/a.json.enc"));
    EXPECT_EQ(a.ts, 1'700'000'000'123);
    EXPECT_EQ(a.size, 5);
    EXPECT_EQ(a.hash, sync_test::sha256Hex("alpha"));
    EXPECT_FALSE(a.deleted);

    // Same size and time: the previous hash stands, even though the bytes changed.
    write(QStringLiteral("notes/a.json.enc"), "ALPHA");
    touchAt(QStringLiteral("notes/a.json.enc"), 1'700'000'000'123);
    const IdxMap same = runSync(scans.scanLocalAsIndex(first));
    EXPECT_EQ(same.find(QStringLiteral("notes/a.json.enc"))->hash, sync_test::sha256Hex("alpha"));
    // Time moved: hashed again.
    touchAt(QStringLiteral("notes/a.json.enc"), 1'700'000'000'124);
    const IdxMap moved = runSync(scans.scanLocalAsIndex(first));
    EXPECT_EQ(moved.find(QStringLiteral("notes/a.json.enc"))->hash, sync_test::sha256Hex("ALPHA"));
}

TEST_F(SyncFixture, LocalDeletionsBecomeTombstonesButFilesThatStoppedSyncingDoNot) {
    IdxMap base;
    const Idx e{1, 1, QStringLiteral("h"), false};
    for (const char* p : {"notes/kept.json.enc", "notes/gone.json.enc", "reminders/r.json", ".sync/x", "mk.json",
                          "vault.meta.json"}) {
        base.insert(QString::fromLatin1(p), e);
    }
    base.insert(QStringLiteral("notes/old.json.enc"), Idx::tombstone(3));
    IdxMap local;
    local.insert(QStringLiteral("notes/kept.json.enc"), e);
    local.insert(QStringLiteral("notes/new.json.enc"), e);

    SyncScans scans(ctx);  // reminders off: "reminders/r.json" is still on disk, it just stopped syncing
    const IdxMap out = scans.injectLocalDeletionsAsTombstones(base, local);
    EXPECT_EQ(out.keys(), (QStringList{QStringLiteral("notes/kept.json.enc"), QStringLiteral("notes/new.json.enc"),
                                       QStringLiteral("notes/gone.json.enc")}));
    EXPECT_EQ(*out.find(QStringLiteral("notes/gone.json.enc")), Idx::tombstone(kNow));
}

TEST_F(SyncFixture, TheRemoteDirectoryScanListsFiveLevelsAndTakesNoUnsafeName) {
    const QByteArray x = "x";
    remote().files.insert(QStringLiteral("notes/a.json.enc"), x);
    remote().files.insert(QStringLiteral("notes/.hidden"), x);
    remote().files.insert(QStringLiteral("notes/attachments/n1/img.enc"), x);
    remote().files.insert(QStringLiteral("notes/l1/l2/l3/l4/five.enc"), x);
    remote().files.insert(QStringLiteral("notes/l1/l2/l3/l4/l5/six.enc"), x);
    remote().files.insert(QStringLiteral("resources/r.bin"), x);
    remote().files.insert(QStringLiteral("tag_graph_v2.json"), x);  // outside both folders
    SyncScans scans(ctx);
    const IdxMap out = runSync(scans.scanRemoteForFiles());
    QStringList keys = out.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("notes/a.json.enc"), QStringLiteral("notes/attachments/n1/img.enc"),
                                 QStringLiteral("notes/l1/l2/l3/l4/five.enc"), QStringLiteral("resources/r.bin")}));
    for (const auto& [p, idx] : out) EXPECT_EQ(idx, (Idx{kNow, 0, std::nullopt, false})) << qPrintable(p);
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.last().contains(QStringLiteral("Directory scan found 4 files")));

    // A backend that lists files only sees no sub-folder.
    client->setListsFolders(false);
    const IdxMap flat = runSync(scans.scanRemoteForFiles());
    EXPECT_EQ(flat.size(), 2);
}

namespace tessik::detail_sync_scans_test {

// A backend whose listing of "notes" is whatever the test says.
class ListingClient : public MemorySyncClient {
public:
    QStringList names;
    QCoro::Task<QStringList> listRemoteFiles(QString vaultId, QString folder) override {
        if (folder == QLatin1String("notes")) co_return names;
        if (folder == QLatin1String("resources")) throw IoError(QStringLiteral("listing refused"));
        QStringList none = co_await MemorySyncClient::listRemoteFiles(vaultId, folder);
        co_return none;
    }
};

}  // namespace tessik::detail_sync_scans_test

TEST_F(SyncFixture, RemoteListingNamesThatLeaveTheVaultAreDroppedWithALogLine) {
    auto listing = std::make_shared<tessik::detail_sync_scans_test::ListingClient>();
    listing->names = {QStringLiteral("ok.json.enc"), QStringLiteral("x/../../evil"), QStringLiteral("../"),
                      QStringLiteral("a/b"),        QStringLiteral("back\\slash"), QStringLiteral(" "),
                      QStringLiteral(""),           QStringLiteral(".dot"),        QStringLiteral("sub/")};
    ctx->client = listing;
    SyncScans scans(ctx);
    const IdxMap out = runSync(scans.scanRemoteForFiles());
    EXPECT_EQ(out.keys(), QStringList{QStringLiteral("notes/ok.json.enc")});
    EXPECT_EQ(logs.filter(QStringLiteral("leaves the vault")).size(), 3);
    // The folder that cannot be listed is reported and left out.
    EXPECT_EQ(logs.filter(QStringLiteral("[Sync] Scan remote resources/ failed: listing refused")).size(), 1);
}

namespace {

// What a scan gives of each file: its size, so that a stale listing or stat
// shows as well as a missing or extra name.
QMap<QString, qint64> sizesOf(const IdxMap& scanned) {
    QMap<QString, qint64> out;
    for (const auto& [rel, idx] : scanned) out.insert(rel, idx.size);
    return out;
}

void writeAt(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
    f.write(bytes);
}

}  // namespace

TEST_F(SyncFixture, AFolderListedByTheLastScanIsReadAgainOnceAnyOfItsNamesChanged) {
    // Each case changes one vault after a scan that kept its listings; the
    // next scan must give what a scan without listings gives, going through
    // as listed only the folders the change left alone.
    struct Case {
        const char* what;
        std::function<void(const QString& root)> change;
        int reused;  // of the four folders ("", "notes", "notes/attachments", "notes/attachments/n1")
        SyncFilter filter = {false, true};
    };
    auto file = [](const QString& root, const char* rel) { return root + QLatin1Char('/') + QLatin1String(rel); };
    const std::vector<Case> cases = {
        {"nothing", [](const QString&) {}, 4},
        {"a note rewritten in place", [&](const QString& r) { writeAt(file(r, "notes/a.json.enc"), "longer alpha"); }, 4},
        {"a note added", [&](const QString& r) { writeAt(file(r, "notes/c.json.enc"), "gamma"); }, 3},
        {"a note removed", [&](const QString& r) { ASSERT_TRUE(QFile::remove(file(r, "notes/b.json.enc"))); }, 3},
        {"a note renamed",
         [&](const QString& r) { ASSERT_TRUE(QFile::rename(file(r, "notes/b.json.enc"), file(r, "notes/d.json.enc"))); },
         3},
        {"a save landing by rename",
         [&](const QString& r) {
             writeAt(file(r, "notes/e.json.enc.tmp"), "epsilon");
             ASSERT_TRUE(QFile::rename(file(r, "notes/e.json.enc.tmp"), file(r, "notes/e.json.enc")));
         },
         3},
        {"a note replaced by a folder of its name",
         [&](const QString& r) {
             ASSERT_TRUE(QFile::remove(file(r, "notes/b.json.enc")));
             writeAt(file(r, "notes/b.json.enc/inner.bin"), "inner");
         },
         3},
        {"a file added below a listed folder",
         [&](const QString& r) { writeAt(file(r, "notes/attachments/n1/two.png.enc"), "two"); }, 3},
        {"a file added at the top", [&](const QString& r) { writeAt(file(r, "tag_graph_v2.json"), "{}"); }, 3},
        {"a skipped file added", [&](const QString& r) { writeAt(file(r, "notes/x.tmp"), "t"); }, 3},
        {"the rules changed", [](const QString&) {}, 0, {true, true}},
    };
    std::vector<QString> roots;
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString root = QDir(tmp.path()).filePath(QStringLiteral("case%1").arg(i));
        writeAt(file(root, "notes/a.json.enc"), "alpha");
        writeAt(file(root, "notes/b.json.enc"), "beta");
        writeAt(file(root, "notes/attachments/n1/one.png.enc"), "one");
        writeAt(file(root, "reminders/r.json"), "{}");
        roots.push_back(root);
    }
    // A folder changed within the last second is not kept (a change in the
    // same tick of the kernel's clock would not move its time); these are
    // left to settle, once for every case.
    QThread::msleep(1200);
    const SyncFilter first{false, true};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        FolderListings listings;
        const IdxMap before = SyncScans::scanFolderBlocking(roots[i], first, std::nullopt, nullptr, &listings);
        EXPECT_EQ(listings.reused, 0);
        EXPECT_EQ(listings.folders.size(), 4);
        c.change(roots[i]);
        const IdxMap after = SyncScans::scanFolderBlocking(roots[i], c.filter, before, nullptr, &listings);
        EXPECT_EQ(sizesOf(after), sizesOf(SyncScans::scanFolderBlocking(roots[i], c.filter, std::nullopt)));
        EXPECT_EQ(listings.reused, c.reused);
    }
}

TEST_F(SyncFixture, AFolderThatChangedJustBeforeItWasReadIsReadAgainByTheNextScan) {
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    const SyncFilter filter{false, true};
    FolderListings listings;
    SyncScans::scanFolderBlocking(vault, filter, std::nullopt, nullptr, &listings);
    // Written within the second: the folder was not kept.
    EXPECT_FALSE(listings.folders.contains(QStringLiteral("notes")));
    write(QStringLiteral("notes/b.json.enc"), "beta");
    const IdxMap again = SyncScans::scanFolderBlocking(vault, filter, std::nullopt, nullptr, &listings);
    EXPECT_EQ(listings.reused, 0);
    EXPECT_EQ(sizesOf(again).keys(), (QStringList{QStringLiteral("notes/a.json.enc"), QStringLiteral("notes/b.json.enc")}));
}
