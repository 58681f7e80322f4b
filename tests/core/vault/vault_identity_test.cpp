#include "core/vault/vault_identity.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString sha256sum(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {file});
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef0123456789ABCDEF0123456789abcdef");

}  // namespace

TEST(VaultIdentity, BrandNewFolders) {
    struct Case {
        const char* name;
        QStringList files;   // relative paths of files to create
        QStringList folders; // relative paths of folders to create
        bool expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, true},
        {"one empty sub-folder", {}, {QStringLiteral("inner")}, true},
        {"one sub-folder holding a file", {QStringLiteral("inner/a.txt")}, {}, false},
        {"two empty sub-folders", {}, {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"a label in .sync", {QStringLiteral(".sync/vault.label")}, {}, false},
        {"a stray file", {QStringLiteral("notes.txt")}, {}, false},
        {"mk.json", {QStringLiteral("mk.json")}, {}, false},
        {"an identity", {QStringLiteral(".keyguard/vault_id")}, {}, false},
        {"a nested vault by id", {QStringLiteral("%1/mk.json").arg(kId)}, {}, false},
        {"an id-named folder without mk.json", {}, {kId}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QDir root(tmp.path());
        for (const QString& f : c.folders) root.mkpath(f);
        for (const QString& f : c.files) writeFile(root.filePath(f), f.contains(QStringLiteral("vault_id")) ? "abc" : "x");
        EXPECT_EQ(isBrandNew(tmp.path()), c.expected) << c.name;
    }
    QTemporaryDir tmp;
    EXPECT_TRUE(isBrandNew(QDir(tmp.path()).filePath(QStringLiteral("missing"))));
}

TEST(VaultIdentity, FingerprintPrefersTheIdentityThenHashesMkJson) {
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    EXPECT_EQ(fingerprintOf(tmp.path()), QString());

    // Bytes that are not valid UTF-8 would hash differently once decoded; keep
    // the fixture to text, as mk.json is.
    writeFile(root.filePath(QStringLiteral("mk.json")), "{\"v\":1,\"hint\":\"ünï\"}\n");
    EXPECT_EQ(fingerprintOf(tmp.path()), sha256sum(root.filePath(QStringLiteral("mk.json"))));

    writeFile(root.filePath(QStringLiteral(".keyguard/vault_id")), "  kg-id \n");
    EXPECT_EQ(fingerprintOf(tmp.path()), QStringLiteral("kg-id"));
    writeFile(root.filePath(QStringLiteral(".sync/active_vault_id")), "   ");
    EXPECT_EQ(fingerprintOf(tmp.path()), QStringLiteral("kg-id")) << "a blank identity is passed over";
    writeFile(root.filePath(QStringLiteral(".sync/active_vault_id")), "active\n");
    EXPECT_EQ(fingerprintOf(tmp.path()), QStringLiteral("active"));
}

TEST(VaultIdentity, DisplayNamesHintsAndRecoveryEntries) {
    QTemporaryDir tmp;
    const QString vault = QDir(tmp.path()).filePath(QStringLiteral("Work Notes"));
    QDir().mkpath(vault);
    const QString label = QDir(vault).filePath(QStringLiteral(".sync/vault.label"));
    struct Case {
        std::optional<QByteArray> label;
        QString expected;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, QStringLiteral("Work Notes")},
                                           {QByteArray("  "), QStringLiteral("Work Notes")},
                                           {QByteArray(" 日记 \n"), QStringLiteral("日记")}}) {
        QFile::remove(label);
        if (c.label) writeFile(label, *c.label);
        EXPECT_EQ(displayNameFor(vault), c.expected);
    }
    EXPECT_EQ(displayNameFor(vault + QStringLiteral("/")), QStringLiteral("日记"));

    const QString mk = QDir(vault).filePath(QStringLiteral("mk.json"));
    EXPECT_EQ(readVaultPasswordHint(vault), std::nullopt);
    EXPECT_FALSE(vaultHasRecoveryKey(vault));
    writeFile(mk, R"({"hint":"  the cat  ","recovery":null})");
    EXPECT_EQ(readVaultPasswordHint(vault), QStringLiteral("the cat"));
    EXPECT_FALSE(vaultHasRecoveryKey(vault));
    writeFile(mk, R"({"hint":"   ","recovery":{"v":1}})");
    EXPECT_EQ(readVaultPasswordHint(vault), std::nullopt);
    EXPECT_TRUE(vaultHasRecoveryKey(vault));
    writeFile(mk, "not json");
    EXPECT_EQ(readVaultPasswordHint(vault), std::nullopt);
    EXPECT_FALSE(vaultHasRecoveryKey(vault));
}

TEST(VaultIdentity, LabelsAndDefaultPlaces) {
    QTemporaryDir tmp;
    const QString docs = tmp.path();
    const QString root = defaultVaultsRoot(docs);
    EXPECT_EQ(root, QDir(docs).filePath(QStringLiteral("TesVaults")));
    EXPECT_TRUE(QFileInfo(root).isDir());
    const QString vault = defaultVaultPath(docs);
    EXPECT_EQ(vault, QDir(root).filePath(QStringLiteral("MyNotes")));
    EXPECT_FALSE(QFileInfo::exists(vault)) << "the default vault is not made by asking for it";

    QDir().mkpath(vault);
    ensureVaultLabel(vault);
    QFile label(QDir(vault).filePath(QStringLiteral(".sync/vault.label")));
    ASSERT_TRUE(label.open(QIODevice::ReadOnly));
    EXPECT_EQ(label.readAll(), QByteArray("My Notes"));
    label.close();
    // An existing label, even an empty one, is never changed.
    ASSERT_TRUE(label.open(QIODevice::WriteOnly | QIODevice::Truncate));
    label.close();
    ensureVaultLabel(vault);
    EXPECT_EQ(QFileInfo(label.fileName()).size(), 0);
}

TEST(VaultIdentity, CanonicalPathsNameOneVault) {
    struct Case {
        QString a, b;
        bool same;
    };
    for (const Case& c : std::vector<Case>{{"/v/a", "/v/a/", true},
                                           {"/v/./b/../a", "/v/a", true},
                                           {"/v\\a", "/v/a", true},
                                           {"/v/a", "/v/A", false},
                                           {"/v/a", "/v/ab", false}}) {
        EXPECT_EQ(sameVault(c.a, c.b), c.same) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
    EXPECT_EQ(canon(QStringLiteral("C:\\x\\y")).contains(QLatin1Char('\\')), false);
}

TEST(VaultIdentity, LabelWritingSanitisesAndStampsTheRename) {
    struct Case {
        QString name;
        QString stored;
    };
    const QString longName = QStringLiteral("n").repeated(99) + QStringLiteral(" tail");
    for (const Case& c : std::vector<Case>{{QStringLiteral("a/b:c"), QStringLiteral("abc")},
                                           {QStringLiteral("???"), QStringLiteral("Untitled")},
                                           {QStringLiteral(" Work\tJournal\n"), QStringLiteral("WorkJournal")},
                                           {QStringLiteral("日记 <2025>"), QStringLiteral("日记 2025")},
                                           {longName, QStringLiteral("n").repeated(99)}}) {
        EXPECT_EQ(sanitizeVaultDisplayName(c.name), c.stored) << c.name.toStdString();
    }
    QTemporaryDir tmp;
    writeVaultLabel(tmp.path(), QStringLiteral("a/b:c"));
    QFile label(vaultLabelPath(tmp.path()));
    ASSERT_TRUE(label.open(QIODevice::ReadOnly));
    EXPECT_EQ(label.readAll(), QByteArray("abc"));

    writeVaultLabelMeta(tmp.path(), QDateTime(QDate(2025, 3, 1), QTime(9, 15, 30, 250), QTimeZone(3600)));
    QFile meta(vaultLabelMetaPath(tmp.path()));
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    EXPECT_EQ(meta.readAll(), QByteArray(R"({"displayNameUpdatedAt":"2025-03-01T08:15:30.250Z"})"));
}

TEST(VaultIdentity, OtherVaultsLeaveOutTheOpenOneAndMissingFolders) {
    QTemporaryDir tmp;
    const QString a = QDir(tmp.path()).filePath(QStringLiteral("A")), b = QDir(tmp.path()).filePath(QStringLiteral("B"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QString gone = QDir(tmp.path()).filePath(QStringLiteral("gone"));
    const QStringList recent{a, gone, b};
    EXPECT_EQ(otherVaultPaths(recent, std::nullopt), (QStringList{a, b}));
    EXPECT_EQ(otherVaultPaths(recent, a.toUpper() + QStringLiteral("//")), (QStringList{b}));
    EXPECT_EQ(normPath(QStringLiteral(" C:\\Vaults\\Work\\ ")), QStringLiteral("c:/vaults/work"));
}
