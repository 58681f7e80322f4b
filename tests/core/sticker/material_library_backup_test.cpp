#include "core/sticker/material_library_backup.h"

#include "core/backup/zip_archive.h"
#include "core/sticker/material_library_service.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "support/image_bytes.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace material_library_backup_test {

QByteArray png(int w, int h, QRgb colour = 0xFF3366CC) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return test_images::encode(image, "PNG");
}

// Each a different picture.
QByteArray nthPng(int n) { return png(3 + n % 7, 3 + n / 7, 0xFF000000u | QRgb(n * 2654435761u & 0xFFFFFF)); }

// Runs a python3 script over `args`; its standard output, or a failure.
QString python(const QString& script, const QStringList& args) {
    QProcess p;
    p.start("python3", QStringList{"-c", script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct MaterialLibraryBackupTest : ::testing::Test {
    QTemporaryDir dir;
    MemoryKeychain keychain{true};
    std::unique_ptr<MaterialLibraryService> library = make("material_library");
    std::unique_ptr<MaterialLibraryService> make(const QString& name) {
        return std::make_unique<MaterialLibraryService>(MaterialLibraryService::Options{QDir(dir.path()).filePath(name), &keychain, {}});
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    MaterialLibraryBackupReport import(MaterialLibraryService& into, const QByteArray& zip) {
        MaterialLibraryBackup backup(into);
        return runSync(backup.importZip(zip));
    }
};

TEST_F(MaterialLibraryBackupTest, AnExportHoldsThePlainImagesAndAManifestAndComesBackWithoutCopies) {
    ASSERT_TRUE(runSync(library->init()));
    QImage photo(20, 12, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QByteArray jpeg = test_images::encode(photo, "JPG");
    ASSERT_TRUE(runSync(library->addPng(png(6, 6), QStringLiteral("Cat"))).item);
    ASSERT_TRUE(runSync(library->addPng(jpeg)).item);
    const QList<MaterialLibraryItem> items = runSync(library->listItems());
    ASSERT_EQ(items.size(), 2);

    MaterialLibraryBackup backup(*library);
    const std::optional<QByteArray> zip = runSync(backup.exportZip());
    ASSERT_TRUE(zip);
    writeFile(path("backup.zip"), *zip);
    QProcess unzip;
    unzip.start("unzip", {"-tq", path("backup.zip")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    // Newest first, the manifest last, every entry deflated; the images exactly as the library holds them.
    const QString listed = python(R"(
import sys, zipfile, json, hashlib
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())
m = json.loads(z.read('manifest.json'))
assert list(m) == ['version', 'exportedAtMs', 'items'] and m['version'] == 1
for it in m['items']:
    assert list(it) == ['resourceId', 'displayName', 'addedAtMs', 'sha256', 'filename']
    assert hashlib.sha256(z.read(it['filename'])).hexdigest() == it['sha256']
print(' '.join(names), '|', ' '.join(it['displayName'] for it in m['items']))
)",
                                  {path("backup.zip")});
    EXPECT_EQ(listed, QStringLiteral("blobs/%1.jpg blobs/%2.png manifest.json | Custom %3 Cat")
                          .arg(items[0].resourceId, items[1].resourceId, items[0].resourceId.mid(5)));

    // Into the same library: each counts as imported, nothing is added.
    EXPECT_EQ(import(*library, *zip), (MaterialLibraryBackupReport{2, 0, 0, std::nullopt}));
    EXPECT_EQ(runSync(library->listItems()).size(), 2);
    // Into another machine's library: the names come along, in reverse order, under new ids.
    std::unique_ptr<MaterialLibraryService> other = make("other_library");
    ASSERT_TRUE(runSync(other->init()));
    EXPECT_EQ(import(*other, *zip).toString(), "BackupReport(imported=2, skipped=0, failed=0, error=null)");
    const QList<MaterialLibraryItem> restored = runSync(other->listItems());
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0].displayName, "Cat");
    EXPECT_NE(restored[0].resourceId, items[1].resourceId);
    EXPECT_EQ(runSync(other->readBytes(restored[1].resourceId)), jpeg);

    // An empty library exports only its manifest; a library that is not open exports nothing.
    std::unique_ptr<MaterialLibraryService> empty = make("empty_library");
    MaterialLibraryBackup none(*empty);
    EXPECT_FALSE(runSync(none.exportZip()));
    EXPECT_EQ(import(*empty, *zip).error, "not_available");
    ASSERT_TRUE(runSync(empty->init()));
    const std::optional<QByteArray> bare = runSync(none.exportZip());
    ASSERT_TRUE(bare);
    zip_archive::Reader reader(*bare);
    ASSERT_EQ(reader.entries().size(), 1);
    EXPECT_EQ(json::dumpString(*json::parse(reader.readAll(reader.entries()[0]))).contains("\"items\":[]"), true);
}

TEST_F(MaterialLibraryBackupTest, ImportsCountWhatWasAddedRefusedForRoomOrRefusedOtherwise) {
    ASSERT_TRUE(runSync(library->init()));
    QList<zip_archive::MemoryEntry> many;
    for (int i = 0; i < 120; ++i) many << zip_archive::MemoryEntry{QStringLiteral("blobs/p%1.png").arg(i), nthPng(i)};
    EXPECT_EQ(import(*library, zip_archive::writeToMemory(many, 1)), (MaterialLibraryBackupReport{100, 20, 0, std::nullopt}));

    std::unique_ptr<MaterialLibraryService> other = make("other_library");
    ASSERT_TRUE(runSync(other->init()));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray gif = test_images::encode(image, "GIF");
    if (gif.isEmpty()) gif = "GIF89a\x08\x00\x08\x00";
    const QList<zip_archive::MemoryEntry> mixed{{"blobs/a.png", png(4, 4)},
                                                {"blobs/b.gif", gif},
                                                {"blobs/empty.png", {}},
                                                {"readme.txt", "not an image"},
                                                {"other/c.png", png(5, 5)}};
    // No manifest: the library's own names; entries outside "blobs/" count nowhere.
    EXPECT_EQ(import(*other, zip_archive::writeToMemory(mixed, 1)), (MaterialLibraryBackupReport{1, 0, 2, std::nullopt}));
    const QList<MaterialLibraryItem> items = runSync(other->listItems());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].displayName, "Custom " + items[0].resourceId.mid(5));

    const MaterialLibraryBackupReport notZip = import(*other, "this is no archive");
    EXPECT_TRUE(notZip.error && notZip.error->startsWith("invalid_zip: ")) << qPrintable(notZip.toString());
    // A manifest that is no JSON only loses the names.
    const QList<zip_archive::MemoryEntry> badManifest{{"blobs/x.png", png(7, 7)}, {"manifest.json", "{broken"}};
    EXPECT_EQ(import(*other, zip_archive::writeToMemory(badManifest, 1)), (MaterialLibraryBackupReport{1, 0, 0, std::nullopt}));
}

TEST_F(MaterialLibraryBackupTest, HostileArchivesAreRefusedBeforeTheirBytesAreHeld) {
    ASSERT_TRUE(runSync(library->init()));
    // Made by another writer: an entry that inflates to 64 MiB of zeros beside a real image,
    // and an archive of 1,001 tiny entries.
    writeFile(path("a.png"), png(4, 4));
    python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('blobs/bomb.png', b'\x89PNG\r\n\x1a\n' + bytes(64 * 1024 * 1024))
    z.write(sys.argv[3], 'blobs/fine.png')
with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(1001):
        z.writestr('blobs/%d.png' % i, b'x')
)",
           {path("bomb.zip"), path("flood.zip"), path("a.png")});
    const QByteArray bomb = readFile(path("bomb.zip"));
    ASSERT_LT(bomb.size(), 1024 * 1024);
    EXPECT_EQ(import(*library, bomb), (MaterialLibraryBackupReport{1, 0, 1, std::nullopt}));
    const MaterialLibraryBackupReport flood = import(*library, readFile(path("flood.zip")));
    EXPECT_EQ(flood.imported + flood.failed + flood.skipped, 0);
    EXPECT_TRUE(flood.error && flood.error->startsWith("invalid_zip: ")) << qPrintable(flood.toString());
    EXPECT_EQ(runSync(library->listItems()).size(), 1);
}

TEST_F(MaterialLibraryBackupTest, AVaultsOldLibraryIsCopiedOnceAndItsMarkerRecordsTheCounts) {
    using Migration = MaterialLibraryMigration;
    QHash<QString, QByteArray> blobs;
    int reads = 0;
    Migration::ReadLegacyBlob read = [&blobs, &reads](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        ++reads;
        if (!blobs.contains(key)) co_return std::nullopt;
        co_return blobs.value(key);
    };
    const QString vault = path("vault");
    QDir().mkpath(vault);
    const QString marker = QDir(vault).filePath(Migration::kMarkerName);
    const QString index = QDir(vault).filePath(Migration::kLegacyIndexName);

    EXPECT_EQ(runSync(Migration::tryMigrateFromVault(*library, vault, read)).error, "not_available");
    EXPECT_FALSE(QFileInfo::exists(marker));
    ASSERT_TRUE(runSync(library->init()));
    // Nothing old: marked and never looked at again.
    EXPECT_EQ(runSync(Migration::tryMigrateFromVault(*library, vault, read)).toString(),
              "MigrationResult(alreadyMigrated=false, noLegacyData=true, copied=0, failed=0, error=null)");
    EXPECT_TRUE(QFileInfo::exists(marker));
    writeFile(index, "[]");
    EXPECT_TRUE(runSync(Migration::tryMigrateFromVault(*library, vault, read)).alreadyMigrated);
    QFile::remove(marker);

    // Broken JSON: no marker, tried again at the next open.
    writeFile(index, "[{\"resourceId\":");
    const MaterialLibraryMigrationResult broken = runSync(Migration::tryMigrateFromVault(*library, vault, read));
    EXPECT_TRUE(broken.error && broken.error->startsWith("parse_failed: "));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_FALSE(library->isMigrating());

    const QString a = QStringLiteral("user-11111111-1111-4111-8111-111111111111");
    const QString b = QStringLiteral("user-22222222-2222-4222-8222-222222222222");
    const QString c = QStringLiteral("user-33333333-3333-4333-8333-333333333333");
    blobs.insert("my_library/" + a.mid(5), png(4, 4));
    blobs.insert("my_library/" + c.mid(5), png(5, 5));
    writeFile(index, QStringLiteral(R"([{"resourceId":"%1","displayName":"Old cat"},{"resourceId":"%2"},{"resourceId":"%3"},{"resourceId":"user-"},{"resourceId":"user-../../../mk"},7])")
                         .arg(a, b, c)
                         .toUtf8());
    EXPECT_EQ(runSync(Migration::tryMigrateFromVault(*library, vault, read)),
              (MaterialLibraryMigrationResult{false, false, 2, 4, std::nullopt}));
    EXPECT_EQ(reads, 3) << "an id that is no UUID names no blob";
    const Json written = *json::parse(readFile(marker));
    EXPECT_EQ(json::dumpString(written).startsWith("{\"version\":1,\"migratedAtMs\":"), true);
    EXPECT_EQ(written["copied"], 2);
    EXPECT_EQ(written["failed"], 4);
    const QList<MaterialLibraryItem> items = runSync(library->listItems());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].displayName, "Old cat");
    EXPECT_NE(items[1].resourceId, a) << "copied stickers get new ids";
    EXPECT_TRUE(QFileInfo::exists(index)) << "the old files stay";
    const int before = reads;
    EXPECT_TRUE(runSync(Migration::tryMigrateFromVault(*library, vault, read)).alreadyMigrated);
    EXPECT_EQ(reads, before);
}

}  // namespace material_library_backup_test
