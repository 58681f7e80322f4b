#include "services/knowledge_service/knowledge_service.h"
#include "support/coro.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtTest/QSignalSpy>

namespace {

// ---------------------------------------------------------------- extraction

struct LinkCase {
    const char* name;
    QString text;
    QStringList expected;
};

class LegacyLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LegacyLinks, Extract) {
    EXPECT_EQ(KnowledgeService::extractOutgoingLinks(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LegacyLinks,
    ::testing::Values(LinkCase{"label_after_bar", "see [[ Project Plan |the plan]] now", {"project plan"}},
                      LinkCase{"line_break_is_not_a_link", "[[broken\nlink]]", {}},
                      LinkCase{"empty_and_blank", "[[]] and [[   ]] and [[|label]]", {}},
                      LinkCase{"heading_anchor_kept", "[[Note#Section]]", {"note#section"}},
                      LinkCase{"each_target_once_in_order", "[[B]] [[a]] [[b]] [[A|x]]", {"b", "a"}},
                      LinkCase{"shortest_match", "[[one]] text ]] [[two]]", {"one", "two"}},
                      LinkCase{"cjk_titles",
                               QStringLiteral("参见[[日记 2024]]和[[花园]]"),
                               {QStringLiteral("日记 2024"), QStringLiteral("花园")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrimaryLinks, WikiSpansAndWhiteboardCards) {
    const Json primary = parseJson(R"({"doc":{"blocks":{
        "b1":{"type":"paragraph","content":{"text":"x","spans":[
            {"kind":"wikilink","data":{"target":"Garden"}},
            {"type":"wiki","data":{"target":"Plan"}},
            {"kind":"bold","data":{"target":"Not A Link"}},
            {"kind":"wiki","data":{"target":""}}]}},
        "b2":{"type":"canvas","content":{"canvas_data":{
            "nodes":[{"id":"n1","type":"note_ref","target_note_id":"g","target_title":"GARDEN"},
                     {"id":"n2","type":"note_ref","target_note_id":"d","target_title":"Diary"},
                     {"id":"n3","type":"text","text":"[[Ignored]]"}],
            "edges":[{"id":"e1","from":"n1","to":"n2"}]}}},
        "b3":{"type":"canvas","content":{"spans":[],"canvas_data":{"nodes":[{"id":"n","type":"note_ref","target_title":"Hidden"}]}}}
    }}})");
    EXPECT_EQ(KnowledgeService::extractOutgoingLinksFromPrimaryJson(primary), (QStringList{"garden", "plan", "diary"}));
    EXPECT_TRUE(KnowledgeService::extractOutgoingLinksFromPrimaryJson(parseJson(R"({"doc":[]})")).isEmpty());
}

// ---------------------------------------------------------------- rebuild

struct MemoryNotes {
    struct Note {
        std::optional<Json> primary;
        std::optional<QString> plain;
        std::optional<QString> password;
        bool primaryThrows = false;
    };
    struct State {
        QHash<QString, Note> notes;
        QHash<QString, QString> cachedPasswords;
        QList<QPair<QString, std::optional<QString>>> reads;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    KnowledgeVaultReader reader() const {
        auto st = state;
        KnowledgeVaultReader r;
        r.noteIdFromPath = [](const QString& path) { return path.section('/', -1).section('.', 0, 0); };
        r.hasNotePassword = [st](QString id) -> QCoro::Task<bool> {
            auto s = st;
            co_return s->notes.value(id).password.has_value();
        };
        r.cachedNotePassword = [st](const QString& id) -> std::optional<QString> {
            if (!st->cachedPasswords.contains(id)) return std::nullopt;
            return st->cachedPasswords.value(id);
        };
        r.readPrimaryJson = [st](QString id, std::optional<QString> pw) -> QCoro::Task<std::optional<Json>> {
            auto s = st;
            s->reads.append({id, pw});
            const Note n = s->notes.value(id);
            if (n.primaryThrows) throw StateError(QStringLiteral("Note password required"));
            co_return n.primary;
        };
        r.readPlain = [st](QString id, std::optional<QString>) -> QCoro::Task<QString> {
            auto s = st;
            const Note n = s->notes.value(id);
            if (!n.plain) throw StateError(QStringLiteral("Note file not found: id=") + id);
            co_return *n.plain;
        };
        return r;
    }
};

Json primaryLinking(const QString& target) {
    return Json{
        {"doc", Json{{"blocks",
                      Json{{"b", Json{{"content",
                                       Json{{"text", "x"},
                                            {"spans", Json::array({Json{
                                                          {"kind", "wiki"},
                                                          {"data", Json{{"target", target.toStdString()}}}}})}}}}}}}}}};
}

class KnowledgeRebuild : public ::testing::Test {
protected:
    KnowledgeService service;
    MemoryNotes notes;

    QList<KnowledgeNote> listed(const QStringList& ids) const {
        QList<KnowledgeNote> out;
        for (const QString& id : ids) out.append({"/vault/notes/" + id + ".json.enc", "Title of " + id});
        return out;
    }
};

TEST_F(KnowledgeRebuild, IndexesPrimaryAndLegacyNotes) {
    notes.state->notes["a"].primary = primaryLinking("Garden");
    notes.state->notes["b"].plain = QStringLiteral("old note linking [[garden|beds]] and [[Plan]]");
    notes.state->notes["c"].primaryThrows = true;  // neither form readable
    QSignalSpy changed(&service, &KnowledgeService::changed);
    runSync(service.rebuildIndex(notes.reader(), listed({"a", "b", "c"})));

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.getBacklinksFor("  GARDEN "), (QStringList{"a", "b"}));
    EXPECT_EQ(service.getBacklinksFor("plan"), QStringList{"b"});
    EXPECT_TRUE(service.getBacklinksFor("nothing").isEmpty());
    // The unreadable note is still listed by title.
    EXPECT_EQ(service.cachedTitle("c"), QString("Title of c"));
}

TEST_F(KnowledgeRebuild, ProtectedNotesNeedTheirCachedPassword) {
    notes.state->notes["locked"].primary = primaryLinking("Secret Target");
    notes.state->notes["locked"].password = QStringLiteral("pw");
    runSync(service.rebuildIndex(notes.reader(), listed({"locked"})));
    EXPECT_TRUE(service.getBacklinksFor("secret target").isEmpty());
    EXPECT_TRUE(notes.state->reads.isEmpty());

    notes.state->cachedPasswords.insert("locked", "pw");
    runSync(service.rebuildIndex(notes.reader(), listed({"locked"})));
    EXPECT_EQ(service.getBacklinksFor("Secret Target"), QStringList{"locked"});
    ASSERT_EQ(notes.state->reads.size(), 1);
    EXPECT_EQ(notes.state->reads[0].second, QString("pw"));
}

TEST_F(KnowledgeRebuild, TitleCacheAndClear) {
    notes.state->notes["a"].primary = primaryLinking("Garden");
    runSync(service.rebuildIndex(notes.reader(), listed({"a"})));
    QSignalSpy changed(&service, &KnowledgeService::changed);
    service.updateTitleCache("a", "Renamed");
    EXPECT_EQ(service.cachedTitle("a"), QString("Renamed"));
    service.clear();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(service.getBacklinksFor("garden").isEmpty());
    EXPECT_FALSE(service.cachedTitle("a"));
}

// A rebuild for the vault that was closed must not fill the index again.
TEST_F(KnowledgeRebuild, RebuildStartedBeforeClearDoesNotLand) {
    notes.state->notes["a"].primary = primaryLinking("Garden");
    KnowledgeVaultReader slow = notes.reader();
    // Every read waits a moment, so the rebuild is still running at clear().
    slow.hasNotePassword = [](QString) -> QCoro::Task<bool> {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(waiting);
        co_return false;
    };
    auto rebuilding = service.rebuildIndex(slow, listed({"a"}));
    service.clear();
    runSync(std::move(rebuilding));
    EXPECT_TRUE(service.getBacklinksFor("garden").isEmpty());
}

}  // namespace
