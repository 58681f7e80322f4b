#pragma once
// An open vault with notes whose data keys the test knows, so that it can
// look inside attachment files and lay down files the way another device or
// an older version would.
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_sealing.h"

namespace vault_test {


class OpenVaultTest : public VaultTest {
protected:
    static constexpr int kNpIterations = 1000;

    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
    }

    // A note record with a fresh data key; with `npPassword` also its "np" wrap.
    SecureBytes addNote(const QString& id, const std::optional<QString>& npPassword = std::nullopt) {
        SecureBytes dek = crypto_core::randKey();
        Json wraps = Json::object();
        wraps["mk"] = repo->sealing().wrapWithMk(dek).toJson();
        if (npPassword) {
            const MkKdfParams params = MkKdfParams::newDefault(kNpIterations);
            Json np = crypto_core::wrapDek(crypto_core::deriveMkBlocking(*npPassword, params), dek).toJson();
            np["salt"] = json::toStd(params.salt);
            np["iter"] = kNpIterations;
            wraps["np"] = np;
        }
        IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), id, {}, false, false, npPassword.has_value(),
                                          1000, 1000, wraps);
        repo->insertIndexRecord(r);
        runSync(repo->saveIndexPublic());
        return dek;
    }

    static QString attRel(const QString& noteId, const QString& file) {
        return QStringLiteral("notes/attachments/") + noteId + QLatin1Char('/') + file + QStringLiteral(".enc");
    }

    // The plaintext inside an attachment file (alias payloads as they are).
    QByteArray openAtt(const SecureBytes& dek, const QString& noteId, const QString& file) const {
        return crypto_core::decryptBytesWithDek(dek, read(attRel(noteId, file)));
    }

    // Writes an attachment file directly, as sync or an older version would.
    void putAtt(const SecureBytes& dek, const QString& noteId, const QString& file, const QByteArray& plain) {
        write(attRel(noteId, file), crypto_core::encryptBytesWithDek(dek, plain));
    }

    static QByteArray alias(const QString& target) {
        return QByteArray("{\"qv_alias_v1\":1,\"target\":\"") + target.toUtf8() + "\"}";
    }

    QString save(const QString& noteId, const QString& name, const QByteArray& bytes) {
        return runSync(repo->attachments().saveAttachment(bytes, noteId, name));
    }

    QByteArray load(const QString& noteId, const QString& name, std::optional<QString> np = std::nullopt) {
        return runSync(repo->attachments().readAttachment(noteId, name, np));
    }

    // The master key, derived the way the vault does.
    SecureBytes masterKey(const QString& password = QStringLiteral("pw")) const {
        return crypto_core::deriveMkBlocking(password, *repo->params());
    }

    std::shared_ptr<EncryptedRepo> repo;
};

}  // namespace vault_test
