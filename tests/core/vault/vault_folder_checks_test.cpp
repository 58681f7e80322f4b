#include "core/vault/vault_folder_checks.h"
#include "core/vault/vault_open_mark.h"
#include "services/enc_store/vault_fixture.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

namespace {

class FolderTree : public ::testing::Test {
protected:
    void TearDown() override { setInterfaceChinese(false); }

    QString dir(const QString& rel) {
        const QString p = QDir(tmp.path()).filePath(rel);
        QDir().mkpath(p);
        return p;
    }
    QString file(const QString& rel, const QByteArray& content = "{}") {
        const QString p = QDir(tmp.path()).filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return p;
    }
    QString path(const QString& rel) const { return QDir(tmp.path()).filePath(rel); }
    // A vault marked by its label file only.
    QString labelledVault(const QString& rel, const QByteArray& label) {
        file(rel + QStringLiteral("/.sync/vault.label"), label);
        return path(rel);
    }

    QTemporaryDir tmp;
};

}  // namespace

TEST_F(FolderTree, EachMarkerMakesAVaultAndNothingElseDoes) {
    file(QStringLiteral("a/mk.json"));
    dir(QStringLiteral("b/notes"));
    file(QStringLiteral("c/.sync/vault.label"), "C");
    dir(QStringLiteral("d/mk.json"));               // a folder named mk.json
    file(QStringLiteral("e/notes"));                // a file named notes
    dir(QStringLiteral("f/.sync/vault.label"));     // a folder named vault.label
    dir(QStringLiteral("g"));
    file(QStringLiteral("h/.sync/other"));
    dir(QStringLiteral("target/notes"));
    dir(QStringLiteral("i"));
    QFile::link(path(QStringLiteral("target/notes")), path(QStringLiteral("i/notes")));  // followed
    struct {
        const char* folder;
        bool vault;
    } cases[] = {{"a", true},  {"b", true},  {"c", true}, {"d", false}, {"e", false},
                 {"f", false}, {"g", false}, {"h", false}, {"i", true}, {"missing", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isVaultRoot(path(QString::fromLatin1(c.folder))), c.vault) << c.folder;
    }
}

TEST_F(FolderTree, LabelsSetVaultIdsAndBlanksAside) {
    const QString lowerId(64, QLatin1Char('a'));
    const QString upperId = QStringLiteral("ABCDEF0123456789").repeated(4);
    struct {
        const char* folder;
        std::optional<QByteArray> label;
        QString expected;
    } cases[] = {
        {"Work Folder", QByteArray("  Work Journal \n"), QStringLiteral("Work Journal")},
        {"Blank", QByteArray(" \n\t "), QStringLiteral("Blank")},
        {"LowerId", lowerId.toUtf8(), QStringLiteral("LowerId")},
        {"UpperId", upperId.toUtf8(), upperId},
        {"NoLabel", std::nullopt, QStringLiteral("NoLabel")},
        {"Chinese", QByteArray("个人日记"), QString::fromUtf8("个人日记")},
    };
    for (const auto& c : cases) {
        const QString folder = dir(QString::fromLatin1(c.folder));
        if (c.label) file(QString::fromLatin1(c.folder) + QStringLiteral("/.sync/vault.label"), *c.label);
        EXPECT_EQ(readVaultLabel(folder), c.expected) << c.folder;
    }
    EXPECT_TRUE(looksLikeVaultId(QStringLiteral("  ") + lowerId + QStringLiteral("\n")));
    EXPECT_FALSE(looksLikeVaultId(upperId));
    EXPECT_FALSE(looksLikeVaultId(lowerId.left(63)));
    EXPECT_FALSE(looksLikeVaultId(lowerId + QLatin1Char('a')));
}

TEST_F(FolderTree, WhereANewVaultMayGo) {
    labelledVault(QStringLiteral("Outer"), "Outer Vault");
    labelledVault(QStringLiteral("Outer/sub/Inner"), "Inner Vault");
    dir(QStringLiteral("Outer/sub/Inner/a/b"));
    dir(QStringLiteral("Parent/Child/notes"));
    dir(QStringLiteral("Grand/Parent/Child/notes"));
    file(QStringLiteral("Plain/readme.txt"));
    file(QStringLiteral("Plain/afile"), "x");
    // A label holding a vault id names the vault by its folder.
    labelledVault(QStringLiteral("Named"), QByteArray(64, 'f'));
    struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        {"Outer", QStringLiteral("This directory is already a vault")},
        {"Outer/x", QStringLiteral("This directory is inside vault \"Outer Vault\". Cannot create a vault inside another vault")},
        // The nearest enclosing vault is named, at any depth.
        {"Outer/sub/Inner/a/b/new", QStringLiteral("This directory is inside vault \"Inner Vault\". Cannot create a vault inside another vault")},
        {"Named/new", QStringLiteral("This directory is inside vault \"Named\". Cannot create a vault inside another vault")},
        {"Parent", QStringLiteral("This directory already contains vault \"Child\". Cannot create a vault here")},
        {"Grand", std::nullopt},  // a vault two levels down is not looked for
        {"Plain", std::nullopt},
        {"Plain/new/deeper", std::nullopt},
        {"Plain/afile", std::nullopt},  // an existing file passes; creating the folder then fails
        {"Nowhere/at/all", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validateCreateVaultPath(path(QString::fromLatin1(c.path))), c.expected) << c.path;
    }
    // A trailing separator or dots name the same folder.
    EXPECT_EQ(validateCreateVaultPath(path(QStringLiteral("Outer/sub/../x/"))),
              QStringLiteral("This directory is inside vault \"Outer Vault\". Cannot create a vault inside another vault"));

    setInterfaceChinese(true);
    EXPECT_EQ(validateCreateVaultPath(path(QStringLiteral("Outer/x"))),
              QString::fromUtf8("该目录位于笔记库「Outer Vault」内部，不能在库内创建新库"));
    EXPECT_EQ(validateCreateVaultPath(path(QStringLiteral("Parent"))),
              QString::fromUtf8("该目录内已包含笔记库「Child」，不能在此创建新库"));
    EXPECT_EQ(validateCreateVaultPath(path(QStringLiteral("Outer"))), QString::fromUtf8("该目录已经是一个笔记库"));
}

TEST_F(FolderTree, WhatOpens) {
    labelledVault(QStringLiteral("Work"), "Work Journal");
    dir(QStringLiteral("Work/notes/attachments/x"));
    dir(QStringLiteral("Plain"));
    const QString notRoot = QStringLiteral("This is not a vault root. You may want to open \"Work Journal\"");
    struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        {"Work", std::nullopt},
        {"Work/notes", notRoot},
        {"Work/notes/attachments/x", notRoot},
        {"Plain", QStringLiteral("This directory is not a vault")},
        {"Plain/missing", QStringLiteral("This directory is not a vault")},
        {"Work/missing", notRoot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validateOpenVaultPath(path(QString::fromLatin1(c.path))), c.expected) << c.path;
    }
    setInterfaceChinese(true);
    EXPECT_EQ(validateOpenVaultPath(path(QStringLiteral("Work/notes"))),
              QString::fromUtf8("这不是库根目录。您可能想打开的是「Work Journal」"));
    EXPECT_EQ(validateOpenVaultPath(path(QStringLiteral("Plain"))), QString::fromUtf8("该目录不是笔记库"));
}

TEST_F(FolderTree, AFolderThatCannotBeLookedIntoIsAnError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    dir(QStringLiteral("Locked/inner"));
    QFile::setPermissions(path(QStringLiteral("Locked")), QFileDevice::ReadOwner);
    EXPECT_THROW(validateCreateVaultPath(path(QStringLiteral("Locked/inner/new"))), IoError);
    QFile::setPermissions(path(QStringLiteral("Locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
}

// ---- A vault left at its password ------------------------------------------------

namespace {

class UnfinishedVault : public vault_test::VaultTest {
protected:
    // A folder as opening it as a new vault leaves it when the password is
    // never given (the application quit at that prompt).
    QString leftAtItsPassword(const QString& name) {
        const QString folder = QDir(tmp.path()).filePath(name);
        answerNext(std::nullopt);
        auto repo = makeRepo();
        EXPECT_THROW(runSync(repo->init(folder)), StateError);
        return folder;
    }
    static std::string saltOf(const QString& folder) {
        const std::optional<Json> mk = json::parse(vault_test::readBytes(QDir(folder).filePath(QStringLiteral("mk.json"))));
        return mk ? mk->value("salt", std::string()) : std::string();
    }
};

const QString kAlreadyAVault = QStringLiteral("This directory is already a vault");

}  // namespace

TEST_F(UnfinishedVault, IsMadeAgainWhereItWasLeftWithItsKeyFile) {
    const QString folder = leftAtItsPassword(QStringLiteral("Plans"));
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("mk.json"))));
    EXPECT_TRUE(isVaultRoot(folder)) << "still a vault folder to every other check";
    EXPECT_TRUE(isUnfinishedVault(folder));
    // The open mark an app stopped at the password left there.
    vault_test::writeBytes(QDir(folder).filePath(QLatin1String(VaultOpenMark::kFileName)), R"({"pid":1})");
    EXPECT_TRUE(isUnfinishedVault(folder));
    EXPECT_EQ(validateNewVaultPath(folder), std::nullopt);
    EXPECT_EQ(validateCreateVaultPath(folder), kAlreadyAVault) << "a clone is not put into it";
    const std::string salt = saltOf(folder);

    // The password now set goes with the key file made the first time.
    answerNext(QStringLiteral("finally"));
    auto repo = makeRepo();
    runSync(repo->init(folder));
    EXPECT_EQ(prompt.reasons.last(), QStringLiteral("Set vault password for new vault"));
    EXPECT_EQ(saltOf(folder), salt);
    EXPECT_FALSE(isUnfinishedVault(folder));
    EXPECT_EQ(validateNewVaultPath(folder), kAlreadyAVault);

    // Inside another vault it stays refused.
    QDir().mkpath(QDir(tmp.path()).filePath(QStringLiteral("Outer/notes")));
    const QString inner = leftAtItsPassword(QStringLiteral("Outer/Inner"));
    EXPECT_TRUE(isUnfinishedVault(inner));
    EXPECT_EQ(validateNewVaultPath(inner),
              QStringLiteral("This directory is inside vault \"Outer\". Cannot create a vault inside another vault"));
}

// Anything beyond what the first open makes means the folder may hold
// something of the user's: it stays a vault that is not made again.
TEST_F(UnfinishedVault, AnythingMoreKeepsItAVault) {
    const char* additions[] = {
        "index.json.enc",
        "notes/0a1b2c.json.enc",
        "notes/attachments/0a1b2c/photo.png.enc",
        ".trash/0a1b2c.json.enc",
        ".keyguard/index_snapshots/20250101-000000.enc",
        ".keyguard/vault.dek.sealed",
        ".keyguard/mk.sealed",
        ".keyguard/rotation.journal",
        ".sync/vault.label",
        "todo.txt",
        "decoration_blobs/x",
    };
    int n = 0;
    for (const char* added : additions) {
        const QString folder = leftAtItsPassword(QStringLiteral("v%1").arg(n++));
        ASSERT_TRUE(isUnfinishedVault(folder)) << added;
        vault_test::writeBytes(QDir(folder).filePath(QString::fromLatin1(added)), "x");
        EXPECT_FALSE(isUnfinishedVault(folder)) << added;
        EXPECT_EQ(validateNewVaultPath(folder), kAlreadyAVault) << added;
    }
    // A link in place of a folder it makes, and a key file that is a folder.
    const QString linked = leftAtItsPassword(QStringLiteral("linked"));
    ASSERT_TRUE(QDir(QDir(linked).filePath(QStringLiteral(".trash"))).removeRecursively());
    ASSERT_TRUE(QFile::link(tmp.path(), QDir(linked).filePath(QStringLiteral(".trash"))));
    EXPECT_FALSE(isUnfinishedVault(linked));
    QDir().mkpath(QDir(tmp.path()).filePath(QStringLiteral("odd/mk.json")));
    EXPECT_FALSE(isUnfinishedVault(QDir(tmp.path()).filePath(QStringLiteral("odd"))));
    EXPECT_FALSE(isUnfinishedVault(QDir(tmp.path()).filePath(QStringLiteral("missing"))));
}
