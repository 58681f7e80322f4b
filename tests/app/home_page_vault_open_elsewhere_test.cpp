// A vault another app has open: the page asks before the password, keeps
// the open vault when told not to, and otherwise opens it read-only, where
// nothing is written and sync does not start; the vault it leaves goes back
// to being written.
#include "app/maintenance_wiring_fixture.h"
#include "foundation/io/private_files.h"
#include "support/qt_printers.h"

namespace tessik::detail_home_page_maintenance_test {

class OpenElsewhereTest : public MaintenanceWiringTest {};

TEST_F(OpenElsewhereTest, AVaultHeldElsewhereOpensReadOnlyOrNotAtAll) {
    const QString held = QDir(vaults.path()).filePath(QStringLiteral("Held"));
    QDir().mkpath(held);
    {
        auto maker = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return kMaintenancePassword; },
                                           {}, maintenanceKeys());
        runSync(maker->init(held));
        runSync(maker->createNote(QStringLiteral("note"), {}, QStringLiteral("Kept")));
    }
    // Synced by the other app, through a folder this page knows too.
    QTemporaryDir drive;
    AppSettings s = app->settings();
    s.syncProvider = QStringLiteral("local_folder");
    s.localFolderPath = drive.path();
    app->updateFullSettings(s);
    VaultSyncConfig on;
    on.enabled = true;
    runSync(on.save(held));
    // The other app: its open of the folder holds the mark.
    const VaultOpenMark::Outcome other = VaultOpenMark::take(held, 1);
    ASSERT_TRUE(other.taken);
    const auto before = [&] {
        QMap<QString, QByteArray> out;
        QDirIterator it(held, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) out.insert(f.fileName(), f.readAll());
        }
        return out;
    };
    const QMap<QString, QByteArray> untouched = before();

    openReadOnly = false;
    EXPECT_FALSE(runSync(vault->reinitForVault(held)));
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0].host, QSysInfo::machineHostName());
    EXPECT_EQ(page->vaultFolder(), folder) << "the open vault stays";
    EXPECT_FALSE(vault->readOnly());

    openReadOnly = true;
    ASSERT_TRUE(runSync(vault->reinitForVault(held)));
    EXPECT_EQ(page->vaultFolder(), held);
    EXPECT_TRUE(vault->readOnly());
    QStringList titles;
    for (const auto& n : page->listedNotes()) titles << n->title();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Kept")});
    EXPECT_THROW(runSync(vault->repo()->createNote(QStringLiteral("note"), {}, QStringLiteral("Refused"))), IoError);
    runSync(maintenance->configureSyncForCurrentVault());
    ASSERT_TRUE(maintenance->existingSyncController());
    EXPECT_EQ(maintenance->existingSyncController()->service(), nullptr) << "sync started in the read-only window";
    drainPendingWork([this] { file.store.waitForIdle(); });
    EXPECT_EQ(before(), untouched) << "the read-only window wrote into the vault";
    EXPECT_FALSE(private_files::isReadOnly(folder));

    // Back to a vault of its own: written again, its mark held here.
    ASSERT_TRUE(runSync(vault->reinitForVault(folder)));
    EXPECT_FALSE(vault->readOnly());
    EXPECT_FALSE(private_files::isReadOnly(held));
    EXPECT_TRUE(VaultOpenMark::take(folder, 2).heldBy.has_value());
}

}  // namespace tessik::detail_home_page_maintenance_test
