#include "core/vault/cross_vault_transfer.h"
#include "services/enc_store/vault_fixture.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/dialogs/vault_picker_dialog.h"

#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>


namespace {

void spin(int ms = 30) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Vault folders on disk, the recent list the registry would give and a
// password check the test controls.
struct Vaults {
    QTemporaryDir tmp;
    MemoryFolderPicker picker;
    QStringList recent;
    int checks = 0;
    std::optional<QString> failWith;
    std::shared_ptr<QPromise<void>> gate;

    QString make(const QString& rel, bool encrypted, const QByteArray& label = {}) {
        const QString root = QDir(tmp.path()).filePath(rel);
        QDir().mkpath(root + QStringLiteral("/notes"));
        if (encrypted) {
            QFile f(root + QStringLiteral("/mk.json"));
            f.open(QIODevice::WriteOnly);
            f.write("{}");
        }
        if (!label.isEmpty()) {
            QDir().mkpath(root + QStringLiteral("/.sync"));
            QFile f(root + QStringLiteral("/.sync/vault.label"));
            f.open(QIODevice::WriteOnly);
            f.write(label);
        }
        return root;
    }

    VaultPickerDeps deps() {
        VaultPickerDeps d;
        d.listRecent = [this]() -> QCoro::Task<QStringList> { co_return QStringList(recent); };
        d.beginScopedAccess = [](QString) -> QCoro::Task<bool> { co_return true; };
        d.verifyPassword = [this](QString, QString password) -> QCoro::Task<SecureBytes> {
            ++checks;
            if (gate) {
                QFuture<void> f = gate->future();
                co_await f;
            }
            if (failWith) throw StateError(*failWith);
            if (password != QStringLiteral("right")) throw StateError(QStringLiteral("wrong_password"));
            co_return SecureBytes(QByteArray(32, 'k').constData(), 32);
        };
        d.picker = &picker;
        return d;
    }

    std::unique_ptr<VaultPickerDialogState> open(const QString& current, VaultTransferMode mode = VaultTransferMode::copy, int notes = 1) {
        auto s = std::make_unique<VaultPickerDialogState>(current, mode, notes, deps());
        spin();
        return s;
    }
};

int indexOf(const VaultPickerDialogState& s, const QString& path) {
    const QList<VaultInfo> v = s.vaults();
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i).path == path) return i;
    }
    return -1;
}

}  // namespace

TEST(VaultPicker, TruncatePath) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/Volumes/Backup/Archive/Old Notes/Vaults/Work/Personal", "/.../Work/Personal"},  // 54 characters
        {"/Users/me/Notes", "/Users/me/Notes"},
        {"/a/very-long-folder-name-that-goes-on-and-on/and-on-and-on/x", "/.../and-on-and-on/x"},
        // The root, one folder and one more: three parts, shown whole however long.
        {"/a-very-long-folder-name-that-goes-on-and-on-and-on/x", "/a-very-long-folder-name-that-goes-on-and-on-and-on/x"},
        {"/abcdefghij/abcdefghij/abcdefghij/abcdefghij/abcdefghij", "/.../abcdefghij/abcdefghij"},
        {"relative/abcdefghij/abcdefghij/abcdefghij/abcdefghij/tail", "relative/.../abcdefghij/tail"},
        {"/short/path/with/many/parts", "/short/path/with/many/parts"},  // at most 50 characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VaultPickerDialogState::truncatePath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
    EXPECT_EQ(QString::fromLatin1(cases[0].in).size(), 54);
}

TEST(VaultPicker, TitleAndLabels) {
    Vaults v;
    EXPECT_EQ(v.open(QStringLiteral("/x"), VaultTransferMode::move, 3)->title(), QString::fromUtf8("Move to… (3)"));
    EXPECT_EQ(v.open(QStringLiteral("/x"), VaultTransferMode::copy, 1)->title(), QString::fromUtf8("Copy to…"));
    auto m = v.open(QStringLiteral("/x"), VaultTransferMode::move);
    EXPECT_EQ(m->primaryLabel(), QStringLiteral("Move"));
    EXPECT_TRUE(m->effectivePreserveCreationDate());
    m->setPreserveCreationDate(false);
    EXPECT_TRUE(m->effectivePreserveCreationDate()) << "a move always keeps the dates";
}

TEST(VaultPicker, TheCurrentVaultIsNeverListedAndGoneFoldersAreDropped) {
    Vaults v;
    const QString current = v.make(QStringLiteral("Current"), true);
    const QString other = v.make(QStringLiteral("Other"), true, "Other Vault");
    const QString plain = v.make(QStringLiteral("Plain"), false);
    const QString gone = v.make(QStringLiteral("Gone"), true);
    QDir(gone).removeRecursively();
    v.recent = {current.toUpper(), other, gone, plain};
    auto s = v.open(current);
    EXPECT_FALSE(s->loading());
    ASSERT_EQ(s->vaults().size(), 2);
    EXPECT_EQ(s->vaults().at(0).label, QStringLiteral("Other Vault"));
    EXPECT_TRUE(s->vaults().at(0).isEncrypted);
    EXPECT_FALSE(s->vaults().at(1).isEncrypted);

    // Browsing to it by any spelling is refused.
    v.picker.answer(current + QStringLiteral("/"));
    s->browse();
    spin();
    EXPECT_EQ(s->browseError(), QStringLiteral("Target vault cannot be the current vault"));
    EXPECT_EQ(s->vaults().size(), 2);
}

TEST(VaultPicker, BrowsingSelectsAListedVaultRefusesNonVaultsAndAddsNewOnes) {
    Vaults v;
    const QString other = v.make(QStringLiteral("Other"), true);
    const QString extra = v.make(QStringLiteral("Extra"), false, "Extra Notes");
    const QString notVault = QDir(v.tmp.path()).filePath(QStringLiteral("Nothing"));
    QDir().mkpath(notVault);
    v.recent = {other};
    auto s = v.open(QStringLiteral("/elsewhere"));

    v.picker.answer(other);
    s->browse();
    spin();
    EXPECT_EQ(s->selectedIndex(), 0);
    EXPECT_EQ(s->vaults().size(), 1) << "no second tile";

    v.picker.answer(notVault);
    s->browse();
    spin();
    EXPECT_EQ(s->browseError(), QStringLiteral("Selected folder is not a valid vault"));
    EXPECT_EQ(s->selectedIndex(), 0) << "the selection stays";

    v.picker.answer(extra);
    s->browse();
    spin();
    ASSERT_EQ(s->vaults().size(), 2);
    EXPECT_EQ(s->vaults().at(0).path, extra);
    EXPECT_TRUE(s->vaults().at(0).isBrowsed);
    EXPECT_EQ(s->selectedIndex(), 0);
    EXPECT_EQ(s->browseError(), QString());
    EXPECT_FALSE(s->needsPassword());
    s->confirm();
    ASSERT_FALSE(s->isOpen());
    const VaultPickerResult r = *s->result();
    EXPECT_EQ(r.path, extra);
    EXPECT_EQ(r.label, QStringLiteral("Extra Notes"));
    EXPECT_FALSE(r.masterKey.has_value()) << "no password, no key";
    EXPECT_TRUE(r.fromBrowse);
    EXPECT_TRUE(r.preserveCreationDate) << "copying keeps the dates unless told otherwise";
}

TEST(VaultPicker, ABrowseWhileTheChooserIsOpenIsIgnored) {
    Vaults v;
    auto s = v.open(QStringLiteral("/elsewhere"));
    v.picker.hold();
    s->browse();
    s->browse();
    spin();
    EXPECT_TRUE(s->browsing());
    EXPECT_EQ(v.picker.calls(), 1);
    v.picker.release();
    spin();
    EXPECT_FALSE(s->browsing());
}

TEST(VaultPicker, PasswordChecks) {
    Vaults v;
    const QString other = v.make(QStringLiteral("Other"), true);
    v.recent = {other};
    auto s = v.open(QStringLiteral("/elsewhere"));
    s->select(indexOf(*s, other));
    EXPECT_TRUE(s->needsPassword());
    s->confirm();
    EXPECT_EQ(s->passwordError(), QStringLiteral("Enter vault password"));
    EXPECT_EQ(v.checks, 0);

    s->setPassword(QStringLiteral("wrong"));
    s->confirm();
    spin();
    EXPECT_EQ(s->passwordError(), QStringLiteral("Wrong vault password"));
    EXPECT_TRUE(s->isOpen());

    v.failWith = QStringLiteral("mk.json not found in target vault");
    s->confirm();
    spin();
    EXPECT_EQ(s->passwordError(), QStringLiteral("Transfer failed: mk.json not found in target vault"));
    v.failWith.reset();

    // Two quick Returns run one check and close once.
    v.gate = std::make_shared<QPromise<void>>();
    v.gate->start();
    s->setPassword(QStringLiteral("right"));
    const int before = v.checks;
    s->confirm();
    s->confirm();
    EXPECT_TRUE(s->verifying());
    EXPECT_EQ(s->primaryLabel(), QString::fromUtf8("Verifying…"));
    EXPECT_FALSE(s->primaryEnabled());
    v.gate->finish();
    spin();
    EXPECT_EQ(v.checks, before + 1);
    ASSERT_FALSE(s->isOpen());
    EXPECT_TRUE(s->result()->masterKey.has_value());
    EXPECT_EQ(s->password(), QString()) << "the field is cleared on close";
}

TEST(VaultPicker, ChoosingAnotherTileResetsThePassword) {
    Vaults v;
    const QString a = v.make(QStringLiteral("A"), true);
    const QString b = v.make(QStringLiteral("B"), true);
    v.recent = {a, b};
    auto s = v.open(QStringLiteral("/elsewhere"));
    s->select(0);
    s->setPassword(QStringLiteral("wrong"));
    s->confirm();
    spin();
    EXPECT_FALSE(s->passwordError().isEmpty());
    s->select(1);
    EXPECT_EQ(s->password(), QString());
    EXPECT_EQ(s->passwordError(), QString());
}

TEST(VaultPicker, AFailedRecentListLeavesBrowsing) {
    Vaults v;
    VaultPickerDeps d = v.deps();
    d.listRecent = []() -> QCoro::Task<QStringList> {
        throw IoError(QStringLiteral("settings unreadable"));
        co_return QStringList();
    };
    VaultPickerDialogState s(QStringLiteral("/elsewhere"), VaultTransferMode::copy, 1, d);
    spin();
    EXPECT_FALSE(s.loading());
    EXPECT_TRUE(s.vaults().isEmpty());
    v.picker.answer(v.make(QStringLiteral("X"), false));
    s.browse();
    spin();
    EXPECT_EQ(s.vaults().size(), 1);
}

// The real password check against a vault on disk.
using PickerTargetVault = vault_test::VaultTest;

TEST_F(PickerTargetVault, TheRealPasswordCheck) {
    auto repo = open(QStringLiteral("target pw"));
    runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("t")));
    repo.reset();  // the target is another vault, not the open one
    VaultPickerDeps d;
    d.listRecent = [this]() -> QCoro::Task<QStringList> { co_return QStringList{root}; };
    d.beginScopedAccess = [](QString) -> QCoro::Task<bool> { co_return true; };
    VaultPickerDialogState s(QStringLiteral("/elsewhere"), VaultTransferMode::copy, 1, d);
    QElapsedTimer t;
    t.start();
    while (s.loading() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(s.vaults().size(), 1);
    s.select(0);
    s.setPassword(QStringLiteral("not it"));
    s.confirm();
    while (s.verifying() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(s.passwordError(), QStringLiteral("Wrong vault password"));
    s.setPassword(QStringLiteral("target pw"));
    s.confirm();
    while (s.verifying() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(s.isOpen());
    EXPECT_FALSE(s.verifying());
    EXPECT_TRUE(s.result()->masterKey.has_value());
    EXPECT_EQ(s.result()->masterKey->size(), 32);
}

TEST_F(DialogViewTest, VaultPickerInBothThemesAndWidths) {
    Vaults v;
    const QString other = v.make(QStringLiteral("Other"), true, "Research");
    const QString plain = v.make(QStringLiteral("Plain/with a rather long folder name/deeper/still deeper"), false);
    v.recent = {other, plain};
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            openWindow(width, 720, dark);
            auto task = showVaultPickerDialog(page(), QStringLiteral("/elsewhere"), VaultTransferMode::move, 3, v.deps());
            shown();
            EXPECT_EQ(find(QStringLiteral("dialogTitle"))->property("text").toString(), QString::fromUtf8("Move to… (3)"));
            auto* d = top<VaultPickerDialogState>();
            ASSERT_TRUE(d);
            EXPECT_FALSE(d->loading());
            EXPECT_EQ(d->vaults().size(), 2);
            EXPECT_TRUE(shownItem(find(QStringLiteral("vaultList"))));
            QQuickItem* panel = find(QStringLiteral("dialogPanel"));
            if (width < 600) {
                EXPECT_EQ(panel->width(), width) << "fills the narrow window";
            } else {
                EXPECT_LE(panel->width(), 448.5);
            }
            click(find(QStringLiteral("vaultTile0")));
            EXPECT_TRUE(shownItem(find(QStringLiteral("pickerPasswordField"))));
            EXPECT_TRUE(find(QStringLiteral("pickerPasswordFieldInput"))->hasActiveFocus());
            EXPECT_TRUE(shownItem(find(QStringLiteral("preserveRow"))));
            EXPECT_FALSE(find(QStringLiteral("preserveRow"))->isEnabled()) << "fixed for a move";
            type(QStringLiteral("wrong"));
            key(Qt::Key_Return);
            spin(60);
            EXPECT_EQ(find(QStringLiteral("pickerPasswordField"))->property("errorText").toString(),
                      QStringLiteral("Wrong vault password"));
            keep(grab(), QStringLiteral("vault_picker_%1_%2").arg(dark ? "dark" : "light").arg(width));
            click(find(QStringLiteral("cancelButton")));
            EXPECT_EQ(runSync(std::move(task)), std::nullopt);
            ASSERT_TRUE(goneSoon(QStringLiteral("vaultPickerDialog")));
        }
    }
}
