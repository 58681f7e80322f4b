#include "core/library/new_note.h"

#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"

using namespace vault_test;

TEST(NewNoteTitle, DateAndTimeInTheLanguageOfTheWindow) {
    const QDateTime at(QDate(2026, 12, 5), QTime(7, 3));
    struct Case {
        QLocale locale;
        const char* title;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Dec 5, 2026 07:03"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Dec 5, 2026 07:03"},
        {QLocale(QLocale::Chinese, QLocale::China), "2026年12月5日 07:03"},
        // A language without its own form, and a system locale that would
        // translate month names, still give the English form.
        {QLocale(QLocale::German, QLocale::Germany), "Dec 5, 2026 07:03"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::defaultNewNoteTitle(at, c.locale), QString::fromUtf8(c.title)) << c.locale.name().toStdString();
    }
    EXPECT_EQ(library::defaultNewNoteTitle(QDateTime(QDate(2027, 1, 31), QTime(23, 59)), QLocale(QLocale::English)),
              QStringLiteral("Jan 31, 2027 23:59"));
}

TEST_F(VaultTest, ANewNoteIsWrittenBeforeItIsHandedOver) {
    auto repo = open(QStringLiteral("pw"));
    const std::shared_ptr<NoteEntry> entry = runSync(library::createNote(repo, QStringLiteral("Dec 5, 2026 07:03")));
    ASSERT_TRUE(entry);
    // The record is in the index and the first document on disk, so the
    // editor's first save has something to replace.
    ASSERT_EQ(repo->allRecords().size(), 1);
    EXPECT_EQ(repo->allRecords().front().id, entry->id());
    EXPECT_EQ(repo->allRecords().front().kind, QStringLiteral("journal"));
    EXPECT_EQ(indexDocument(*repo)["items"][0]["title"], "Dec 5, 2026 07:03");
    const std::optional<Json> doc = runSync(repo->readPrimaryJson(entry->id()));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ((*doc)["doc"]["root"].size(), 1u) << "one empty paragraph to type into";
    EXPECT_EQ(entry->file(), repo->layout().noteFile(entry->id(), QStringLiteral(".md.enc")));
}
