#include "services/enc_store/vault_context.h"
#include "services/enc_store/vault_fixture.h"

#include <QtCore/QThread>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace vault_test;

namespace {

QString fingerprint(const QByteArray& bytes) { return crypto_core::sha256Hex(bytes); }

// mk.json with another iteration count of as many digits: same size.
QByteArray withIterations(const QByteArray& mk, qint64 iter) {
    Json doc = json::parse(mk).value();
    doc["iter"] = iter;
    return json::dump(doc);
}

}  // namespace

TEST_F(VaultTest, AHintChangeIsSealedIntoTheKeyGuardAtOnce) {
    auto repo = open(QStringLiteral("pw"));
    // First open on this device: nothing vouches for mk.json yet.
    EXPECT_FALSE(exists(QStringLiteral(".keyguard/mk.sealed")));
    EXPECT_FALSE(exists(QStringLiteral(".keyguard/mk.fingerprint")));
    EXPECT_EQ(keychain->peek(QStringLiteral("mk_fp_") + repo->vaultId()), std::nullopt);
    const QByteArray before = read(QStringLiteral("mk.json"));
    const QString vaultId = repo->vaultId();

    runSync(repo->setVaultPasswordHint(QStringLiteral("  the usual one  ")));
    const QByteArray mk = read(QStringLiteral("mk.json"));
    EXPECT_EQ(json::parse(mk).value()["hint"], "the usual one");
    EXPECT_EQ(repo->hint(), QStringLiteral("the usual one"));
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), mk);
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.fingerprint")), fingerprint(mk).toUtf8());
    EXPECT_EQ(keychain->peek(QStringLiteral("mk_fp_") + vaultId), fingerprint(mk));
    const QStringList backups = QDir(path(QStringLiteral(".keyguard"))).entryList({QStringLiteral("mk.json.bak.*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups[0], QStringLiteral("mk.json.bak.") + clock->nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    EXPECT_EQ(read(QStringLiteral(".keyguard/") + backups[0]), before);

    // The change survives the next open, which would otherwise put back an
    // older sealed copy, and the vault id never follows mk.json.
    auto again = open(QStringLiteral("pw"));
    EXPECT_EQ(again->hint(), QStringLiteral("the usual one"));
    EXPECT_EQ(again->vaultId(), vaultId);

    clock->advanceMs(1000);
    runSync(again->setVaultPasswordHint(QStringLiteral("   ")));
    EXPECT_FALSE(json::parse(read(QStringLiteral("mk.json"))).value().contains("hint"));
    EXPECT_EQ(again->hint(), std::nullopt);
    EXPECT_EQ(QDir(path(QStringLiteral(".keyguard"))).entryList({QStringLiteral("mk.json.bak.*")}).size(), 2);
}

TEST_F(VaultTest, AnAlteredOrDeletedMkJsonIsPutBackFromTheSealedCopy) {
    {
        auto repo = open(QStringLiteral("pw"));
        runSync(repo->setVaultPasswordHint(QStringLiteral("h")));
    }
    const QByteArray trusted = read(QStringLiteral("mk.json"));
    Json edited = json::parse(trusted).value();
    edited["iter"] = 1001;
    const std::vector<std::pair<const char*, std::optional<QByteArray>>> damage = {
        {"iter edited", json::dump(edited)},
        {"deleted", std::nullopt},
    };
    for (bool keychainWorks : {true, false}) {
        for (const auto& [name, content] : damage) {
            keychain->setFailing(!keychainWorks);
            if (content) {
                write(QStringLiteral("mk.json"), *content);
            } else {
                QFile::remove(path(QStringLiteral("mk.json")));
            }
            auto repo = open(QStringLiteral("pw"));
            EXPECT_EQ(read(QStringLiteral("mk.json")), trusted) << name << " keychain=" << keychainWorks;
            EXPECT_EQ(repo->hint(), QStringLiteral("h"));
            EXPECT_EQ(repo->params()->iter, kTestIterations);
        }
    }
    keychain->setFailing(false);
}

TEST_F(VaultTest, WithoutTrustedDataMkJsonIsTrustedOnFirstUse) {
    { open(QStringLiteral("pw")); }
    write(QStringLiteral(".keyguard/mk.fingerprint"), QByteArray(64, 'a'));
    const auto before = folderState();
    auto repo = open(QStringLiteral("pw"));
    EXPECT_EQ(folderState(), before);
    EXPECT_EQ(keychain->size(), 0);
}

TEST_F(VaultTest, AMatchingSealedCopyIsRememberedInTheKeychain) {
    {
        auto repo = open(QStringLiteral("pw"));
        runSync(repo->setVaultPasswordHint(QStringLiteral("h")));
    }
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    MemoryKeychain fresh;
    vaultKeychain = std::make_unique<VaultKeychain>(&fresh);
    auto repo = open(QStringLiteral("pw"));
    EXPECT_EQ(fresh.peek(QStringLiteral("mk_fp_") + repo->vaultId()), fingerprint(read(QStringLiteral("mk.json"))));
}

TEST_F(VaultTest, AHintNeedsAnOpenedVaultFolder) {
    auto repo = makeRepo();
    EXPECT_THROW(runSync(repo->setVaultPasswordHint(QStringLiteral("h"))), StateError);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("mk.json")));
}

TEST_F(VaultTest, KeysMkJsonDoesNotKnowAreDroppedAtItsNextWrite) {
    auto repo = open(QStringLiteral("pw"));
    Json mk = json::parse(read(QStringLiteral("mk.json"))).value();
    mk["future"] = "x";
    write(QStringLiteral("mk.json"), json::dump(mk));
    auto again = open(QStringLiteral("pw"));
    runSync(again->setVaultPasswordHint(QStringLiteral("h")));
    const Json written = json::parse(read(QStringLiteral("mk.json"))).value();
    EXPECT_FALSE(written.contains("future"));
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"salt", "iter", "kdf", "hint"}));
}

TEST_F(VaultTest, AnIndexSaveSealsMkJsonHoweverItChangedSinceTheSaveBefore) {
    auto repo = open(QStringLiteral("pw"));
    const QString mkPath = path(QStringLiteral("mk.json"));
    const QByteArray mkName = QFile::encodeName(mkPath);
    // Older than a tick of the file system's clock: a save then trusts what it
    // saw of the file, and only the file's own marks can tell it otherwise.
    auto settle = [] { QThread::msleep(120); };
    // Each change keeps the size and the modification time, as a copy that
    // keeps times does: the inode or the change time is all that differs.
    auto keepingTimes = [&](const std::function<void(const QByteArray&)>& change, const QByteArray& next) {
        struct stat before {};
        ASSERT_EQ(::stat(mkName.constData(), &before), 0);
        change(next);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, mkName.constData(), times, 0), 0);
        ASSERT_EQ(QFileInfo(mkPath).size(), static_cast<qint64>(before.st_size));
    };
    const std::vector<std::pair<const char*, std::function<void(const QByteArray&)>>> changes = {
        {"replaced by a rename",
         [&](const QByteArray& bytes) {
             const QString tmp = mkPath + QStringLiteral(".new");
             writeBytes(tmp, bytes);
             ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), mkName.constData()), 0);
         }},
        {"rewritten in place",
         [&](const QByteArray& bytes) {
             QFile f(mkPath);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_EQ(f.write(bytes), bytes.size());
         }},
    };
    const qint64 iter = json::parse(read(QStringLiteral("mk.json"))).value()["iter"].get<qint64>();
    settle();
    runSync(repo->saveIndexPublic());
    qint64 step = 0;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const QByteArray next = withIterations(read(QStringLiteral("mk.json")), iter + (++step));
        keepingTimes(change, next);
        settle();
        runSync(repo->saveIndexPublic());
        EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), next);
        EXPECT_EQ(read(QStringLiteral(".keyguard/mk.fingerprint")), fingerprint(next).toUtf8());
        // And the save after that, with nothing changed, keeps what it sealed.
        runSync(repo->saveIndexPublic());
        EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), next);
    }
}

TEST(FileStamps, AStampVouchesForItsFileOnlyOnceTheFileIsOlderThanItsClocksTick) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const qint64 wholeNowNs = qint64(now.tv_sec) * 1'000'000'000;
    const auto stamp = [](qint64 mtimeNs, qint64 ctimeNs) {
        VaultContext::FileStamp s;
        s.mtimeNs = mtimeNs;
        s.ctimeNs = ctimeNs;
        return s;
    };
    const struct {
        const char* what;
        VaultContext::FileStamp stamp;
        bool settled;
    } cases[] = {
        {"fine times 10 ms old", stamp(nowNs - 10'000'000, nowNs - 10'000'000), false},
        {"fine times 200 ms old", stamp(nowNs - 200'000'000, nowNs - 200'000'000), true},
        {"an old write changed in place just now", stamp(nowNs - 5'000'000'000, nowNs - 10'000'000), false},
        {"whole seconds, one second old", stamp(wholeNowNs - 1'000'000'000, wholeNowNs - 1'000'000'000), false},
        {"whole seconds, four seconds old", stamp(wholeNowNs - 4'000'000'000, wholeNowNs - 4'000'000'000), true},
    };
    for (const auto& c : cases) EXPECT_EQ(VaultContext::stampSettled(c.stamp), c.settled) << c.what;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("index.json.enc"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write("sealed"), 6);
    f.close();
    const std::optional<VaultContext::FileStamp> justWritten = VaultContext::stampOf(file);
    ASSERT_TRUE(justWritten);
    EXPECT_FALSE(VaultContext::stampSettled(*justWritten)) << "a file just written";
}
