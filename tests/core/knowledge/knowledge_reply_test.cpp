// How the organizer reads a model's reply, and the title and completeness
// tests the scans select notes with.
#include "core/knowledge/knowledge_engine.h"
#include "core/knowledge/knowledge_reply.h"
#include "models/note_model.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

TEST(KnowledgeReply, ArraysAreFoundInFencesProseAndObjectsAndNothingElseGivesProposals) {
    struct Case {
        const char* reply;
        const char* objects;  // the objects found, as JSON
    };
    const Case cases[] = {
        {R"([{"a":1},2,"x",{"b":2}])", R"([{"a":1},{"b":2}])"},
        {"```json\n[{\"a\":1}]\n```", R"([{"a":1}])"},
        {"Sure:\n```\n[{\"a\":1}]```\nmore", R"([{"a":1}])"},
        {R"(Here you go: [{"a":1}] hope it helps)", R"([{"a":1}])"},
        {R"({"items":[{"a":1},{"b":2}],"note":"x"})", R"([{"a":1},{"b":2}])"},
        {R"(] before [)", "[]"},
        {R"({"a":1})", "[]"},
        {"", "[]"},
        {"[{\"a\":1},", "[]"},
        {"```json\n{\"a\":1}\n```", "[]"},
    };
    for (const Case& c : cases) {
        Json found = Json::array();
        for (const Json& o : knowledge::parseJsonArray(QString::fromUtf8(c.reply))) found.push_back(o);
        EXPECT_EQ(jsonText(found), c.objects) << c.reply;
    }
}

TEST(KnowledgeReply, IntegersComeFromNumbersAndIntegerTextsUnderTheFirstKeyThatHasOne) {
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"source":"3"})"), {"source", "from"}), 3);
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"source":"x","from":2.9})"), {"source", "from"}), 2);
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"from":" -0x1A "})"), {"source", "from"}), -26);
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"from":"2.5"})"), {"from"}), std::nullopt);
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"from":1e300})"), {"from"}), std::nullopt);
    EXPECT_EQ(knowledge::extractInt(parseJson(R"({"other":1})"), {"from"}), std::nullopt);
}

TEST(KnowledgeTitles, WeakTitlesAndTheirIssues) {
    for (const char* weak : {"Untitled 3", "草稿", "2024/01/05", "20240105_meeting", "notes-2024-01-05", "IMG_1234",
                             "Screen Shot 2024", "12345678", "!!!", "note #12", "  ", "Draft"}) {
        EXPECT_TRUE(KnowledgeSuggestionEngine::isWeakTitle(QString::fromUtf8(weak))) << weak;
    }
    for (const char* fine : {"2024 plans", "Meeting notes", "Berlin office"}) {
        EXPECT_FALSE(KnowledgeSuggestionEngine::isWeakTitle(QString::fromUtf8(fine))) << fine;
    }
    using T = knowledge::TitleIssueType;
    const std::pair<const char*, T> issues[] = {
        {"untitled", T::defaultTitle}, {"UNTITLED", T::defaultTitle}, {" ", T::defaultTitle},
        {"2024-01-05", T::dateOnly},   {"scan_0001", T::importResidue}, {"Screenshot 1", T::lowInfo},
        {"test", T::lowInfo},
    };
    for (const auto& [title, issue] : issues) {
        EXPECT_EQ(KnowledgeSuggestionEngine::classifyTitleIssue(QString::fromUtf8(title)), issue) << title;
    }
}

TEST(KnowledgeTitles, ANoteIsCompleteWithTwoTagsAndATitleThatIsNeitherWeakNorShort) {
    struct Case {
        const char* title;
        QStringList tags;
        bool incomplete;
    };
    const Case cases[] = {
        {"Weekly review", {"a", "b"}, false},
        {"Weekly review", {"a"}, true},
        {"Abc", {"a", "b"}, true},
        {"Untitled 2", {"a", "b"}, true},
    };
    QList<std::shared_ptr<NoteEntry>> notes;
    for (const Case& c : cases) {
        auto n = std::make_shared<NoteEntry>(QStringLiteral("/v/notes/x.json.enc"), NoteMeta(QString::fromUtf8(c.title), c.tags), QString());
        EXPECT_EQ(KnowledgeSuggestionEngine::isIncomplete(*n), c.incomplete) << c.title;
        notes << n;
    }
    EXPECT_EQ(KnowledgeSuggestionEngine::countIncompleteNotes(notes), 3);
    EXPECT_EQ(KnowledgeSuggestionEngine::countIncompleteNotes({}), 0);
}

TEST(KnowledgeAnchors, TheTitleItsLetterCaseOrItsLongestWordAsTheTextWritesIt) {
    using E = KnowledgeSuggestionEngine;
    EXPECT_EQ(E::findBestAnchor("Ask the Berlin Office first", "Berlin office"), "Berlin Office");
    EXPECT_EQ(E::findBestAnchor("our SALES went up", "Quarterly-Sales_Report"), "SALES");
    EXPECT_EQ(E::findBestAnchor("the report and quarterly sales", "Quarterly-Sales_Report"), "quarterly");
    EXPECT_EQ(E::findBestAnchor("nothing here", "a-b"), "a-b");
    EXPECT_EQ(E::findBestAnchor("anything", ""), std::nullopt);
}

TEST(KnowledgeArchetypes, TagNamesGiveTheFirstMatchingKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"Homework", "project"}, {"Network", "project"}, {"Golden", "archive"}, {"技术分享", "topic"},
        {"Docs", "reference"},   {"Deadline", "urgent"}, {"同事", "person"},    {"City trips", "place"},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(KnowledgeSuggestionEngine::guessArchetype(QString::fromUtf8(name)), QString::fromUtf8(kind)) << name;
    }
    EXPECT_EQ(KnowledgeSuggestionEngine::guessArchetype("Garden"), std::nullopt);
}

TEST(KnowledgeText, BlocksGiveTheirTextCodeAndFormulaInOrderAndWrongKindsMakeTheNoteUnreadable) {
    const Json map = parseJson(R"({"doc":{"blocks":{"z":{"content":{"text":"a","code":"b"}},"a":{"content":{"latex":"x^2","text":""}},"n":3}}})");
    EXPECT_EQ(KnowledgeSuggestionEngine::extractTextContent(map), "a\nb\nx^2\n");
    EXPECT_EQ(KnowledgeSuggestionEngine::extractTextContent(parseJson(R"({"doc":{"blocks":[{"content":{"text":"t"}},{"type":"rule"}]}})")), "t\n");
    EXPECT_EQ(KnowledgeSuggestionEngine::extractTextContent(parseJson(R"({"meta":{}})")), "");
    EXPECT_ANY_THROW(KnowledgeSuggestionEngine::extractTextContent(parseJson(R"({"doc":[]})")));
    EXPECT_ANY_THROW(KnowledgeSuggestionEngine::extractTextContent(parseJson(R"({"doc":{"blocks":[{"content":{"text":3}}]}})")));
}
