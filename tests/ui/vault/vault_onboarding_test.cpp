#include "platform/folder_picker.h"
#include "ui/vault/vault_onboarding.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace std::chrono_literals;

namespace {

void spin(int ms = 30) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Folders for the dialogs to look at.
struct Tree {
    QTemporaryDir tmp;
    QString dir(const QString& rel) {
        const QString p = QDir(tmp.path()).filePath(rel);
        QDir().mkpath(p);
        return p;
    }
    QString vault(const QString& rel, const QByteArray& label = {}) {
        const QString p = dir(rel + QStringLiteral("/notes"));
        if (!label.isEmpty()) {
            QDir().mkpath(QDir(tmp.path()).filePath(rel + QStringLiteral("/.sync")));
            QFile f(QDir(tmp.path()).filePath(rel + QStringLiteral("/.sync/vault.label")));
            f.open(QIODevice::WriteOnly);
            f.write(label);
        }
        return QFileInfo(p).absolutePath();
    }
    QString path(const QString& rel) const { return QDir(tmp.path()).filePath(rel); }
};

}  // namespace

// ---- create ------------------------------------------------------------------

TEST(CreateVaultDialog, SanitizeReplacesWhatFolderNamesCannotHold) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"a/b:c", "a_b_c"},           {"  Work  ", "Work"},       {R"(x\y*z?"<>|)", "x_y_z_____"},
                 {"日记 2024", "日记 2024"}, {"   ", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CreateVaultDialogState::sanitize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(CreateVaultDialog, ThePathFollowsTheNameUntilTypedOrBrowsed) {
    Tree tree;
    const QString root = tree.dir(QStringLiteral("TesVaults"));
    MemoryFolderPicker picker;
    CreateVaultDialogState d(root, {&picker, false, {}});
    EXPECT_EQ(d.path(), root + QStringLiteral("/New Vault"));
    d.setName(QStringLiteral("a/b:c"));
    EXPECT_EQ(d.path(), root + QStringLiteral("/a_b_c"));
    d.setName(QString());
    EXPECT_EQ(d.path(), root + QStringLiteral("/New Vault")) << "a cleared name proposes the default again";

    // Typing in the storage field stops the following.
    d.typePath(root + QStringLiteral("/Mine"));
    d.setName(QStringLiteral("Other"));
    EXPECT_EQ(d.path(), root + QStringLiteral("/Mine"));

    // Browse puts the chosen folder itself in the field.
    CreateVaultDialogState b(root, {&picker, false, {}});
    const QString chosen = tree.dir(QStringLiteral("Elsewhere"));
    picker.answer(std::nullopt);
    b.browse();
    spin();
    EXPECT_EQ(b.path(), root + QStringLiteral("/New Vault")) << "a cancelled chooser changes nothing";
    EXPECT_FALSE(b.pathEdited());
    picker.answer(chosen);
    b.browse();
    spin();
    EXPECT_EQ(b.path(), chosen);
    b.setName(QStringLiteral("Work"));
    EXPECT_EQ(b.path(), chosen);
    EXPECT_EQ(picker.startFolders().last(), root + QStringLiteral("/New Vault")) << "opened at the field's path";
}

TEST(CreateVaultDialog, InTheSandboxTheChosenDocumentsFolderBecomesTheParent) {
    Tree tree;
    const QString docs = tree.dir(QStringLiteral("home/Documents"));
    MemoryFolderPicker picker;
    picker.answer(docs);
    CreateVaultDialogState d(tree.path(QStringLiteral("container/TesVaults")), {&picker, true, docs});
    d.promptSandboxDirectoryPick();
    d.promptSandboxDirectoryPick();  // once only
    spin();
    EXPECT_EQ(picker.calls(), 1);
    EXPECT_EQ(picker.startFolders().front(), docs);
    EXPECT_EQ(d.path(), docs + QStringLiteral("/New Vault"));
    d.setName(QStringLiteral("Work"));
    EXPECT_EQ(d.path(), docs + QStringLiteral("/Work"));
    EXPECT_FALSE(d.pathEdited());
}

TEST(CreateVaultDialog, StatusAndSubmit) {
    Tree tree;
    const QString root = tree.dir(QStringLiteral("TesVaults"));
    tree.vault(QStringLiteral("TesVaults/Existing"), "Old Notes");
    MemoryFolderPicker picker;
    CreateVaultDialogState d(root, {&picker, false, {}});
    EXPECT_TRUE(d.statusOk());
    EXPECT_EQ(d.statusText(), QStringLiteral("Directory will be created automatically"));
    EXPECT_EQ(d.pathIcon(), QStringLiteral("ok"));

    // Both messages show on one submit.
    d.typePath(QStringLiteral("   "));
    EXPECT_EQ(d.pathIcon(), QString());
    EXPECT_TRUE(d.statusOk());
    d.submit();
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.nameError(), QStringLiteral("Please enter vault name"));
    EXPECT_EQ(d.pathError(), QStringLiteral("Please enter storage directory"));

    d.setName(QStringLiteral("  Diary  "));
    EXPECT_EQ(d.nameError(), QString()) << "after a submit the messages follow the fields";
    d.typePath(root + QStringLiteral("/Existing/inside"));
    const QString inside =
        QStringLiteral("This directory is inside vault \"Old Notes\". Cannot create a vault inside another vault");
    EXPECT_FALSE(d.statusOk());
    EXPECT_EQ(d.statusText(), inside);
    EXPECT_EQ(d.pathIcon(), QStringLiteral("error"));
    EXPECT_EQ(d.pathIconTooltip(), inside);
    EXPECT_EQ(d.pathError(), inside);
    d.submit();
    EXPECT_EQ(d.nameError(), QString());
    EXPECT_EQ(d.pathError(), inside);
    EXPECT_TRUE(d.isOpen());

    d.typePath(QStringLiteral("  ") + root + QStringLiteral("/Diary  "));
    d.submit();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.result(), (CreateVaultResult{QStringLiteral("Diary"), root + QStringLiteral("/Diary")}));
}

// A submit refused for a taken folder: as the name moves the path, or a
// folder is browsed to, the message under the storage field says what the
// field shows now, the same as the icon and the status line.
TEST(CreateVaultDialog, TheStorageMessageFollowsThePathAfterARefusedSubmit) {
    Tree tree;
    const QString root = tree.dir(QStringLiteral("TesVaults"));
    tree.vault(QStringLiteral("TesVaults/Taken"));
    tree.vault(QStringLiteral("Elsewhere/Other"));
    MemoryFolderPicker picker;
    CreateVaultDialogState d(root, {&picker, false, {}});
    const QString already = QStringLiteral("This directory is already a vault");
    d.setName(QStringLiteral("Fresh"));
    EXPECT_EQ(d.pathError(), QString()) << "nothing under the field before a submit";
    d.setName(QStringLiteral("Taken"));
    EXPECT_EQ(d.pathError(), QString());
    d.submit();
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(d.pathError(), already);

    QSignalSpy changed(&d, &CreateVaultDialogState::changed);
    d.setName(QStringLiteral("Taken 2"));
    EXPECT_EQ(d.path(), root + QStringLiteral("/Taken 2"));
    EXPECT_EQ(d.pathError(), QString());
    EXPECT_TRUE(d.statusOk());
    EXPECT_EQ(d.pathIcon(), QStringLiteral("ok"));
    EXPECT_EQ(changed.count(), 1);
    d.setName(QStringLiteral("Taken"));
    EXPECT_EQ(d.pathError(), already);

    picker.answer(tree.path(QStringLiteral("Elsewhere/Other")));
    d.browse();
    spin();
    EXPECT_EQ(d.path(), tree.path(QStringLiteral("Elsewhere/Other")));
    EXPECT_EQ(d.pathError(), already) << "the chosen folder is a vault too";
    d.typePath(QString());
    EXPECT_EQ(d.pathError(), QStringLiteral("Please enter storage directory"));
    d.typePath(tree.path(QStringLiteral("Elsewhere/New")));
    EXPECT_EQ(d.pathError(), QString());
    d.submit();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.result(), (CreateVaultResult{QStringLiteral("Taken"), tree.path(QStringLiteral("Elsewhere/New"))}));
}

TEST(CreateVaultDialog, AWarningForPathsInsideTheSandbox) {
    Tree tree;
    MemoryFolderPicker picker;
    CreateVaultDialogState d(tree.dir(QStringLiteral("Library/Containers/app/TesVaults")), {&picker, true, {}});
    EXPECT_EQ(d.pathIcon(), QStringLiteral("warning"));
    EXPECT_TRUE(d.pathIconTooltip().startsWith(QStringLiteral("This location is inside the app sandbox")));
    EXPECT_TRUE(d.statusOk()) << "only a warning";
}

// ---- open --------------------------------------------------------------------

TEST(OpenVaultDialog, StatusFollowsThePath) {
    Tree tree;
    const QString work = tree.vault(QStringLiteral("Work"), "Work Journal");
    const QString root = tree.dir(QStringLiteral("TesVaults"));
    MemoryFolderPicker picker;
    OpenVaultDialogState d({}, root, {}, {&picker, nullptr});
    EXPECT_EQ(d.statusKind(), QStringLiteral("error"));
    EXPECT_EQ(d.statusText(), QStringLiteral("This directory is not a vault")) << "the folder of vaults is no vault";
    d.setPath(QString());
    EXPECT_EQ(d.statusKind(), QStringLiteral("prompt"));
    EXPECT_EQ(d.statusText(),
              QStringLiteral("Enter path or click \"Browse\" to select, or choose from recent vaults below"));
    d.setPath(work + QStringLiteral("/notes"));
    EXPECT_EQ(d.statusText(), QStringLiteral("This is not a vault root. You may want to open \"Work Journal\""));
    d.setPath(work);
    EXPECT_EQ(d.statusKind(), QStringLiteral("ok"));
    EXPECT_EQ(d.statusText(), QStringLiteral("Directory exists, will open as vault"));
    EXPECT_FALSE(d.showCloud()) << "no cloud hand-off without its callback";
}

TEST(OpenVaultDialog, OpenChecksAgainAndSpacesDoNothing) {
    Tree tree;
    const QString work = tree.vault(QStringLiteral("Work"));
    auto timers = std::make_shared<ManualTimerSource>();
    MemoryFolderPicker picker;
    OpenVaultDialogState d({}, QStringLiteral("   "), {}, {&picker, timers});
    d.open();
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.snackText(), QString());
    d.setPath(tree.path(QStringLiteral("Missing")));
    d.open();
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.snackText(), QStringLiteral("This directory is not a vault"));
    timers->advance(1500ms);
    EXPECT_EQ(d.snackText(), QString());
    d.setPath(QStringLiteral(" ") + work + QStringLiteral(" "));
    d.open();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.result(), work);
}

TEST(OpenVaultDialog, BrowseToAVaultRootClosesAtOnceElseExplains) {
    Tree tree;
    const QString work = tree.vault(QStringLiteral("Work"));
    MemoryFolderPicker picker;
    OpenVaultDialogState d({}, tree.path(QStringLiteral("TesVaults")), {}, {&picker, nullptr});
    picker.answer(work + QStringLiteral("/notes"));
    d.browse();
    spin();
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.path(), work + QStringLiteral("/notes"));
    EXPECT_EQ(d.statusKind(), QStringLiteral("error"));
    picker.answer(work);
    d.browse();
    spin();
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.result(), work);
}

TEST(OpenVaultDialog, RecentRowsTapToFillAndDoubleTapToOpenUnchecked) {
    Tree tree;
    const QString a = tree.vault(QStringLiteral("A"), "Alpha");
    const QString gone = tree.vault(QStringLiteral("Gone"));
    OpenVaultDialogState d({a, gone}, QString(), {}, {});
    ASSERT_EQ(d.recent().size(), 2);
    EXPECT_EQ(d.recent().at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(d.recent().at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Gone"));
    d.tapRecent(0);
    EXPECT_EQ(d.path(), a);
    EXPECT_TRUE(d.isOpen());
    QDir(gone).removeRecursively();
    d.doubleTapRecent(1);
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.result(), gone) << "no check on a double tap";
}

TEST(OpenVaultDialog, SyncFromCloudClosesFirst) {
    bool closedFirst = false;
    OpenVaultDialogState* raw = nullptr;
    OpenVaultDialogState d({}, QString(), [&] { closedFirst = !raw->isOpen(); }, {});
    raw = &d;
    EXPECT_TRUE(d.showCloud());
    d.syncFromCloud();
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(d.result(), std::nullopt);
}

// ---- welcome -----------------------------------------------------------------

TEST(VaultWelcomeScreen, LayoutsBadgeAndActions) {
    Tree tree;
    const QString a = tree.vault(QStringLiteral("A"), "Alpha");
    const QString id = tree.vault(QStringLiteral("Hexed"), QByteArray(64, 'e'));
    VaultWelcomeScreenState s;
    EXPECT_TRUE(s.firstRun());
    s.setRecentVaults({QStringLiteral("  "), QString()});
    EXPECT_TRUE(s.firstRun()) << "blank entries only: first run";
    s.setRecentVaults({QStringLiteral(" "), a});
    EXPECT_FALSE(s.firstRun());
    EXPECT_EQ(s.badge(), QStringLiteral("1"));
    s.setRecentVaults({a, QStringLiteral(""), id});
    EXPECT_EQ(s.badge(), QStringLiteral("2"));
    ASSERT_EQ(s.entries().size(), 2);
    EXPECT_EQ(s.entries().at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(s.entries().at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Hexed"));

    QSignalSpy example(&s, &VaultWelcomeScreenState::openExampleRequested);
    QSignalSpy cloud(&s, &VaultWelcomeScreenState::syncFromCloudRequested);
    s.openExample();
    s.syncFromCloud();
    EXPECT_EQ(example.count(), 0) << "nothing offered, nothing asked";
    EXPECT_EQ(cloud.count(), 0);
    s.setExampleAvailable(true);
    s.openExample();
    EXPECT_EQ(example.count(), 1);

    s.setSandboxed(true);
    EXPECT_FALSE(s.showSandboxNote()) << "never in the recent layout";
    s.setRecentVaults({});
    EXPECT_TRUE(s.showSandboxNote());
    s.setSandboxed(false);
    EXPECT_FALSE(s.showSandboxNote());
}

TEST(VaultWelcomeScreen, ACancelledCreateCallsNothing) {
    VaultWelcomeScreenState s;
    s.setVaultsRoot(QStringLiteral("/vaults"));
    std::optional<CreateVaultResult> answer;
    QString askedWith;
    s.setCreateDialog([&](QQuickItem*, QString root) -> QCoro::Task<std::optional<CreateVaultResult>> {
        askedWith = root;
        co_return std::optional<CreateVaultResult>(answer);
    });
    QSignalSpy created(&s, &VaultWelcomeScreenState::createRequested);
    s.create(nullptr);
    spin();
    EXPECT_EQ(askedWith, QStringLiteral("/vaults"));
    EXPECT_EQ(created.count(), 0);
    answer = CreateVaultResult{QStringLiteral("a/b"), QStringLiteral("/vaults/a_b")};
    s.create(nullptr);
    spin();
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.at(0).at(0).toString(), QStringLiteral("a/b"));
    EXPECT_EQ(created.at(0).at(1).toString(), QStringLiteral("/vaults/a_b"));
}

// Made before the window's language is known (the settings load later): the
// texts follow the language once it is set.
TEST(VaultWelcomeScreen, TheTextsFollowTheLanguageSetAfterTheScreenWasMade) {
    setInterfaceChinese(false);
    VaultWelcomeScreenState s;
    EXPECT_EQ(s.texts().value(QStringLiteral("createNew")).toString(), QStringLiteral("Create New Vault"));
    QSignalSpy texts(&s, &VaultWelcomeScreenState::textsChanged);
    setInterfaceChinese(true);
    s.setLanguage(QStringLiteral("zh"));
    EXPECT_EQ(texts.count(), 1);
    const QVariantMap zh = s.texts();
    setInterfaceChinese(false);
    EXPECT_EQ(zh.value(QStringLiteral("createNew")).toString(), QStringLiteral("新建笔记库"));
    EXPECT_EQ(zh.value(QStringLiteral("tagline")).toString(), QStringLiteral("简单 · 安心 · 灵犀"));
    s.setLanguage(QStringLiteral("zh"));
    EXPECT_EQ(texts.count(), 1) << "the same language again changes nothing";
}
