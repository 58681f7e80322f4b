// Child process of the vault interop check: creates a vault with our code for
// an independent reader, or opens a vault that reader wrote, and prints what
// it found as JSON. Passwords come on standard input, never as arguments.
//
//   vault_interop_helper create <folder> <iterations> <notes>
//       stdin: password, hint
//   vault_interop_helper open <folder>
//       stdin: password, recovery key text, a value sealed with the master key
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_file_writes.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtCore/QUuid>

#include <cstdio>

namespace {

QString readLine() {
    static QTextStream in(stdin);
    return in.readLine();
}

EncryptedRepo::PromptPassword fixedPassword(const QString& password) {
    return [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; };
}

int create(const QString& folder, int iterations, int notes) {
    EncryptedRepo::Options options;
    options.newVaultIterations = iterations;
    options.recoveryIterations = iterations;
    options.notePasswordIterations = iterations;
    auto repo = EncryptedRepo::create(fixedPassword(readLine()), {}, options);
    coro::waitFor(repo->init(folder));
    coro::waitFor(repo->setVaultPasswordHint(readLine()));

    Json noteKeys = Json::object();
    for (int i = 0; i < notes; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const SecureBytes noteKey = crypto_core::randKey();
        Json wraps = Json::object();
        wraps["mk"] = repo->sealing().wrapWithMk(noteKey).toJson();
        IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("笔记 %1").arg(i),
                                          {QStringLiteral("tag-a")}, i == 0, false, false, 1700000000000 + i,
                                          1700000000500 + i, wraps);
        r.aliases = {QStringLiteral("alias %1").arg(i)};
        r.dueDateMs = 1800000000000;
        const QString body = QStringLiteral("{\"format\":\"qvnote.primary\",\"note_id\":\"%1\"}").arg(id);
        coro::waitFor(repo->fileWrites().atomicSavePublic(repo->layout().noteFile(id, QStringLiteral(".json.enc")),
                                             crypto_core::encryptTextWithDek(noteKey, body)));
        repo->insertIndexRecord(r);
        noteKeys[json::toStd(id)] = json::toStd(crypto_core::b64e(noteKey));
    }
    coro::waitFor(repo->saveIndexPublic());
    Json out = Json::object();
    out["note_keys"] = noteKeys;
    out["recovery_key"] = json::toStd(coro::waitFor(repo->recoveryKey().setupRecoveryKey()));
    out["probe"] = json::toStd(QString::fromLatin1(repo->sealing().encryptWithMk(QStringLiteral("探针 probe"))));
    std::printf("%s\n", json::dump(out).constData());
    return 0;
}

int open(const QString& folder) {
    auto repo = EncryptedRepo::create(fixedPassword(readLine()));
    coro::waitFor(repo->init(folder));
    const QString recoveryText = readLine();
    const QByteArray probe = readLine().toUtf8();

    Json records = Json::array();
    for (const IndexRecord& r : repo->allRecords()) {
        Json item = r.toJson();
        const SecureBytes noteKey = repo->sealing().unwrapWithMk(Wrapped::fromJson(r.wraps.at("mk")));
        item["note_key"] = json::toStd(crypto_core::b64e(noteKey));
        QFile note(repo->layout().noteFile(r.id, QStringLiteral(".json.enc")));
        if (note.open(QIODevice::ReadOnly)) {
            item["note_text"] = json::toStd(crypto_core::decryptTextWithDek(noteKey, note.readAll()));
        }
        records.push_back(item);
    }
    std::optional<SecureBytes> fromRecovery = coro::waitFor(repo->recoveryKey().unwrapMkWithRecoveryKey(recoveryText));
    Json out = Json::object();
    out["records"] = records;
    out["hint"] = repo->hint() ? Json(json::toStd(*repo->hint())) : Json();
    out["probe"] = repo->sealing().decryptWithMk(probe) ? Json(json::toStd(*repo->sealing().decryptWithMk(probe))) : Json();
    out["recovery_opens"] = fromRecovery &&
                            crypto_core::decryptTextWithDek(*fromRecovery, repo->sealing().encryptWithMk(QStringLiteral("x"))) ==
                                QStringLiteral("x");
    out["has_vault_dek"] = repo->hasVaultDek();
    std::printf("%s\n", json::dump(out).constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == QLatin1String("create")) return create(args[2], args[3].toInt(), args[4].toInt());
        if (args.size() == 3 && args[1] == QLatin1String("open")) return open(args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: vault_interop_helper create <folder> <iterations> <notes> | open <folder>\n");
    return 2;
}
