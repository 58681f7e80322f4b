#pragma once
// A vault in a temporary folder with an in-memory keychain, a clock the test
// moves, a scripted password prompt and a small iteration count.
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "support/coro.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <deque>

namespace vault_test {

constexpr int kTestIterations = 1000;

// Answers the prompt from a queue, then with `fallback`; records the reasons.
class ScriptedPrompt {
public:
    QStringList reasons;
    std::deque<std::optional<QString>> answers;
    std::optional<QString> fallback;

    EncryptedRepo::PromptPassword fn() {
        return [this](QString reason) -> QCoro::Task<std::optional<QString>> {
            reasons << reason;
            if (!answers.empty()) {
                std::optional<QString> a = answers.front();
                answers.pop_front();
                co_return a;
            }
            co_return fallback;
        };
    }
};

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

class VaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto kc = std::make_unique<MemoryKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        vaultKeychain = std::make_unique<VaultKeychain>(keychain);
        root = QDir(tmp.path()).filePath(QStringLiteral("vault"));
        QDir().mkpath(root);
    }

    EncryptedRepo::Options options() const {
        EncryptedRepo::Options o;
        o.newVaultIterations = kTestIterations;
        o.recoveryIterations = kTestIterations;
        o.notePasswordIterations = kTestIterations;
        o.clock = clock;
        o.keychain = vaultKeychain.get();
        return o;
    }

    std::shared_ptr<EncryptedRepo> makeRepo() { return EncryptedRepo::create(prompt.fn(), {}, options()); }

    // The prompt's next answer (and only that one: answers an earlier
    // failure left unused are dropped).
    void answerNext(const std::optional<QString>& password) {
        prompt.answers.clear();
        prompt.answers.push_back(password);
    }

    // Opens (or creates) the vault at `root` with `password`.
    std::shared_ptr<EncryptedRepo> open(const std::optional<QString>& password) {
        answerNext(password);
        auto repo = makeRepo();
        runSync(repo->init(root));
        return repo;
    }

    QString path(const QString& rel) const { return QDir(root).filePath(rel); }
    QByteArray read(const QString& rel) const { return readBytes(path(rel)); }
    void write(const QString& rel, const QByteArray& bytes) const { writeBytes(path(rel), bytes); }
    bool exists(const QString& rel) const { return QFileInfo::exists(path(rel)); }

    // Every file and folder under the vault with a digest of its content, to
    // show that an operation wrote nothing.
    QMap<QString, QByteArray> folderState() const {
        QMap<QString, QByteArray> state;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString rel = QDir(root).relativeFilePath(p);
            state.insert(rel, QFileInfo(p).isDir() ? QByteArray("<dir>") : crypto_core::sha256(readBytes(p)));
        }
        return state;
    }

    // The records of the index file, opened with the repository's master key.
    Json indexDocument(EncryptedRepo& repo) const {
        const std::optional<QString> plain = repo.sealing().decryptWithMk(read(QStringLiteral("index.json.enc")));
        if (!plain) return Json();
        return json::parse(*plain).value_or(Json());
    }

    QStringList snapshotNames() const {
        return QDir(path(QStringLiteral(".keyguard/index_snapshots"))).entryList(QDir::Files | QDir::Hidden,
                                                                                 QDir::Name);
    }

    static IndexRecord record(const QString& id, const QString& title = QStringLiteral("t")) {
        return IndexRecord::make(id, QStringLiteral("note"), title, {}, false, false, false, 1000, 1000,
                                 Json::object());
    }

    QTemporaryDir tmp;
    QString root;
    MemoryKeychain* keychain = nullptr;
    std::unique_ptr<VaultKeychain> vaultKeychain;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ScriptedPrompt prompt;
};

// The AppError `f` throws; a test failure when it throws none.
template <typename F>
AppError expectAppError(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return AppError(QString());
}

// The code of the AppError `f` throws (its English text when it has no code).
template <typename F>
QString failureCode(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.code().isEmpty() ? e.en() : e.code();
    }
    return QStringLiteral("(no failure)");
}

}  // namespace vault_test
