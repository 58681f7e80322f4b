// The key derived to check a typed password is handed to the open that
// follows, once, and only for the same vault, key parameters and password.
#include "services/enc_store/checked_key_handoff.h"
#include "services/enc_store/enc_store_errors.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/index_store.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/vault_fixture.h"
#include "utils/json.h"
#include "utils/thread_hand_over.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QtCore/QDateTime>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <functional>

using namespace vault_test;

namespace {

class CheckedKeyHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        checked_key_handoff::setClockForTests([this] { return nowMs; });
    }
    void TearDown() override {
        checked_key_handoff::clear();
        checked_key_handoff::setClockForTests({});
    }
    qint64 nowMs = 1'000'000;
};

// The titles of the records a check handed on, once their decode has ended
// (none when it did not decode).
QStringList decodedTitles(checked_key_handoff::OpenedIndex& opened) {
    opened.decoding.waitForFinished();
    EXPECT_EQ(opened.decoding.resultCount(), 1);
    if (opened.decoding.resultCount() != 1 || !opened.decoding.result()) return {};
    IndexStore store(std::make_shared<VaultContext>());
    store.adoptPrepared(opened.decoding.result());
    QStringList titles;
    store.forEach([&titles](const IndexRecord& r) { titles.push_back(r.title); });
    return titles;
}

}  // namespace

TEST_F(CheckedKeyHandoffTest, TheKeyGoesOnlyToTheSameVaultParametersAndPasswordOnceWhileFresh) {
    const MkKdfParams params(QStringLiteral("c2FsdA=="), 1000);
    const SecureBytes key(QByteArrayLiteral("0123456789abcdef0123456789abcdef").constData(), 32);
    struct Case {
        const char* what;
        QString root;
        MkKdfParams params;
        QString password;
        qint64 laterMs;
        bool handed;
    };
    const QString root = QStringLiteral("/vaults/a");
    const std::vector<Case> cases{
        {"same", root, params, QStringLiteral("pw"), 0, true},
        {"at the end of its time", root, params, QStringLiteral("pw"), checked_key_handoff::kKeepMs, true},
        {"stale", root, params, QStringLiteral("pw"), checked_key_handoff::kKeepMs + 1, false},
        {"clock went back", root, params, QStringLiteral("pw"), -1, false},
        {"other password", root, params, QStringLiteral("pw "), 0, false},
        {"other vault", QStringLiteral("/vaults/b"), params, QStringLiteral("pw"), 0, false},
        {"other salt", root, MkKdfParams(QStringLiteral("b3RoZXI="), 1000), QStringLiteral("pw"), 0, false},
        {"other rounds", root, MkKdfParams(params.salt, 1001), QStringLiteral("pw"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        checked_key_handoff::put(root, params, QStringLiteral("pw"), key);
        nowMs += c.laterMs;
        std::optional<checked_key_handoff::Checked> got = checked_key_handoff::take(c.root, c.params, c.password);
        EXPECT_EQ(got.has_value(), c.handed);
        if (got) {
            EXPECT_TRUE(got->key == key);
            EXPECT_FALSE(got->index.has_value());
        }
        // Whatever the answer, nothing is left for a second taker.
        EXPECT_FALSE(checked_key_handoff::take(root, params, QStringLiteral("pw")).has_value());
    }
}

TEST_F(CheckedKeyHandoffTest, TheOpenedIndexTravelsWithTheKeyAndGoesWithIt) {
    const MkKdfParams params(QStringLiteral("c2FsdA=="), 1000);
    const SecureBytes key(QByteArrayLiteral("0123456789abcdef0123456789abcdef").constData(), 32);
    const QString root = QStringLiteral("/vaults/a");
    auto opened = [] {
        checked_key_handoff::OpenedIndex index;
        index.fileBytes = QByteArrayLiteral("sealed bytes");
        index.records.push_back({IndexRecord::make(QStringLiteral("n1"), QStringLiteral("note"), QStringLiteral("first"),
                                                  {}, false, false, false, 1000, 1000, Json::object()),
                                 QByteArray()});
        return index;
    };

    checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
    std::optional<checked_key_handoff::Checked> got = checked_key_handoff::take(root, params, QStringLiteral("pw"));
    ASSERT_TRUE(got && got->index);
    EXPECT_EQ(got->index->fileBytes, QByteArrayLiteral("sealed bytes"));
    ASSERT_EQ(got->index->records.size(), 1u);
    EXPECT_EQ(got->index->records.front().record.title, QStringLiteral("first"));

    // A later check without an index (a new vault) drops the earlier one, and
    // a lock drops both.
    checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
    checked_key_handoff::put(root, params, QStringLiteral("pw"), key);
    got = checked_key_handoff::take(root, params, QStringLiteral("pw"));
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->index.has_value());
    checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
    checked_key_handoff::clear();
    EXPECT_FALSE(checked_key_handoff::take(root, params, QStringLiteral("pw")).has_value());
}

// The decode's records and the file's stamp are made on workers, and freed by
// whichever holder lets go of the index last, read or not: under the thread
// sanitiser each way of letting go is reported unless the index takes them
// over from the workers first.
TEST_F(CheckedKeyHandoffTest, AnIndexLetGoUnreadTakesOverWhatItsWorkersMade) {
    const MkKdfParams params(QStringLiteral("c2FsdA=="), 1000);
    const SecureBytes key(QByteArrayLiteral("0123456789abcdef0123456789abcdef").constData(), 32);
    const QString root = QStringLiteral("/vaults/a");
    // A pool of its own, alive past every drop: nothing else its thread
    // hands over, nor its end, orders what it made before them.
    QThreadPool pool;
    auto opened = [&pool] {
        checked_key_handoff::OpenedIndex index;
        index.decoding = thread_hand_over::run(&pool, [] { return IndexStore::prepare(std::vector<StoredRecord>{}); });
        index.heldOnDisk = thread_hand_over::run(&pool, [] { return std::optional(VaultContext::FileStamp{1, 2, 3, 4, 5}); });
        // Inside Qt, which the sanitiser does not see; reading a result
        // would order it through the future's lock.
        index.decoding.waitForFinished();
        index.heldOnDisk.waitForFinished();
        return index;
    };
    struct Case {
        const char* what;
        std::function<void()> letGo;
    };
    const std::vector<Case> cases{
        {"by its taker",
         [&] {
             checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
             std::optional<checked_key_handoff::Checked> got = checked_key_handoff::take(root, params, QStringLiteral("pw"));
             ASSERT_TRUE(got && got->index);
             EXPECT_TRUE(got->index->decoding.isFinished());
             EXPECT_TRUE(got->index->heldOnDisk.isFinished());
         }},
        {"replaced by a later check's",
         [&] {
             checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
             checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
         }},
        {"stale when asked for", [&] {
             checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
             nowMs += checked_key_handoff::kKeepMs + 1;
             EXPECT_FALSE(checked_key_handoff::take(root, params, QStringLiteral("pw")).has_value());
         }},
        {"by a lock", [&] {
             checked_key_handoff::put(root, params, QStringLiteral("pw"), key, opened());
             checked_key_handoff::clear();
         }},
        {"moved over", [&] {
             checked_key_handoff::OpenedIndex index = opened();
             index = opened();
             EXPECT_TRUE(index.heldOnDisk.isValid());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.letGo();
        checked_key_handoff::clear();
    }
}

TEST_F(VaultTest, AVaultOpensWithTheKeyItsPasswordCheckDerived) {
    {
        auto repo = open(QStringLiteral("pw"));
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("kept")));
    }
    // The key guard's note that the index is sealed, lost: the open writes it again.
    const QString markers = QStringLiteral(".keyguard/migrations.json");
    const auto sealedMarked = [&] { return json::parse(read(markers)).value_or(Json::object()).value("index_sealed", false); };
    ASSERT_TRUE(sealedMarked());
    Json kept = *json::parse(read(markers));
    kept.erase("index_sealed");
    write(markers, json::dump(kept));

    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    auto repo = open(QStringLiteral("pw"));
    EXPECT_TRUE(repo->isUnlocked());
    ASSERT_EQ(runSync(repo->list()).size(), 1u);
    EXPECT_EQ(runSync(repo->list()).front().title, QStringLiteral("kept"));
    EXPECT_TRUE(sealedMarked());
    repo.reset();

    // A checked password does not open the vault for another one.
    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    EXPECT_EQ(expectAppError([&] { open(QStringLiteral("wrong")); }).en(),
              QStringLiteral("Password incorrect or cancelled"));
}

// The password check decodes the index; the open uses those records only if
// the file still holds the very bytes they came from.
TEST_F(VaultTest, AnIndexChangedBetweenThePasswordCheckAndTheOpenIsReadAgain) {
    const QString indexFile = QStringLiteral("index.json.enc");
    QByteArray first;
    QByteArray later;
    {
        auto repo = open(QStringLiteral("pw"));
        repo->insertIndexRecord(record(QStringLiteral("n1"), QStringLiteral("first")));
        runSync(repo->saveIndexPublic());
        first = read(indexFile);
        QList<QPair<QString, EncryptedRepo::Updater>> rename;
        rename.append({QStringLiteral("n1"), [](IndexRecord& r) { r.title = QStringLiteral("later"); }});
        runSync(repo->batchUpdateMeta(rename, true));
        runSync(repo->saveIndexPublic());
        later = read(indexFile);
    }
    ASSERT_NE(first, later);
    // Same length: a check by size (and a time the replacement keeps) would
    // take one for the other.
    ASSERT_EQ(first.size(), later.size());

    struct Case {
        const char* what;
        std::function<void()> change;  // between the check and the open
        QString title;                 // the open's title, or empty when the open fails
    };
    const std::vector<Case> cases{
        {"unchanged", [] {}, QStringLiteral("first")},
        {"replaced by a later index of the same size and time",
         [&] {
             const QDateTime time = QFileInfo(path(indexFile)).lastModified();
             write(indexFile, later);
             QFile f(path(indexFile));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
         },
         QStringLiteral("later")},
        {"damaged", [&] { write(indexFile, QByteArray(first.size(), 'x')); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(indexFile, first);
        ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
        c.change();
        if (c.title.isEmpty()) {
            EXPECT_FALSE(expectAppError([&] { open(QStringLiteral("pw")); }).en().isEmpty());
            continue;
        }
        auto repo = open(QStringLiteral("pw"));
        const QList<IndexRecord> listed = runSync(repo->list());
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed.front().title, c.title);
    }
}

// A save that lands while the check derives the key replaces the file the
// check read first: what the check hands on is the index the open will find.
// A large index's text, decoded from its base64 while the key derives, is
// then decoded again from the new file.
TEST_F(VaultTest, APasswordCheckHandsOnTheIndexASaveReplacedDuringItsDerivation) {
    const QString indexFile = QStringLiteral("index.json.enc");
    for (const int count : {1, 5000}) {
        SCOPED_TRACE(count);
        root = QDir(tmp.path()).filePath(QStringLiteral("vault-%1").arg(count));
        QByteArray first;
        QByteArray later;
        {
            answerNext(QStringLiteral("pw"));
            auto repo = EncryptedRepo::create(prompt.fn(), {}, options());
            runSync(repo->init(root));
            // The large index's titles make its text of megabytes.
            const QString title = count > 1 ? QString(300, QLatin1Char('f')) : QStringLiteral("first");
            for (int i = 0; i < count; ++i) repo->insertIndexRecord(record(QStringLiteral("n%1").arg(i), title));
            runSync(repo->saveIndexPublic());
            first = read(indexFile);
            if (count > 1) {
                ASSERT_GT(first.size(), 2'000'000);
            }
            QList<QPair<QString, EncryptedRepo::Updater>> rename;
            rename.append({QStringLiteral("n0"), [](IndexRecord& r) { r.title = QStringLiteral("later"); }});
            runSync(repo->batchUpdateMeta(rename, true));
            runSync(repo->saveIndexPublic());
            later = read(indexFile);
        }
        ASSERT_NE(first, later);
        atomic_file::replaceFile(path(indexFile), first);

        // The save lands once the key is derived and the first file was read
        // ahead: a timer on this thread could not tell whether it came before
        // the check's last look at the file or after it.
        std::atomic<int> landed{0};
        const QString target = path(indexFile);
        checked_key_handoff::setAfterDerivationForTests([&landed, target, later] {
            atomic_file::replaceFile(target, later);
            ++landed;
        });
        const bool ok = runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw")));
        checked_key_handoff::setAfterDerivationForTests({});
        ASSERT_TRUE(ok);
        ASSERT_EQ(landed.load(), 1);
        const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
        std::optional<checked_key_handoff::Checked> handed =
            checked_key_handoff::take(QDir::cleanPath(QDir(root).absolutePath()), mk.params, QStringLiteral("pw"));
        ASSERT_TRUE(handed && handed->index);
        EXPECT_EQ(handed->index->fileBytes, later);
        const QStringList titles = decodedTitles(*handed->index);
        ASSERT_EQ(titles.size(), count);
        EXPECT_EQ(titles.count(QStringLiteral("later")), 1);
    }
}

// The check answers once the key opens the index; its text is decoded after
// that. A text that is no index still counts as the password's, hands on no
// records, and the open reads the file again and refuses it as before.
TEST_F(VaultTest, AnIndexTheKeyOpensButThatDoesNotDecodeIsRefusedByTheOpen) {
    { auto repo = open(QStringLiteral("pw")); }
    const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
    const SecureBytes key = crypto_core::deriveMkBlocking(QStringLiteral("pw"), mk.params);
    const QString vault = QDir::cleanPath(QDir(root).absolutePath());
    struct Case {
        const char* what;
        QByteArray text;
    };
    const std::vector<Case> cases{
        {"items not a list", QByteArrayLiteral("{\"version\":1,\"items\":5}")},
        {"not JSON", QByteArrayLiteral("{\"version\":1,\"items\":[")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("index.json.enc"), crypto_core::encryptBytesWithDek(key, c.text));
        ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
        std::optional<checked_key_handoff::Checked> handed = checked_key_handoff::take(vault, mk.params, QStringLiteral("pw"));
        ASSERT_TRUE(handed && handed->index);
        EXPECT_TRUE(decodedTitles(*handed->index).isEmpty());
        EXPECT_FALSE(handed->index->decoding.result());

        ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
        EXPECT_EQ(expectAppError([&] { open(QStringLiteral("pw")); }).en(),
                  QStringLiteral("Password incorrect or cancelled"));
    }
}

TEST_F(VaultTest, TheOpenUsesTheRecordsTheCheckOpenedFromTheBytesTheFileStillHolds) {
    {
        auto repo = open(QStringLiteral("pw"));
        repo->insertIndexRecord(record(QStringLiteral("n1"), QStringLiteral("on disk")));
        runSync(repo->saveIndexPublic());
    }
    // What the check left stands in for the file: a second decode would show
    // the title on disk instead.
    const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
    const SecureBytes key = crypto_core::deriveMkBlocking(QStringLiteral("pw"), mk.params);
    checked_key_handoff::OpenedIndex handed;
    handed.fileBytes = read(QStringLiteral("index.json.enc"));
    handed.records.push_back({record(QStringLiteral("n1"), QStringLiteral("handed")), QByteArray()});
    checked_key_handoff::put(QDir::cleanPath(QDir(root).absolutePath()), mk.params, QStringLiteral("pw"), key,
                             std::move(handed));

    auto repo = open(QStringLiteral("pw"));
    const QList<IndexRecord> listed = runSync(repo->list());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().title, QStringLiteral("handed"));
}

// The check's decode hashes the ids as its lanes make the records, and the
// lookup table is filled from those hashes: every id of a large index is
// found, and an id given twice finds its first record, as a table made
// after the records would. The larger index is read in pieces into memory
// made ready while the key derives.
TEST_F(VaultTest, TheRecordsACheckDecodedAreFoundByTheirIds) {
    { auto repo = open(QStringLiteral("pw")); }
    const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
    const SecureBytes key = crypto_core::deriveMkBlocking(QStringLiteral("pw"), mk.params);
    constexpr int kSecond = 4000;  // in a later slice than the first
    for (const auto& [kCount, twice] : std::vector<std::pair<int, bool>>{{5000, false}, {5000, true}, {30000, true}}) {
        SCOPED_TRACE(testing::Message() << kCount << (twice ? " records, an id given twice" : " records, every id once"));
        std::vector<QByteArray> items;
        for (int i = 0; i < kCount; ++i) {
            const bool again = twice && i == kSecond;
            items.push_back(index_codec::encodeRecord(record(QStringLiteral("n%1").arg(again ? 7 : i),
                                                             again ? QStringLiteral("again") : QStringLiteral("t%1").arg(i)),
                                                      true));
        }
        write(QStringLiteral("index.json.enc"), crypto_core::encryptBytesWithDek(key, index_codec::joinItems(items)));
        ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
        auto repo = open(QStringLiteral("pw"));
        ASSERT_EQ(runSync(repo->list()).size(), kCount);
        for (int i = 0; i < kCount; ++i) {
            if (twice && i == kSecond) continue;
            const std::optional<IndexRecord> found = repo->recordCopy(QStringLiteral("n%1").arg(i));
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(found->title, QStringLiteral("t%1").arg(i));
        }
        EXPECT_EQ(repo->recordCopy(QStringLiteral("n%1").arg(kSecond)).has_value(), !twice);
    }
}

// A large index's decode starts before its text is decrypted: a text whose
// tag does not verify, or another password's, hands nothing on (and leaves
// no worker waiting), and the vault's own password then hands on every record.
TEST_F(VaultTest, ALargeIndexIsDecodedOnlyOnceItsTagVerifies) {
    constexpr int kCount = 5000;
    {
        auto repo = open(QStringLiteral("pw"));
        for (int i = 0; i < kCount; ++i) {
            repo->insertIndexRecord(record(QStringLiteral("n%1").arg(i), QString(300, QLatin1Char('t'))));
        }
        runSync(repo->saveIndexPublic());
    }
    const QString indexFile = QStringLiteral("index.json.enc");
    const QByteArray saved = read(indexFile);
    ASSERT_GT(saved.size(), 2'000'000);
    const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
    const QString vault = QDir::cleanPath(QDir(root).absolutePath());
    // One base64 digit of the ciphertext changed (where the threads that
    // open a large text share it out, and at its ends): its bytes differ
    // there and its tag no longer verifies.
    Json sealed = json::parse(saved).value();
    auto alteredAt = [&](const char* member, double where) {
        Json j = sealed;
        QByteArray text = json::toQ(j[member].get<std::string>()).toLatin1();
        const qsizetype at = std::min(text.size() - 3, static_cast<qsizetype>(double(text.size()) * where));
        text[at] = text[at] == 'A' ? 'B' : 'A';
        j[member] = text.toStdString();
        return json::dump(j);
    };
    struct Case {
        const char* what;
        QByteArray file;
        QString password;
    };
    const std::vector<Case> cases{
        {"the text's middle altered", alteredAt("ct", 0.5), QStringLiteral("pw")},
        {"its first block altered", alteredAt("ct", 0.0), QStringLiteral("pw")},
        {"its quarter altered", alteredAt("ct", 0.25), QStringLiteral("pw")},
        {"its last block altered", alteredAt("ct", 1.0), QStringLiteral("pw")},
        {"its tag altered", alteredAt("mac", 0.5), QStringLiteral("pw")},
        {"the file cut", saved.left(saved.size() - 100), QStringLiteral("pw")},
        {"another password", saved, QStringLiteral("other")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(indexFile, c.file);
        EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, c.password)));
        EXPECT_FALSE(checked_key_handoff::take(vault, mk.params, c.password).has_value());
        // The open refuses it as it refuses any damaged index, in both languages.
        const AppError e = expectAppError([&] { open(c.password); });
        EXPECT_EQ(e.code(), enc_errors::kRefused) << e.what();
        EXPECT_FALSE(e.zh().isEmpty());
    }
    write(indexFile, saved);
    {
        auto repo = open(QStringLiteral("pw"));
        EXPECT_EQ(runSync(repo->list()).size(), kCount);
        EXPECT_EQ(repo->recordCopy(QStringLiteral("n%1").arg(kCount - 1))->id, QStringLiteral("n%1").arg(kCount - 1));
    }
    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    std::optional<checked_key_handoff::Checked> handed = checked_key_handoff::take(vault, mk.params, QStringLiteral("pw"));
    ASSERT_TRUE(handed && handed->index);
    EXPECT_EQ(decodedTitles(*handed->index).size(), kCount);
}

TEST_F(VaultTest, AnOpenThatFailsBeforeItsUnlockLeavesNothingChecked) {
    {
        auto repo = open(QStringLiteral("pw"));
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("kept")));
    }
    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    // The notes stay, the index goes: the open stops before it asks for the password.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("index.json.enc"))));
    EXPECT_EQ(expectAppError([&] { open(QStringLiteral("pw")); }).code(), enc_errors::indexMissing().code());

    const MkFile mk = MkFile::parse(read(QStringLiteral("mk.json")));
    EXPECT_FALSE(checked_key_handoff::take(QDir::cleanPath(QDir(root).absolutePath()), mk.params, QStringLiteral("pw"))
                     .has_value());
}
