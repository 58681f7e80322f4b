// The chat end to end against a local model server speaking each API the
// app talks to: a streamed answer, an answer from retrieval over the notes,
// a tool turn approved and one rejected, title suggestions read from fenced
// and malformed replies, and the conversation reopened from disk by a new
// controller, as after a restart.
#include "chat_fixture.h"

#include "core/ai/embedding/embedding_service.h"
#include "core/ai/rag/rag_service.h"
#include "models/note_model.h"
#include "support/ai_test_server.h"
#include "support/event_wait.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"
#include "utils/bilingual.h"

#include <QtCore/QTemporaryDir>

namespace ai_chat_server_test {

using namespace chat_test;

struct Family {
    AiProviderType type;
    const char* name;
};

class ChatServerTest : public ChatTest, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = GetParam().type;
        c.baseUrl = GetParam().type == AiProviderType::openaiCompatible ? server.openAiBase() : server.base();
        c.apiKey = QStringLiteral("key-test");
        c.model = QStringLiteral("test-chat");
        c.embeddingModel = QStringLiteral("test-embed");
        c.enabled = true;
        config = c;
        // None of these tests is about a time limit.
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(c));
        ASSERT_NE(ai.provider(), nullptr);
    }

    // Waits on the event loop (the server answers from it) for up to 30 s.
    bool until(const std::function<bool()>& done) { return eventsUntil(done, 30000); }

    void toolsOnFor() {
        auto registry = std::make_shared<ActionRegistry>();
        registry->registerAll(agent_test::standInActions(&ran));
        chat->initToolCalling(toolAdapterForProvider(ai.provider()->id()), registry);
        chat->executor()->setNotePasswordProbe([](const QString&) { return false; });
        chat->toolCallingEnabled = true;
    }

    AiTestServer server;
    AiConfig config;
};

TEST_P(ChatServerTest, AnAnswerStreamsInPiecesAndReachesTheConversation) {
    server.pieces = {QStringLiteral("Plant "), QStringLiteral("in "), QStringLiteral("spring.")};
    server.chunkBytes = 7;
    chat->toggleChip(ContextChipType::currentNote);
    chat->submit(QStringLiteral("When do I plant?"));
    ASSERT_TRUE(until([&] { return !chat->isStreaming() && chat->messages().size() == 2; }));
    const ChatMessage& answer = chat->messages().last();
    EXPECT_EQ(answer.content, "Plant in spring.");
    EXPECT_FALSE(answer.hasError) << qPrintable(answer.errorMessage.value_or(QString()));
    const Json body = server.requests.last().json();
    EXPECT_EQ(body["stream"], true);
    EXPECT_TRUE(jsonText(body).find("--- Current Note ---") != std::string::npos) << "the note goes in the system prompt";

    // A provider failure mid-answer keeps the text and shows the cleaned error.
    server.faults = {AiServerFault{0, {}, 0, 2}};
    chat->submit(QStringLiteral("More?"));
    ASSERT_TRUE(until([&] { return !chat->isStreaming() && chat->messages().size() == 4; }));
    EXPECT_TRUE(chat->messages().last().hasError);
}

TEST_P(ChatServerTest, AQuestionOverAllNotesIsAnsweredFromTheNearestNotes) {
    // The embedding index asks the shared service, which records no usage for embeddings.
    const qsizetype usageBefore = AiService::instance().recentUsage().size();
    const ScopedPatientAiProviders patientShared;
    runSync(AiService::instance().init(config));
    QTemporaryDir dir;
    QHash<QString, QByteArray> blobs;
    EmbeddingStore store;
    EmbeddingService embeddings(store);
    EmbeddingService::PrimaryReader reader = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    runSync(embeddings.init(dir.path(), reader, memoryEmbeddingSeal(blobs)));
    QHash<QString, std::shared_ptr<NoteEntry>> index;
    QList<EmbedNote> notes;
    auto add = [&](const QString& id, const QString& title, const QString& body) {
        NoteMeta meta;
        meta.title = title;
        index.insert(id, std::make_shared<NoteEntry>(id + QStringLiteral(".md.enc"), meta, body));
        notes << EmbedNote::of(*index.value(id));
    };
    add(QStringLiteral("tomato"), QStringLiteral("Tomato garden"), QStringLiteral("tomato seedlings go out after frost"));
    add(QStringLiteral("tax"), QStringLiteral("Tax forms"), QStringLiteral("file the forms by april"));
    runSync(embeddings.generateForAll(notes));
    // Anthropic embeds nothing: the question goes over a summary of the library instead.
    const bool embeds = GetParam().type != AiProviderType::anthropic;
    ASSERT_EQ(embeddings.isAvailable(), embeds);
    RagService rag(embeddings, &ai);
    chat->rag = &rag;
    chat->getNoteIndex = [&index] { return index; };
    chat->toggleChip(ContextChipType::allNotes);
    server.pieces = {QStringLiteral("After "), QStringLiteral("frost.")};
    chat->submit(QStringLiteral("when do tomato seedlings go out"));
    ASSERT_TRUE(until([&] { return chat->messages().size() == 2 && !chat->isStreaming(); }));
    EXPECT_EQ(chat->messages().last().content, "After frost.");
    const std::string sent = jsonText(server.requests.last().json());
    if (embeds) {
        EXPECT_NE(sent.find("<context source=\\\"Tomato garden\\\""), std::string::npos) << sent;
        EXPECT_EQ(sent.find("Tax forms"), std::string::npos) << "only the notes near the question";
    } else {
        EXPECT_NE(sent.find("--- Notes Library ---"), std::string::npos) << sent;
        EXPECT_NE(sent.find("## Tax forms"), std::string::npos);
    }
    chat.reset();
    runSync(embeddings.dispose());
    runSync(AiService::instance().init(AiConfig::initial()));
    EXPECT_EQ(AiService::instance().recentUsage().size(), usageBefore) << "the shared service saw no request";
}

TEST_P(ChatServerTest, AToolTurnRunsWhatIsApprovedAndSkipsWhatIsRejected) {
    toolsOnFor();
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve);
        ran.clear();
        server.replies = {agent_test::familyReply(GetParam().type, {ParsedToolCall{"c1", "add_tag_to_note", Json{{"noteId", "n1"}}}}, {}),
                          agent_test::familyReply(GetParam().type, {}, approve ? "Tagged." : "Left it.")};
        chat->submit(QStringLiteral("tag this note"));
        ASSERT_TRUE(until([&] { return chat->hasPendingApproval(); }));
        EXPECT_EQ(chat->messages().last().messageType, ChatMessageType::actionApproval);
        chat->resolvePendingApproval(approve);
        ASSERT_TRUE(until([&] { return !chat->isStreaming(); }));
        EXPECT_EQ(ran.size(), approve ? 1 : 0);
        EXPECT_EQ(chat->messages().last().content, approve ? "Tagged." : "Left it.");
        EXPECT_EQ(chat->messages()[chat->messages().size() - 2].content,
                  approve ? QStringLiteral("done") : QStringLiteral("⏭ Skipped: add_tag_to_note"));
    }
}

TEST_P(ChatServerTest, TitleSuggestionsComeFromAFencedReplyAndAMalformedOneChangesNothing) {
    noteContent = QStringLiteral("Notes on planting tomatoes after the last frost in spring.");
    server.answer = QStringLiteral("Here you go:\n```json\n[{\"title\":\"Tomatoes after frost\",\"reason\":\"says when\"}]\n```");
    chat->sendQuickAction(QStringLiteral("suggestTitle"));
    ASSERT_TRUE(until([&] { return chat->messages().size() == 2 && !chat->isStreaming(); }));
    EXPECT_EQ(chat->messages().last().messageType, ChatMessageType::titleSuggestion);
    EXPECT_EQ(chat->getPendingTitleSuggestions(chat->messages().last().id), QStringList{"Tomatoes after frost"});
    QString applied;
    chat->applyTitle = [&applied](const QString& t) { applied = t; };
    chat->applyTitleFromChat(QStringLiteral("Tomatoes after frost"));
    EXPECT_EQ(applied, "Tomatoes after frost");

    server.answer = QStringLiteral("```json\n[{\"title\": \"unterminated\"");
    chat->sendQuickAction(QStringLiteral("suggestTitle"));
    ASSERT_TRUE(until([&] { return chat->messages().size() == 4 && !chat->isStreaming(); }));
    EXPECT_EQ(chat->messages().last().content, bilingual("Current title looks good, no better suggestions",
                                                         "当前标题已经不错，没有更好的建议"));
    EXPECT_FALSE(chat->messages().last().hasError);
}

TEST_P(ChatServerTest, ASavedConversationReopensAfterARestart) {
    server.pieces = {QStringLiteral("Forty"), QStringLiteral("-two.")};
    chat->toggleChip(ContextChipType::currentNote);
    chat->submit(QStringLiteral("What is the answer?"));
    ASSERT_TRUE(until([&] { return !chat->isStreaming() && chat->messages().size() == 2; }));
    // An answer that failed is saved too: what reopens is only worth comparing to one that came whole.
    ASSERT_EQ(chat->messages()[1].content, "Forty-two.")
        << qPrintable(chat->messages()[1].errorMessage.value_or(QString()));
    timers->advance(2000ms);
    ASSERT_TRUE(until([&] { return runSync(history.listSessions(root)).size() == 1; }));
    const QString id = *chat->sessionId();
    chat.reset();

    AiChatController reopened(nullptr, timers, timers->clock());
    reopened.history = &history;
    reopened.getVaultPath = [this] { return root; };
    const QList<Json> listed = runSync(history.listSessions(root));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(ChatSessionMeta::fromJson(listed[0]).title, "What is the answer?");
    EXPECT_EQ(ChatSessionMeta::fromJson(listed[0]).messageCount, 2);
    const std::optional<Json> stored = runSync(history.loadSession(id, root));
    ASSERT_TRUE(stored.has_value());
    reopened.loadSession(ChatSession::fromJson(*stored));
    ASSERT_EQ(reopened.messages().size(), 2);
    EXPECT_EQ(reopened.messages()[0].content, "What is the answer?");
    EXPECT_EQ(reopened.messages()[0].contextChips.size(), 1);
    EXPECT_EQ(reopened.messages()[0].contextNoteIds, QStringList{"n1"});
    EXPECT_EQ(reopened.messages()[1].content, "Forty-two.");
    EXPECT_EQ(reopened.sessionId(), id) << "later saves rewrite the same session";
}

INSTANTIATE_TEST_SUITE_P(Apis, ChatServerTest,
                         ::testing::Values(Family{AiProviderType::openaiCompatible, "OpenAi"},
                                           Family{AiProviderType::ollama, "Ollama"},
                                           Family{AiProviderType::anthropic, "Anthropic"}),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace ai_chat_server_test
