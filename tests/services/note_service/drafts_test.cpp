#include "primary_save_fixture.h"

#include "platform/app_paths.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"
#include "services/save_manager/save_manager.h"

#include <QtCore/QDir>

namespace drafts_test {

using namespace save_test;

class DraftTest : public PrimarySaveTest {
protected:
    void SetUp() override {
        PrimarySaveTest::SetUp();
        support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        AppPaths::setSupportDirOverride(support);
        SaveManager::Options o;
        o.timers = timers;
        o.clock = clock;
        drafts = std::make_shared<SaveManager>(o);
        store->setDraftSaveManager(drafts);
    }
    void TearDown() override { AppPaths::setSupportDirOverride(QString()); }

    // Saves a draft, moving time on until the write is done.
    void saveDraft(const std::shared_ptr<NoteEntry>& e, const QString& text, bool seal) {
        Started s = start(store->saveDraftPayloadJson(e, text, seal));
        advance(2000);
        ASSERT_TRUE(pumpUntil([&] { return *s.done; }));
        if (*s.failure) std::rethrow_exception(*s.failure);
    }

    QString support;
    std::shared_ptr<SaveManager> drafts;
};

TEST_F(DraftTest, DraftFilesAreNamedByThePathAndStampedWithTheBase) {
    auto repo = open(QStringLiteral("pw"));
    auto a = newNote(*repo, QStringLiteral("A"));
    auto b = newNote(*repo, QStringLiteral("B"));
    const QString fa = store->draftFileForNote(*a);
    EXPECT_EQ(QFileInfo(fa).absolutePath(), QDir(support).filePath(QStringLiteral("drafts")));
    EXPECT_TRUE(QFileInfo(fa).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.draft\\.json\\.enc$"))));
    EXPECT_EQ(fa, store->draftFileForNote(*a));
    EXPECT_NE(fa, store->draftFileForNote(*b));

    const qint64 savedAt = clock->nowMs();
    saveDraft(a, QStringLiteral(R"({"payload_kind":"blocks_v1_sub","doc":{"root":[],"blocks":{}}})"), false);
    const Json saved = *json::parse(vault_test::readBytes(fa));
    QStringList keys;
    for (auto it = saved.begin(); it != saved.end(); ++it) keys << json::toQ(it.key());
    EXPECT_EQ(keys, (QStringList{"payload_kind", "doc", "format", "schema_version", "base_markdown_hash", "updated_at"}));
    EXPECT_EQ(saved["format"], "qvnote.draft");
    EXPECT_EQ(saved["updated_at"], savedAt);

    saveDraft(a, QStringLiteral(R"({"format":"custom","schema_version":7})"), false);
    const Json kept = *json::parse(vault_test::readBytes(fa));
    EXPECT_EQ(kept["format"], "custom");
    EXPECT_EQ(kept["schema_version"], 7);

    const QString text = QString::fromUtf8(vault_test::readBytes(fa));
    EXPECT_TRUE(store->isDraftMatchingBase(text, *a));
    a->setTitle(QStringLiteral("A renamed"));
    EXPECT_FALSE(store->isDraftMatchingBase(text, *a)) << "the title is part of the base";
    EXPECT_FALSE(store->isDraftMatchingBase(QStringLiteral("not json"), *a));

    // Not an object: nothing is written.
    const QByteArray before = vault_test::readBytes(fa);
    saveDraft(a, QStringLiteral("[1,2]"), false);
    EXPECT_EQ(vault_test::readBytes(fa), before);
}

TEST_F(DraftTest, SealedDraftsOpenOnlyWithTheNotePassword) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    saveDraft(entry, QStringLiteral(R"({"doc":{"root":["x"]}})"), true);
    const std::optional<QString> raw = runSync(store->tryReadDraftPayloadJson(entry, false));
    ASSERT_TRUE(raw.has_value());
    EXPECT_FALSE(raw->contains(QStringLiteral("root")));
    const std::optional<QString> plain = runSync(store->tryReadDraftPayloadJson(entry, true));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ((*json::parse(*plain))["doc"]["root"][0], "x");

    runSync(repo->notePasswords().setNotePassword(entry->id(), QStringLiteral("secret")));
    entry->meta().hasNp = true;
    EXPECT_FALSE(runSync(store->tryReadDraftPayloadJson(entry, true)).has_value()) << "no password given";
    EXPECT_FALSE(runSync(store->tryReadDraftPayloadJson(entry, true, QStringLiteral("wrong"))).has_value());
    EXPECT_TRUE(runSync(store->tryReadDraftPayloadJson(entry, true, QStringLiteral("secret"))).has_value());
}

TEST_F(DraftTest, DraftsGoWithTheirNote) {
    auto repo = open(QStringLiteral("pw"));
    auto trashed = newNote(*repo);
    auto kept = newNote(*repo);
    runSync(store->deleteDraft(kept));  // no draft yet: nothing happens
    saveDraft(trashed, QStringLiteral("{}"), false);
    saveDraft(kept, QStringLiteral("{}"), false);
    ASSERT_TRUE(QFileInfo::exists(store->draftFileForNote(*trashed)));

    runSync(store->apiDeleteNote(trashed->id()));
    EXPECT_FALSE(QFileInfo::exists(store->draftFileForNote(*trashed)));
    EXPECT_TRUE(QFileInfo::exists(store->draftFileForNote(*kept)));

    runSync(store->deleteDraft(kept));
    EXPECT_FALSE(QFileInfo::exists(store->draftFileForNote(*kept)));

    // Deleting for good also finds the draft the store wrote.
    auto gone = newNote(*repo);
    saveDraft(gone, QStringLiteral("{}"), false);
    runSync(repo->trash().moveToTrash(gone->id()));
    runSync(repo->trash().deleteForever(gone->id()));
    EXPECT_FALSE(QFileInfo::exists(store->draftFileForNote(*gone)));
}

}  // namespace drafts_test
