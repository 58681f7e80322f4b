#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/enc_store/vault_note_passwords.h"

using namespace vault_test;

namespace {


class NotePasswordTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        note = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Locked"))).id;
        legacy = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Old"), QStringLiteral("text"))).id;
        doc = *runSync(repo->readPrimaryJson(note));
    }

    Json recordJson(const QString& id) {
        const Json index = indexDocument(*repo);
        for (const Json& item : index["items"]) {
            if (item["id"] == id.toStdString()) return item;
        }
        return Json();
    }

    std::shared_ptr<EncryptedRepo> repo;
    QString note;
    QString legacy;
    Json doc;
};

}  // namespace

TEST_F(NotePasswordTest, SetOpensWithTheRightPasswordOnly) {
    clock->advanceMs(500);
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("secret"), QStringLiteral("  the usual  ")));
    EXPECT_TRUE(repo->notePasswords().noteHasNp(note));
    EXPECT_TRUE(runSync(repo->notePasswords().hasNotePassword(note)));
    EXPECT_EQ(repo->notePasswords().getNpHint(note), QStringLiteral("the usual"));
    const Json rec = recordJson(note);
    EXPECT_EQ(rec["has_np"], true);
    EXPECT_EQ(rec["np_hint"], "the usual");
    EXPECT_EQ(rec["wraps"]["np"]["iter"], kTestIterations);
    EXPECT_EQ(crypto_core::b64d(QString::fromStdString(rec["wraps"]["np"]["salt"])).size(), 16);
    EXPECT_TRUE(rec["wraps"].contains("mk"));
    EXPECT_EQ(rec["updated"], clock->nowMs());

    EXPECT_EQ(*runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("secret"))), doc);
    const Json before = recordJson(note);
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("wrong"))); }),
              QStringLiteral("NP_BAD_PASSWORD"));
    EXPECT_EQ(recordJson(note), before) << "a failed open changes nothing";

    // The key derived from the password opens it too; a wrong key does not.
    const Json np = rec["wraps"]["np"];
    const SecureBytes derived = crypto_core::deriveMkBlocking(
        QStringLiteral("secret"), MkKdfParams(QString::fromStdString(np["salt"]), np["iter"].get<int>()));
    EXPECT_EQ(*runSync(repo->readPrimaryJson(note, crypto_core::b64e(derived))), doc);
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, crypto_core::b64e(crypto_core::randKey()))); }),
              QStringLiteral("NP_BAD_PASSWORD"));
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, QStringLiteral("not base64!"))); }),
              QStringLiteral("NP_BAD_PASSWORD"));
}

TEST_F(NotePasswordTest, ProductionNotePasswordsUse200000Iterations) {
    EncryptedRepo::Options o = options();
    o.notePasswordIterations = EncryptedRepo::Options{}.notePasswordIterations;
    repo.reset();
    answerNext(QStringLiteral("pw"));
    repo = EncryptedRepo::create(prompt.fn(), {}, o);
    runSync(repo->init(root));
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("secret")));
    EXPECT_EQ(recordJson(note)["wraps"]["np"]["iter"], 200000);
    EXPECT_EQ(*runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("secret"))), doc);
}

TEST_F(NotePasswordTest, AProtectedNoteNeverOpensWithTheMasterKeyAlone) {
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("secret")));
    runSync(repo->notePasswords().setNotePassword(legacy, QStringLiteral("secret")));
    const QByteArray draft = runSync(repo->noteKeys().encryptDraftPayloadWithNoteDek(QStringLiteral("draft"), note));
    write(QStringLiteral("copy.json.enc"), *runSync(repo->noteKeys().encryptPrimaryJsonContent(note, doc)));

    const QString required = enc_errors::kNpRequired;
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note)); }), required);
    EXPECT_EQ(repo->scan().primaryReaderForWorkers()(note), std::nullopt);
    EXPECT_EQ(failureCode([&] { runSync(repo->noteKeys().readPlain(legacy)); }), required);
    EXPECT_EQ(failureCode([&] { runSync(repo->noteKeys().decryptDraftPayloadWithNoteDek(note, draft)); }), required);
    EXPECT_EQ(failureCode([&] { runSync(repo->noteKeys().noteDataKeyForRead(note)); }), required);
    EXPECT_EQ(runSync(repo->noteKeys().decryptPrimaryJsonFile(note, path(QStringLiteral("copy.json.enc")))), std::nullopt);

    // With the password every read path opens.
    const QString pw = QStringLiteral("secret");
    EXPECT_EQ(runSync(repo->noteKeys().readPlain(legacy, pw)), QStringLiteral("text"));
    EXPECT_EQ(runSync(repo->noteKeys().decryptDraftPayloadWithNoteDek(note, draft, pw)), QStringLiteral("draft"));
    EXPECT_EQ(*runSync(repo->noteKeys().decryptPrimaryJsonFile(note, path(QStringLiteral("copy.json.enc")), pw)), doc);
    EXPECT_EQ(runSync(repo->noteKeys().noteDataKeyForRead(note, pw)), runSync(repo->noteKeys().noteDataKey(note)));

    // Writing needs no note password.
    Json changed = doc;
    changed["meta"]["title"] = "Changed";
    runSync(repo->writePrimaryJson(note, changed));
    EXPECT_EQ(*runSync(repo->readPrimaryJson(note, std::nullopt, pw)), changed);
}

TEST_F(NotePasswordTest, SettingAgainReplacesTheWrapAndClearingRemovesIt) {
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("first")));
    const Json firstNp = recordJson(note)["wraps"]["np"];
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("second"), QStringLiteral("   ")));
    const Json rec = recordJson(note);
    EXPECT_NE(rec["wraps"]["np"]["salt"], firstNp["salt"]);
    EXPECT_FALSE(rec.contains("np_hint"));
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("first"))); }),
              QStringLiteral("NP_BAD_PASSWORD"));
    EXPECT_EQ(*runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("second"))), doc);

    const auto notesBefore = folderState().value(QStringLiteral("notes/") + note + QStringLiteral(".json.enc"));
    runSync(repo->notePasswords().clearNotePassword(note));
    const Json cleared = recordJson(note);
    EXPECT_EQ(cleared["has_np"], false);
    EXPECT_FALSE(cleared["wraps"].contains("np"));
    EXPECT_FALSE(cleared.contains("np_hint"));
    EXPECT_EQ(folderState().value(QStringLiteral("notes/") + note + QStringLiteral(".json.enc")), notesBefore)
        << "no note file is rewritten";
    EXPECT_EQ(*runSync(repo->readPrimaryJson(note)), doc);
    EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("second"))); }),
              enc_errors::kNpNotSet);
}

TEST_F(NotePasswordTest, RefusalsAndMissingParameters) {
    EXPECT_FALSE(repo->notePasswords().noteHasNp(QStringLiteral("unknown")));
    EXPECT_EQ(repo->notePasswords().getNpHint(QStringLiteral("unknown")), std::nullopt);
    EXPECT_EQ(failureCode([&] { runSync(repo->notePasswords().hasNotePassword(QStringLiteral("unknown"))); }),
              enc_errors::kRecordMissing);
    EXPECT_THROW(runSync(repo->notePasswords().setNotePassword(note, QString())), ArgumentError);

    // A record of another writer without "salt"/"iter", or with a count no
    // derivation can take, and one with no "mk". Notes and attachments alike.
    runSync(repo->attachments().saveAttachment("picture", note, QStringLiteral("a.png")));
    runSync(repo->notePasswords().setNotePassword(note, QStringLiteral("pw1")));
    for (const Json& iter : {Json(), Json(1e12)}) {
        runSync(repo->batchUpdateMeta({{note, [iter](IndexRecord& r) {
                                            if (iter.is_null()) {
                                                r.wraps["np"].erase("iter");
                                            } else {
                                                r.wraps["np"]["iter"] = iter;
                                            }
                                        }}}));
        EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(note, std::nullopt, QStringLiteral("pw1"))); }),
                  enc_errors::kNpParamsMissing);
        EXPECT_EQ(failureCode([&] { runSync(repo->attachments().readAttachment(note, QStringLiteral("a.png"), QStringLiteral("pw1"))); }),
                  enc_errors::kNpParamsMissing);
    }
    runSync(repo->batchUpdateMeta({{legacy, [](IndexRecord& r) { r.wraps = Json::object(); }}}));
    EXPECT_EQ(failureCode([&] { runSync(repo->notePasswords().setNotePassword(legacy, QStringLiteral("x"))); }),
              enc_errors::kNoMkWrap);
    EXPECT_EQ(failureCode([&] { runSync(repo->noteKeys().readPlain(legacy)); }), enc_errors::kNoDekWrap);
}
