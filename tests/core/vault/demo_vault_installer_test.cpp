#include "core/backup/zip_archive.h"
#include "core/vault/demo_vault_installer.h"
#include "services/enc_store/vault_fixture.h"
#include "support/json_text.h"

#include <zip.h>

#include <sys/stat.h>

using namespace vault_test;

namespace {

// Assets from memory, counting loads.
class CountingAssets : public DemoVaultAssets {
public:
    std::optional<QByteArray> meta;
    std::optional<QByteArray> bundle;
    std::atomic<int> metaLoads{0};

    std::optional<QByteArray> load(const QString& name) override {
        if (name == kMetaAsset) {
            ++metaLoads;
            return meta;
        }
        return name == kBundleAsset ? bundle : std::nullopt;
    }
};

// A one-entry archive whose entry is a Unix symbolic link.
QByteArray zipWithLink(const QString& dir) {
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(QStringLiteral("link.zip")));
    int err = 0;
    zip_t* za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    static const char target[] = "/etc/passwd";
    zip_source_t* src = zip_source_buffer(za, target, sizeof(target) - 1, 0);
    const zip_int64_t idx = zip_file_add(za, "notes/evil", src, ZIP_FL_ENC_UTF_8);
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    zip_close(za);
    return readBytes(QFile::decodeName(path));
}

}  // namespace

class DemoVaultTest : public VaultTest {
protected:
    std::shared_ptr<BuiltInDemoVaultAssets> builtIn = std::make_shared<BuiltInDemoVaultAssets>(kTestIterations);
    DemoVaultInstaller installer{builtIn};
    QString parent() const { return tmp.path(); }
};

TEST_F(DemoVaultTest, TheExampleLibraryOpensWithItsPublicPasswordOnly) {
    EXPECT_TRUE(runSync(installer.isAvailable()));
    const std::optional<QString> folder = runSync(installer.install(QStringLiteral("Tessik Examples"), false, parent()));
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(runSync(DemoVaultInstaller::isInstalledDemo(*folder)));
    const Json marker = json::parse(readBytes(QDir(*folder).filePath(QStringLiteral(".builtin_demo")))).value();
    EXPECT_EQ(jsonText(marker), R"({"lang":"en+zh","bundle_version":"1","note_count":3})");

    const QString pw = DemoVaultInstaller::kBuiltInPassword;
    EXPECT_EQ(runSync(DemoVaultInstaller::passwordFor(*folder, pw)), pw);
    EXPECT_EQ(runSync(DemoVaultInstaller::passwordFor(*folder, QStringLiteral("changed setting"))), std::nullopt);
    EXPECT_EQ(runSync(DemoVaultInstaller::passwordFor(root, pw)), std::nullopt) << "not an example folder";
    EXPECT_TRUE(DemoVaultInstaller::publicPasswordNotice(pw).contains(pw));

    root = *folder;
    auto repo = open(pw);
    const QList<IndexRecord> notes = runSync(repo->list());
    ASSERT_EQ(notes.size(), 3);
    for (const IndexRecord& r : notes) EXPECT_TRUE(runSync(repo->readPrimaryJson(r.id)).has_value()) << qPrintable(r.title);
}

TEST_F(DemoVaultTest, ExistingFoldersAreReusedReplacedOrLeftAlone) {
    const QString name = QStringLiteral("Tessik Examples");
    const QString folder = *runSync(installer.install(name, false, parent()));
    writeBytes(QDir(folder).filePath(QStringLiteral("sentinel")), "mine");

    EXPECT_EQ(runSync(installer.install(name, false, parent())), folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sentinel")))) << "reused untouched";
    EXPECT_EQ(runSync(installer.install(name, true, parent())), folder);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sentinel")))) << "replaced on request";

    // A user folder of the same name, vault or not, is never deleted.
    const QString userName = QStringLiteral("Tessik 示例库");
    const QString user = QDir(parent()).filePath(userName);
    writeBytes(QDir(user).filePath(QStringLiteral("mk.json")), "{}");
    writeBytes(QDir(user).filePath(QStringLiteral("diary.txt")), "private");
    for (bool overwrite : {false, true}) {
        const std::optional<QString> installed = runSync(installer.install(userName, overwrite, parent()));
        ASSERT_TRUE(installed.has_value());
        EXPECT_EQ(*installed, QDir(parent()).filePath(userName + QStringLiteral(" (2)")));
        EXPECT_EQ(readBytes(QDir(user).filePath(QStringLiteral("diary.txt"))), QByteArray("private"));
    }
    EXPECT_TRUE(QDir(parent()).entryList({QStringLiteral(".*partial*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(DemoVaultTest, UnsafeArchiveEntriesAreRefusedBeforeAnythingIsWritten) {
    const QString dest = QDir(parent()).filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    for (const char* bad : {"../evil.txt", "/abs.txt", "a/../../x.txt", "c:/x.txt", "a\\..\\x.txt", "a/./b"}) {
        const QByteArray zip = zip_archive::writeToMemory(
            {{QStringLiteral("mk.json"), "{}"}, {QString::fromLatin1(bad), "payload"}});
        EXPECT_THROW(DemoVaultInstaller::unpackZip(zip, dest), IoError) << bad;
    }
    EXPECT_THROW(DemoVaultInstaller::unpackZip(zipWithLink(parent()), dest), IoError);
    EXPECT_TRUE(QDir(dest).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(QDir(parent()).filePath(QStringLiteral("evil.txt"))));

    DemoVaultInstaller::unpackZip(zip_archive::writeToMemory({{QStringLiteral("notes/"), QByteArray()},
                                                              {QStringLiteral("notes/a.json.enc"), "x"},
                                                              {QStringLiteral("empty"), QByteArray()}}),
                                  dest);
    EXPECT_EQ(readBytes(QDir(dest).filePath(QStringLiteral("notes/a.json.enc"))), QByteArray("x"));
    EXPECT_TRUE(QFileInfo(QDir(dest).filePath(QStringLiteral("empty"))).isFile());
}

TEST(DemoVaultMetaTest, ParsingAndLoadingOnce) {
    const struct {
        const char* text;
        bool ok;
        const char* version;
        qint64 count;
    } cases[] = {
        {R"({"lang":"en"})", true, "unknown", 0},
        {R"({"lang":"zh","bundle_version":"7","note_count":12.9})", true, "7", 12},
        {R"({"lang":""})", false, "", 0},
        {R"({"bundle_version":"7"})", false, "", 0},
        {R"({"lang":3})", false, "", 0},
        {R"({"lang":"en","note_count":"many"})", false, "", 0},
        {R"(["lang"])", false, "", 0},
        {"not json", false, "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<DemoVaultMeta> m = DemoVaultMeta::tryParse(c.text);
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        if (!m) continue;
        EXPECT_EQ(m->bundleVersion, QString::fromLatin1(c.version)) << c.text;
        EXPECT_EQ(m->noteCount, c.count) << c.text;
    }

    auto assets = std::make_shared<CountingAssets>();
    DemoVaultInstaller installer(assets);
    EXPECT_FALSE(runSync(installer.isAvailable()));
    assets->meta = R"({"lang":"en"})";
    EXPECT_FALSE(runSync(installer.isAvailable())) << "a failed first load is remembered";
    EXPECT_EQ(runSync(installer.install(QStringLiteral("x"), false, QDir::tempPath())), std::nullopt);
    EXPECT_EQ(assets->metaLoads.load(), 1);
}
