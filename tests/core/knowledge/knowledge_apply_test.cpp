// Apply then undo on a vault: every kind of change is written, recorded and
// taken back to the stored documents as they were, inside the five minutes
// only, without touching what the user changed in between.
#include "core/knowledge/knowledge_fixture.h"
#include "core/tags/tag_style.h"

#include <gtest/gtest.h>

using namespace knowledge_test;
using namespace std::chrono_literals;

namespace tessik::detail_knowledge_apply_test {

// What a change may touch of a stored note: its title, tags and blocks.
std::string visible(const Json& doc) {
    Json out = Json::object();
    out["title"] = doc["meta"].value("title", Json());
    out["tags"] = doc.value("tags", Json());
    out["doc"] = doc.value("doc", Json());
    return jsonText(out);
}

knowledge::TagSuggestion tagFor(const QString& noteId, const QString& name, knowledge::TagSuggestionType type) {
    knowledge::TagSuggestion s;
    s.noteId = noteId;
    s.tagName = name;
    s.type = type;
    s.status = knowledge::SuggestionStatus::accepted;
    return s;
}

knowledge::TitleSuggestion titleFor(const QString& noteId, const QString& title) {
    knowledge::TitleSuggestion s;
    s.noteId = noteId;
    s.suggestedTitle = title;
    s.status = knowledge::SuggestionStatus::accepted;
    return s;
}

knowledge::WikiLinkSuggestion linkFor(const QString& from, const QString& targetTitle, const QString& anchor) {
    knowledge::WikiLinkSuggestion s;
    s.sourceNoteId = from;
    s.targetNoteId = QStringLiteral("target");
    s.targetNoteTitle = targetTitle;
    s.anchor = anchor;
    s.status = knowledge::SuggestionStatus::accepted;
    return s;
}

QStringList fieldsOf(const KnowledgeApplyTransaction& t) {
    QStringList out;
    for (const ChangeRecord& c : t.changes()) out << changeFieldName(c.field);
    return out;
}

}  // namespace tessik::detail_knowledge_apply_test

namespace dkat = tessik::detail_knowledge_apply_test;

class KnowledgeApply : public KnowledgeFixture {
protected:
    std::shared_ptr<KnowledgeApplyTransaction> transaction() { return std::make_shared<KnowledgeApplyTransaction>(timers); }
    KnowledgeApplicator::UndoOutcome undo(const std::shared_ptr<KnowledgeApplyTransaction>& t) {
        auto a = applicator();
        return runSync(a.undoTransaction(t));
    }
    std::string visibleOf(const QString& id) { return dkat::visible(stored(id)); }
    QStringList recordTags(const QString& id) { return repo->recordCopy(id)->tags; }
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

TEST_F(KnowledgeApply, TagsAreAddedAndCreatedOnceAndUndoTakesBackOnlyWhatTheApplyAdded) {
    runSync(tags.createTag("Work", "work"));
    const QString a = paragraphNote("Alpha", "alpha text", {"work"});
    const QString b = paragraphNote("Beta", "beta text");
    const std::string beforeA = visibleOf(a);
    const std::string beforeB = visibleOf(b);
    auto t = transaction();
    auto ap = applicator();
    using Type = knowledge::TagSuggestionType;
    auto rejected = dkat::tagFor(b, "Work", Type::addTag);
    rejected.status = knowledge::SuggestionStatus::rejected;
    runSync(ap.applyTagSuggestions({dkat::tagFor(a, "Work", Type::addTag), dkat::tagFor(a, "Reading", Type::createTag),
                                    dkat::tagFor(b, "Reading", Type::createTag), rejected},
                                   t));
    EXPECT_EQ(dkat::fieldsOf(*t), (QStringList{"tagCreate", "noteTags", "noteTags"}))
        << "a tag the note has is neither written nor recorded; the second use of a new tag creates nothing";
    ASSERT_TRUE(tags.getTag("Reading"));
    EXPECT_EQ(tags.getTag("Reading")->name, "Reading");
    const Json docA = stored(a);
    EXPECT_EQ(jsonText(docA["tags"]["tag_ids"]), R"(["work","Reading"])");
    const Json added = docA["tags"]["assignments"].back();
    EXPECT_EQ(jsonText(Json{added["tag_id"], added["kind"], added["source"], added["visibility"], added["confidence"],
                            added["confirmed"]}),
              R"(["Reading","static","ai","public",0.9,false])");
    EXPECT_EQ(recordTags(a), (QStringList{"work", "Reading"}));
    EXPECT_EQ(entry(b)->tags(), QStringList{"Reading"});

    // The user tags b by hand after the apply: the undo keeps that.
    runSync(tags.createTag("Mine", "mine"));
    Json docB = stored(b);
    docB["tags"]["tag_ids"].push_back("mine");
    docB["tags"]["assignments"].push_back(Json{{"tag_id", "mine"}, {"kind", "static"}, {"source", "user"}});
    runSync(repo->writePrimaryJson(b, docB));

    t->markApplied();
    const auto outcome = undo(t);
    EXPECT_TRUE(outcome.undone);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(visibleOf(a), beforeA);
    const Json tagsB = stored(b)["tags"];
    EXPECT_EQ(jsonText(Json{tagsB["assignments"], tagsB["tag_ids"]}),
              R"([[{"tag_id":"mine","kind":"static","source":"user"}],["mine"]])");
    EXPECT_EQ(recordTags(b), QStringList{"mine"});
    EXPECT_TRUE(tags.getTag("Reading")->isDeleted()) << "the created tag is binned last";
    (void)beforeB;

    // Given again later, the binned tag comes back rather than staying binned.
    auto again = transaction();
    runSync(ap.applyTagSuggestions({dkat::tagFor(a, "Reading", Type::createTag)}, again));
    EXPECT_FALSE(tags.getTag("Reading")->isDeleted());
    EXPECT_EQ(dkat::fieldsOf(*again), (QStringList{"tagCreate", "noteTags"}));
}

TEST_F(KnowledgeApply, ATitleReplacesTheHeadingThatOpensTheNoteAndItsUndoBringsThatHeadingBack) {
    using B = Block;
    // Kept in the block map in reverse: the heading is first to read, last in the map.
    const QString headed = makeNote("Untitled", {B{"heading", "Old heading"}, B{"paragraph", "body"}});
    const QString later = makeNote("2024-01-05", {B{"paragraph", "intro"}, B{"heading", "Later heading"}});
    const QString plain = makeNote("Untitled 2", {B{"paragraph", "just text"}});
    const std::string before[] = {visibleOf(headed), visibleOf(later), visibleOf(plain)};
    auto t = transaction();
    auto ap = applicator();
    runSync(ap.applyTitleSuggestions({dkat::titleFor(headed, "Team plan"), dkat::titleFor(later, "Daily log"),
                                      dkat::titleFor(plain, "Plain text")},
                                     t));
    const Json h = stored(headed);
    EXPECT_EQ(h["meta"]["title"], "Team plan");
    EXPECT_EQ(h["doc"]["blocks"]["b0"]["content"]["text"], "Team plan");
    EXPECT_EQ(h["doc"]["blocks"]["b1"]["content"]["text"], "body");
    EXPECT_EQ(stored(later)["doc"]["blocks"]["b1"]["content"]["text"], "Later heading") << "a heading that is not first stays";
    EXPECT_EQ(stored(later)["meta"]["title"], "Daily log");
    EXPECT_EQ(repo->recordCopy(plain)->title, "Plain text");
    EXPECT_EQ(entry(headed)->title(), "Team plan");
    EXPECT_EQ(jsonText(t->changes()[0].oldValue), R"({"title":"Untitled","heading":"Old heading"})");

    t->markApplied();
    undo(t);
    EXPECT_EQ(visibleOf(headed), before[0]);
    EXPECT_EQ(visibleOf(later), before[1]);
    EXPECT_EQ(visibleOf(plain), before[2]);
    EXPECT_EQ(repo->recordCopy(headed)->title, "Untitled");
    EXPECT_EQ(entry(later)->title(), "2024-01-05");
}

TEST_F(KnowledgeApply, ATitleTheUserChangedAfterTheApplyIsNotTakenBack) {
    const QString id = makeNote("Untitled", {Block{"heading", "Untitled"}});
    auto t = transaction();
    auto ap = applicator();
    runSync(ap.applyTitleSuggestions({dkat::titleFor(id, "Proposed")}, t));
    Json doc = stored(id);
    doc["meta"]["title"] = "My own";
    doc["doc"]["blocks"]["b0"]["content"]["text"] = "My own";
    runSync(repo->writePrimaryJson(id, doc));
    t->markApplied();
    undo(t);
    EXPECT_EQ(stored(id)["meta"]["title"], "My own");
    EXPECT_EQ(stored(id)["doc"]["blocks"]["b0"]["content"]["text"], "My own");
}

TEST_F(KnowledgeApply, LinksGoWhereNoSpanOverlapsAndAreRejectedWhereNothingFits) {
    using B = Block;
    const Json bold = parseJson(R"([{"kind":"bold","start":0,"end":5}])");
    const QString source = makeNote("Source", {B{"paragraph", "Berlin is busy", bold}, B{"paragraph", "Visit berlin   OFFICE soon"},
                                               B{"paragraph", "The Quarterly report is out"}});
    const QString none = paragraphNote("Nothing", "no match here");
    const std::string before[] = {visibleOf(source), visibleOf(none)};
    QList<knowledge::WikiLinkSuggestion> links{dkat::linkFor(source, "Berlin office", "Berlin Office"),
                                               dkat::linkFor(source, "Quarterly report", "Quarterly-Report"),
                                               dkat::linkFor(none, "Missing", "Missing"),
                                               dkat::linkFor(none, "Missing", "")};
    auto t = transaction();
    auto ap = applicator();
    runSync(ap.applyWikiLinkSuggestions(&links, t));
    const Json doc = stored(source);
    EXPECT_EQ(jsonText(doc["doc"]["blocks"]["b0"]["content"]["spans"]), jsonText(bold)) << "the first occurrence is bold";
    EXPECT_EQ(jsonText(doc["doc"]["blocks"]["b1"]["content"]["spans"]),
              R"([{"kind":"wiki","start":6,"end":20,"data":{"target":"Berlin office"}}])")
        << "found across a run of spaces, ending on the last letter of OFFICE";
    // The anchor is not there; the title itself is, and is linked.
    EXPECT_EQ(jsonText(doc["doc"]["blocks"]["b2"]["content"]["spans"]),
              R"([{"kind":"wiki","start":4,"end":19,"data":{"target":"Quarterly report"}}])");
    EXPECT_EQ(json::str(t->changes()[1].newValue, "anchor"), "Quarterly report");
    EXPECT_EQ(jsonText(t->changes()[0].newValue["spanRange"]), "[6,20]");
    EXPECT_EQ(links[2].status, knowledge::SuggestionStatus::rejected);
    EXPECT_EQ(links[3].status, knowledge::SuggestionStatus::rejected);
    EXPECT_EQ(links[0].status, knowledge::SuggestionStatus::accepted);
    EXPECT_EQ(visibleOf(none), before[1]);

    t->markApplied();
    undo(t);
    EXPECT_EQ(visibleOf(source), before[0]);
}

TEST_F(KnowledgeApply, TheTaxonomyCreatesParentsFirstLinksThemAndTagsItsNotesAndStylesColourTags) {
    const QString a = paragraphNote("A", "a");
    const QString b = paragraphNote("B", "b");
    runSync(tags.createTag("Projects renamed", "Work"));
    knowledge::TaxonomyProposal p;
    p.noteIdByIndex = {{1, a}, {2, b}};
    auto node = [](QString name, std::optional<QString> parent, QList<int> notes, bool accepted = true) {
        knowledge::TaxonomyNode n;
        n.name = std::move(name);
        n.parent = std::move(parent);
        n.noteIndices = std::move(notes);
        n.accepted = accepted;
        return n;
    };
    p.nodes = {node("Frontend", QStringLiteral("Tech"), {1}), node("Tech", std::nullopt, {1, 2, 5}),
               node("Tech", std::nullopt, {2}), node("Backend", QStringLiteral("Gone"), {2}),
               node("Chores", QStringLiteral("Work"), {}), node("Life", std::nullopt, {1}, false)};
    auto t = transaction();
    auto ap = applicator();
    runSync(ap.applyTaxonomy(p, t));
    EXPECT_EQ(dkat::fieldsOf(*t), (QStringList{"tagCreate", "noteTags", "noteTags", "tagCreate", "tagParent", "noteTags",
                                               "tagCreate", "noteTags", "tagCreate", "tagParent"}))
        << "Tech before its child Frontend, the second Tech skipped, index 5 naming no note";
    EXPECT_EQ(tags.getTag("Frontend")->parents, QStringList{"Tech"});
    EXPECT_TRUE(tags.getTag("Backend")->parents.isEmpty()) << "its parent is not in the proposal";
    EXPECT_EQ(tags.getTag("Chores")->parents, QStringList{"Work"}) << "a tag whose id is the parent's name takes the link";
    EXPECT_FALSE(tags.getTag("Life"));
    EXPECT_EQ(jsonText(stored(a)["tags"]["tag_ids"]), R"(["Tech","Frontend"])");

    // Styles: by archetype, recorded with the style before.
    runSync(tags.createTag("Colleagues", "people"));
    knowledge::TagStyleSuggestion person;
    person.tagId = "people";
    person.archetype = "person";
    person.status = knowledge::SuggestionStatus::accepted;
    knowledge::TagStyleSuggestion unknown = person;
    unknown.archetype = "weird";
    knowledge::TagStyleSuggestion gone = person;
    gone.tagId = "nobody";
    const Json styleBefore = tags.getStyle("people").toJson();
    runSync(ap.applyTagStyleSuggestions({person, unknown, gone}, t));
    EXPECT_EQ(tags.getStyle("people").semantic, SemanticColor::warning);
    EXPECT_EQ(t->changes().back().field, ChangeField::tagStyle);
    EXPECT_EQ(jsonText(t->changes().back().oldValue["style"]), jsonText(styleBefore));

    t->markApplied();
    undo(t);
    EXPECT_EQ(jsonText(tags.getStyle("people").toJson()), jsonText(styleBefore));
    EXPECT_TRUE(tags.getTag("Frontend")->isDeleted());
    EXPECT_TRUE(tags.getTag("Tech")->isDeleted());
    EXPECT_FALSE(tags.getTag("Work")->isDeleted());
    EXPECT_EQ(jsonText(stored(a)["tags"]["tag_ids"]), "[]");
}

TEST_F(KnowledgeApply, TheUndoWindowIsFiveMinutesOnceAndAFailingChangeIsPassed) {
    const QString id = paragraphNote("Alpha", "alpha");
    auto ap = applicator();
    for (auto [wait, undone] : {std::pair{299s, true}, std::pair{301s, false}}) {
        auto t = transaction();
        runSync(ap.applyTagSuggestions({dkat::tagFor(id, "Late", knowledge::TagSuggestionType::createTag)}, t));
        t->markApplied();
        timers->advance(wait);
        EXPECT_EQ(undo(t).undone, undone) << wait.count();
        EXPECT_EQ(stored(id)["tags"]["tag_ids"].size(), undone ? 0u : 1u) << wait.count();
        EXPECT_EQ(undo(t).undone, false) << "a second undo does nothing";
        if (!undone) {
            // Leave the note as the next round expects.
            auto clean = transaction();
            clean->addChange(t->changes()[1]);
            clean->markApplied();
            undo(clean);
        }
    }
    auto never = transaction();
    runSync(ap.applyTitleSuggestions({dkat::titleFor(id, "Never")}, never));
    EXPECT_FALSE(undo(never).undone) << "never marked applied";

    auto t = transaction();
    runSync(ap.applyTitleSuggestions({dkat::titleFor(id, "Renamed")}, t));
    ChangeRecord broken = ChangeRecord::forNote(QString(), ChangeField::noteTags, Json::object(), Json::object());
    t->addChange(broken);
    t->markApplied();
    const auto outcome = undo(t);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(stored(id)["meta"]["title"], "Never") << "the changes before the broken one are still undone";
}

TEST_F(KnowledgeApply, TypingInAnOpenNoteSurvivesTheApplyAndItsUndo) {
    const QString id = makeNote("Untitled", {Block{"heading", "Untitled"}, Block{"paragraph", "first"}});
    // An open editor that holds typing not yet saved, and reloads what the vault then holds.
    QString pendingTyping = QStringLiteral("typed before the apply");
    QStringList reloads;
    const int token = notes.addOpenEditor(
        [&](QString noteId) -> QCoro::Task<void> {
            if (noteId != id || pendingTyping.isEmpty()) co_return;
            Json doc = *co_await repo->readPrimaryJson(noteId);
            doc["doc"]["blocks"]["b1"]["content"]["text"] = json::toStd(pendingTyping);
            pendingTyping.clear();
            co_await repo->writePrimaryJson(noteId, doc);
        },
        [&](QString noteId) -> QCoro::Task<void> {
            reloads << json::str((*co_await repo->readPrimaryJson(noteId))["meta"], "title");
        });
    auto t = transaction();
    auto ap = applicator();
    runSync(ap.applyTitleSuggestions({dkat::titleFor(id, "Kept typing")}, t));
    runSync(ap.applyTagSuggestions({dkat::tagFor(id, "Fresh", knowledge::TagSuggestionType::createTag)}, t));
    EXPECT_EQ(stored(id)["doc"]["blocks"]["b1"]["content"]["text"], "typed before the apply");
    EXPECT_EQ(stored(id)["meta"]["title"], "Kept typing");
    pendingTyping = QStringLiteral("typed before the undo");
    t->markApplied();
    undo(t);
    const Json doc = stored(id);
    EXPECT_EQ(doc["doc"]["blocks"]["b1"]["content"]["text"], "typed before the undo");
    EXPECT_EQ(doc["meta"]["title"], "Untitled");
    EXPECT_EQ(jsonText(doc["tags"]["tag_ids"]), "[]");
    EXPECT_EQ(reloads, (QStringList{"Kept typing", "Kept typing", "Kept typing", "Untitled"}))
        << "the editor reloads after each write";
    notes.removeOpenEditor(token);
}

TEST_F(KnowledgeApply, RemovedTagsKeepTheirAssignmentsForTheUndoAndANoteWithoutThemIsLeftAlone) {
    runSync(tags.createTag("Work", "work"));
    runSync(tags.createTag("Home", "home"));
    runSync(tags.createTag("Project", "proj"));
    runSync(tags.renameTag("proj", "Plans"));
    const QString a = paragraphNote("Alpha", "alpha text", {"work", "home", "proj"});
    const QString b = paragraphNote("Beta", "beta text", {"work"});
    const QString c = paragraphNote("Gamma", "gamma text", {"home"});
    // Assignments as the user and the sidebar gave them, with fields of their own.
    Json docA = stored(a);
    docA["tags"]["assignments"] = Json::array({
        Json{{"tag_id", "work"}, {"kind", "static"}, {"source", "user"}, {"created_at", 1700000000000}, {"confirmed", true}},
        Json{{"tag_id", "home"}, {"kind", "static"}, {"source", "user"}},
        Json{{"tag_id", "proj"}, {"kind", "dynamic"}, {"source", "ai"}, {"confidence", 0.7}},
    });
    runSync(repo->writePrimaryJson(a, docA));
    const std::string beforeA = visibleOf(a);
    const std::string beforeB = visibleOf(b);
    const std::string beforeC = visibleOf(c);

    auto t = transaction();
    auto ap = applicator();
    // "Plans" is how the renamed tag is shown; the note holds its id.
    for (const QString& id : {a, b, c}) runSync(ap.removeNoteTags(id, {"work", "Plans"}, t));
    ASSERT_EQ(t->changes().size(), 2) << "the note without either tag gets no record";
    const Json tagsA = stored(a)["tags"];
    EXPECT_EQ(jsonText(tagsA["tag_ids"]), R"(["home"])");
    EXPECT_EQ(jsonText(tagsA["assignments"]), R"([{"tag_id":"home","kind":"static","source":"user"}])");
    EXPECT_EQ(recordTags(a), QStringList{"home"});
    EXPECT_EQ(entry(a)->tags(), QStringList{"Home"});
    EXPECT_EQ(recordTags(b), QStringList{});
    EXPECT_EQ(visibleOf(c), beforeC);

    t->markApplied();
    EXPECT_TRUE(undo(t).undone);
    EXPECT_EQ(visibleOf(a), beforeA) << "each assignment comes back as it was";
    EXPECT_EQ(visibleOf(b), beforeB);
    EXPECT_EQ(recordTags(a), (QStringList{"work", "home", "proj"}));
}
