// The chat's saved form: keys and their order, names of enumerations,
// values left out, local times with milliseconds, lenient read-back, and
// the automatic title.
#include "core/ai/chat/chat_session.h"
#include "support/json_text.h"
#include "support/node_oracle.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace chat_session_test {

QStringList keysOf(const Json& obj) {
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

ChatMessage userMessage(const QString& content) { return ChatMessage(content, QStringLiteral("chat_0"), ChatMessageRole::user); }

TEST(ChatSessionJson, APlainMessageWritesOnlyItsFiveKeysInOrder) {
    ChatMessage m(QStringLiteral("Hi"), QStringLiteral("chat_3"), ChatMessageRole::assistant);
    m.timestamp = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    m.toolPlanCalls = QList<ParsedToolCall>{};      // set but empty: left out
    m.relatedNotesData = QList<RelatedNoteView>{};  // likewise
    m.isStreaming = true;                           // never written
    const Json j = m.toJson();
    EXPECT_EQ(keysOf(j), (QStringList{"id", "role", "content", "timestamp", "messageType"}));
    EXPECT_EQ(j["timestamp"], "2026-03-04T05:06:07.089") << "local time carries no zone";
    EXPECT_EQ(j["role"], "assistant");
    EXPECT_EQ(j["messageType"], "normal");
}

TEST(ChatSessionJson, EveryOptionalKeyRoundTripsInItsPlace) {
    ChatMessage m(QStringLiteral("Done"), QStringLiteral("chat_9"), ChatMessageRole::assistant);
    m.timestamp = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
    m.actionType = QStringLiteral("create_note");
    m.messageType = ChatMessageType::toolResult;
    m.contextChips = {ContextChip{ContextChipType::currentNote, QStringLiteral("Plan"), QStringLiteral("body not kept"),
                                  QStringLiteral("n1"), std::nullopt},
                      ContextChip{ContextChipType::tag, QStringLiteral("#work"), {}, std::nullopt, QStringLiteral("work")}};
    m.contextNoteIds = {QStringLiteral("n1")};
    m.adopted = true;
    m.adoptedTargetNoteId = QStringLiteral("n2");
    m.adoptionKind = QStringLiteral("replace");
    m.hasError = true;
    m.errorMessage = QStringLiteral("bad");
    m.toolResultData = ActionResult::ok(ActionResultType::noteCreated, Json{{"id", "n3"}}, QStringLiteral("Created"));
    m.toolPlanCalls = QList<ParsedToolCall>{ParsedToolCall{QStringLiteral("c1"), QStringLiteral("add_tag"), Json{{"tag", "x"}}}};
    m.relatedNotesData = QList<RelatedNoteView>{RelatedNoteView{QStringLiteral("n4"), QStringLiteral("Four"), 0.75}};
    const Json j = m.toJson();
    EXPECT_EQ(keysOf(j), (QStringList{"id", "role", "content", "timestamp", "actionType", "messageType", "contextChips",
                                      "contextNoteIds", "adopted", "adoptedTargetNoteId", "adoptionKind", "hasError",
                                      "errorMessage", "toolResultData", "toolPlanCalls", "relatedNotesData"}));
    EXPECT_EQ(j["contextChips"][0], parseJson(R"({"type":"currentNote","label":"Plan","noteId":"n1"})"));
    EXPECT_EQ(j["contextChips"][1], parseJson(R"({"type":"tag","label":"#work","tagName":"work"})"));
    EXPECT_EQ(j["toolResultData"],
              parseJson(R"({"success":true,"resultType":"noteCreated","data":{"id":"n3"},"message":"Created"})"));
    EXPECT_EQ(j["toolPlanCalls"], parseJson(R"([{"id":"c1","toolName":"add_tag","params":{"tag":"x"}}])"));

    const ChatMessage back = ChatMessage::fromJson(parseJson(jsonText(j)));
    EXPECT_EQ(back.toJson(), j) << "what is written reads back to the same object";
    EXPECT_EQ(back.timestamp, m.timestamp);
    EXPECT_TRUE(back.contextChips[0].content.isEmpty()) << "a chip's content is never stored";
    EXPECT_FALSE(back.isStreaming);
}

// Each row: a message object as a file may hold it, and what reading it gives.
TEST(ChatSessionJson, ReadingGivesDefaultsForMissingAndUnknownValues) {
    struct Row {
        const char* json;
        ChatMessageRole role;
        ChatMessageType type;
    };
    const Row rows[] = {
        {R"({})", ChatMessageRole::assistant, ChatMessageType::normal},
        {R"({"role":"tool","messageType":"chart"})", ChatMessageRole::assistant, ChatMessageType::normal},
        {R"({"role":"User"})", ChatMessageRole::assistant, ChatMessageType::normal},
        {R"({"role":"system","messageType":"actionApproval"})", ChatMessageRole::system, ChatMessageType::actionApproval},
        {R"({"role":"user","messageType":null,"content":null})", ChatMessageRole::user, ChatMessageType::normal},
    };
    for (const Row& row : rows) {
        const ChatMessage m = ChatMessage::fromJson(parseJson(row.json));
        EXPECT_EQ(m.role, row.role) << row.json;
        EXPECT_EQ(m.messageType, row.type) << row.json;
        EXPECT_TRUE(m.id.isEmpty() && m.content.isEmpty()) << row.json;
        EXPECT_FALSE(m.toolPlanCalls.has_value()) << "no key gives none, not an empty list";
        EXPECT_FALSE(m.relatedNotesData.has_value());
    }
    const ChatMessage m = ChatMessage::fromJson(parseJson(
        R"({"timestamp":"yesterday","contextNoteIds":["a",3,"b"],"contextChips":["x",{"type":"selection","label":"Sel"},)"
        R"({"type":"folder"},{}],"toolPlanCalls":[],"relatedNotesData":[{"noteId":"n","similarity":1},{},7],)"
        R"("toolResultData":{"resultType":"nope"},"future":{"kept":false}})"));
    EXPECT_LE(qAbs(m.timestamp.secsTo(QDateTime::currentDateTime())), 5) << "an unreadable time is the time of reading";
    EXPECT_EQ(m.contextNoteIds, (QStringList{"a", "b"}));
    ASSERT_EQ(m.contextChips.size(), 3);
    EXPECT_EQ(m.contextChips[0].type, ContextChipType::selection);
    EXPECT_EQ(m.contextChips[0].label, "Sel");
    EXPECT_EQ(m.contextChips[1].type, ContextChipType::specificNote);
    EXPECT_EQ(m.contextChips[2].type, ContextChipType::specificNote);
    ASSERT_TRUE(m.toolPlanCalls.has_value());
    EXPECT_TRUE(m.toolPlanCalls->isEmpty());
    ASSERT_EQ(m.relatedNotesData->size(), 2);
    EXPECT_EQ((*m.relatedNotesData)[0].similarity, 1.0);
    EXPECT_EQ((*m.relatedNotesData)[1].similarity, 0.0);
    EXPECT_EQ(m.toolResultData->resultType, ActionResultType::simple);
    EXPECT_FALSE(m.toolResultData->success);
}

TEST(ChatSessionJson, AValueOfTheWrongTypeMakesTheWholeObjectUnreadable) {
    for (const char* bad : {R"({"id":"s","title":42})", R"({"messages":"none"})", R"({"titleCustom":"yes"})",
                            R"({"messages":[{"content":7}]})", R"({"messages":[{"contextChips":[{"label":1}]}]})",
                            R"({"messages":[{"toolResultData":"x"}]})",
                            R"({"messages":[{"relatedNotesData":[{"similarity":"high"}]}]})"}) {
        EXPECT_THROW(ChatSession::fromJson(parseJson(bad)), TypeError) << bad;
    }
    EXPECT_THROW(ChatSessionMeta::fromJson(parseJson(R"({"messageCount":"3"})")), TypeError);
}

TEST(ChatSessionJson, SessionAndIndexEntryWriteTheirKeysAndReadTimesLeniently) {
    ChatSession s;
    s.id = QStringLiteral("sess_1_2");
    s.title = QStringLiteral("Plan");
    s.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    s.updatedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 7));
    s.messages = {userMessage(QStringLiteral("Plan the week"))};
    EXPECT_EQ(keysOf(s.toJson()), (QStringList{"schema", "id", "title", "createdAt", "updatedAt", "messages"}))
        << "no vault id, no scenario tags and an automatic title write nothing";
    s.vaultId = QStringLiteral("v1");
    s.scenarioTags = {QStringLiteral("work")};
    s.titleCustom = true;
    EXPECT_EQ(keysOf(s.toJson()), (QStringList{"schema", "id", "title", "createdAt", "updatedAt", "vaultId",
                                               "scenarioTags", "titleCustom", "messages"}));
    const ChatSession back = ChatSession::fromJson(parseJson(jsonText(s.toJson())));
    EXPECT_EQ(back.toJson(), s.toJson());
    EXPECT_EQ(keysOf(s.toMeta().toJson()), (QStringList{"id", "title", "createdAt", "updatedAt", "messageCount",
                                                        "vaultId", "scenarioTags", "titleCustom"}));
    EXPECT_EQ(s.toMeta().toJson()["messageCount"], 1);

    const ChatSession bare = ChatSession::fromJson(parseJson(R"({"id":"sess_1_2","createdAt":"later"})"));
    EXPECT_TRUE(bare.messages.isEmpty() && bare.title.isEmpty() && bare.vaultId.isEmpty() && !bare.titleCustom);
    EXPECT_LE(qAbs(bare.createdAt.secsTo(QDateTime::currentDateTime())), 5) << "a session reads a bad time as now";
    const ChatSessionMeta meta = ChatSessionMeta::fromJson(parseJson(R"({"createdAt":"later","messageCount":3.9})"));
    EXPECT_EQ(meta.createdAt.toMSecsSinceEpoch(), 0) << "an index entry reads it as the start of the epoch";
    EXPECT_EQ(meta.updatedAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(meta.messageCount, 3);
}

TEST(ChatSessionJson, TimesReadInTheFormsOtherWritersUse) {
    const QDateTime local(QDate(2026, 5, 6), QTime(7, 8, 9, 123));
    EXPECT_EQ(parseChatIsoTime("2026-05-06T07:08:09.123"), local);
    EXPECT_EQ(parseChatIsoTime("2026-05-06T07:08:09.123456"), local) << "microseconds beyond the milliseconds";
    EXPECT_EQ(parseChatIsoTime("2026-05-06T07:08:09"), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(parseChatIsoTime("2026-05-06T07:08:09.123Z")->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 123), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(parseChatIsoTime("2026-05-06T09:08:09+02:00")->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC).toMSecsSinceEpoch());
    for (const char* bad : {"", "2026-13-01T00:00:00", "2026-05-06", "soon", "2026-05-06T25:00:00"}) {
        EXPECT_FALSE(parseChatIsoTime(bad).has_value()) << bad;
    }
    EXPECT_EQ(chatIsoTime(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 5), Qt::UTC)), "2026-05-06T07:08:09.005Z");
}

// Lengths are counted by Node.js, whose strings are UTF-16 as the rule is.
TEST(ChatSessionTitle, CutsAtSixtyUnitsAndNeverSplitsACharacter) {
    const QString sixty(60, QLatin1Char('a'));
    const QString emojiAt60 = QString(59, QLatin1Char('b')) + QString::fromUtf8("😀") + QStringLiteral("tail");
    struct Row {
        QList<ChatMessage> messages;
        QString title;
    };
    QList<Row> rows;
    rows << Row{{userMessage(sixty)}, sixty};
    rows << Row{{userMessage(sixty + QStringLiteral("b"))}, sixty + QChar(0x2026)};
    rows << Row{{userMessage(emojiAt60)}, QString(59, QLatin1Char('b')) + QChar(0x2026)};
    rows << Row{{userMessage(QStringLiteral("  two\n\n  words  "))}, QStringLiteral("two words")};
    rows << Row{{ChatMessage(QStringLiteral("answer"), QStringLiteral("a"), ChatMessageRole::assistant),
                 userMessage(QStringLiteral(" \n ")), userMessage(QStringLiteral("second"))},
                QStringLiteral("second")};
    rows << Row{{ChatMessage(QStringLiteral("note"), QStringLiteral("s"), ChatMessageRole::system)}, QString()};
    Json titles = Json::array();
    for (const Row& row : rows) {
        const QString title = ChatSession::deriveTitle(row.messages);
        EXPECT_EQ(title, row.title);
        titles.push_back(title.toStdString());
    }
    const Json counted = askNode(
        {QStringLiteral("-e"),
         QStringLiteral("let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{const t=JSON.parse(s);"
                        "console.log(JSON.stringify(t.map(x=>({len:x.length,whole:x.isWellFormed()}))))})")},
        titles);
    ASSERT_TRUE(counted.is_array());
    const int lengths[] = {60, 61, 60, 9, 6, 0};
    for (std::size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(counted[i]["len"], lengths[i]) << i;
        EXPECT_EQ(counted[i]["whole"], true) << "no lone half of a surrogate pair, title " << i;
    }
}

}  // namespace chat_session_test
