// The chat controller on a driven clock with fake callbacks: the chip
// rules, ids, what is saved and when, the prompt of a send, streaming with
// batched redraws, and stopping an answer or a tool turn.
#include "chat_fixture.h"

#include "models/note_model.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"
#include "widgets/ai/chat/ai_chat_overlay.h"

namespace ai_chat_controller_test {

using namespace chat_test;

QList<ContextChipType> typesOf(const QList<ContextChip>& chips) {
    QList<ContextChipType> out;
    for (const ContextChip& c : chips) out << c.type;
    return out;
}

constexpr auto note = ContextChipType::currentNote;
constexpr auto sel = ContextChipType::selection;
constexpr auto all = ContextChipType::allNotes;

TEST_F(ChatTest, ChipRulesKeepASelectionApartFromTheNoteAndAllNotes) {
    struct Row {
        const char* name;
        QList<ContextChipType> toggles;
        QList<ContextChipType> chips;
    };
    const Row rows[] = {
        {"note and all notes stand together", {note, all}, {note, all}},
        {"a selection removes both", {note, all, sel}, {sel}},
        {"the note again removes the selection", {note, all, sel, note}, {note}},
        {"toggling twice removes", {all, all}, {}},
        {"tag and specific note chips are never made", {ContextChipType::tag, ContextChipType::specificNote}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (ContextChipType t : typesOf(chat->chips())) chat->removeChip(t);
        for (ContextChipType t : row.toggles) chat->toggleChip(t);
        EXPECT_EQ(typesOf(chat->chips()), row.chips);
    }
    ContextChip second;
    second.type = sel;
    second.content = QStringLiteral("two");
    chat->addChip(second);
    chat->addChip(second);
    EXPECT_EQ(chat->chips().size(), 1) << "one chip of a type at most";
    const int before = notified;
    chat->removeChip(all);
    EXPECT_EQ(notified, before + 1) << "removing what is absent still notifies";
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{2000ms}) << "and so schedules a save";
}

TEST_F(ChatTest, TheNoteChipCarriesTheTitleOnlyWhenThereIsOne) {
    noteTitle.clear();
    chat->toggleChip(note);
    EXPECT_EQ(chat->chips()[0].label, bilingual("Current Note", "当前笔记"));
    EXPECT_EQ(chat->chips()[0].content, noteContent) << "no Title: prefix without a title";
    EXPECT_EQ(chat->chips()[0].noteId, QStringLiteral("n1"));

    noteTitle = QStringLiteral("Launch");
    noteContent.clear();
    chat->toggleChip(note);
    chat->toggleChip(note);
    EXPECT_EQ(chat->chips()[0].content, "Title: Launch\n\n") << "a fresh chip always has the prefix";
    chat->refreshCurrentNoteChip();
    EXPECT_EQ(chat->chips()[0].content, "") << "a refreshed one only beside content";
    EXPECT_EQ(chat->chips()[0].label, "Launch");
    EXPECT_FALSE(chat->chips()[0].noteId.has_value());

    selection = QStringLiteral("picked");
    chat->toggleChip(sel);
    selection.clear();
    chat->refreshSelectionChip();
    EXPECT_EQ(chat->chips()[0].content, "picked") << "an empty selection leaves the chip";
    selection = QStringLiteral("picked again");
    chat->refreshSelectionChip();
    EXPECT_EQ(chat->chips()[0].content, "picked again");
}

TEST_F(ChatTest, IdsCountPerControllerAndTheSessionTakesTheCountAtItsFirstSave) {
    useProvider();
    for (int i = 0; i < 7; ++i) chat->messages() << ChatMessage(QStringLiteral("m"), QStringLiteral("x"), ChatMessageRole::user);
    runSync(chat->sendMessage(QStringLiteral("first")));
    EXPECT_EQ(chat->messages()[7].id, "chat_0");
    EXPECT_EQ(chat->messages()[8].id, "chat_1");
    provider->lastGate()->end();
    EXPECT_TRUE(runSync(chat->persistNow()));
    EXPECT_EQ(*chat->sessionId(), QStringLiteral("sess_%1_2").arg(timers->clock()->nowMs()));
}

TEST_F(ChatTest, OnlyMessagesWorthKeepingAreSavedTwoSecondsAfterTheLastChange) {
    struct Row {
        const char* name;
        std::function<void(ChatMessage&)> shape;
        bool kept;
    };
    const QList<Row> rows{
        {"text", [](ChatMessage&) {}, true},
        {"blank", [](ChatMessage& m) { m.content = QStringLiteral("  \n"); }, false},
        {"streaming", [](ChatMessage& m) { m.isStreaming = true; }, false},
        {"template picker", [](ChatMessage& m) { m.messageType = ChatMessageType::templatePicker; }, false},
        {"approval", [](ChatMessage& m) { m.messageType = ChatMessageType::actionApproval; }, false},
        {"empty error", [](ChatMessage& m) { m.content.clear(); m.hasError = true; }, true},
        {"empty tool result",
         [](ChatMessage& m) { m.content.clear(); m.toolResultData = ActionResult::ok(ActionResultType::simple, {}, {}); },
         true},
        {"empty plan", [](ChatMessage& m) { m.content.clear(); m.toolPlanCalls = QList<ParsedToolCall>{}; }, false},
    };
    for (const Row& row : rows) {
        ChatMessage m(QStringLiteral("Row ") + row.name, QString::fromLatin1(row.name), ChatMessageRole::user);
        row.shape(m);
        chat->messages() << m;
    }
    ChatMessage asked(QStringLiteral("with chips"), QStringLiteral("chips"), ChatMessageRole::user);
    asked.contextChips = {ContextChip{note, "A", {}, QStringLiteral("n1"), {}}, ContextChip{note, "B", {}, QStringLiteral("n2"), {}},
                          ContextChip{note, "A", {}, QStringLiteral("n1"), {}}};
    chat->messages() << asked;
    ChatMessage own(QStringLiteral("own ids"), QStringLiteral("own"), ChatMessageRole::user);
    own.contextNoteIds = {QStringLiteral("n9")};
    own.contextChips = asked.contextChips;
    chat->messages() << own;

    chat->notifyListeners();
    timers->advance(1900ms);
    chat->notifyListeners();  // pushes the save back
    timers->advance(1900ms);
    settle();
    EXPECT_TRUE(savedSessions().isEmpty()) << "nothing before 2 s of quiet";
    timers->advance(100ms);
    settle();
    ASSERT_EQ(savedSessions().size(), 1);
    const ChatSession s = *savedSession(*chat->sessionId());
    QStringList ids;
    for (const ChatMessage& m : s.messages) ids << m.id;
    EXPECT_EQ(ids, (QStringList{"text", "empty error", "empty tool result", "chips", "own"}));
    EXPECT_EQ(s.messages[3].contextNoteIds, (QStringList{"n1", "n2"}));
    EXPECT_EQ(s.messages[4].contextNoteIds, QStringList{"n9"}) << "ids a message has stay";
    EXPECT_EQ(s.vaultId, "vault-1");
    EXPECT_EQ(s.title, "Row text");
    EXPECT_FALSE(s.titleCustom);

    chat->applyCustomTitleIfActive(QStringLiteral("sess_other"), QStringLiteral("Nope"));
    EXPECT_FALSE(chat->customTitle().has_value());
    chat->applyCustomTitleIfActive(*chat->sessionId(), QStringLiteral("Mine"));
    EXPECT_TRUE(runSync(chat->persistNow()));
    const ChatSession again = *savedSession(*chat->sessionId());
    EXPECT_EQ(again.id, s.id) << "every save rewrites the same session";
    EXPECT_EQ(again.title, "Mine");
    EXPECT_TRUE(again.titleCustom);
}

TEST_F(ChatTest, AConversationOfOnlyAStreamingAnswerOrAPickerIsNotSaved) {
    ChatMessage streaming(QStringLiteral("half"), QStringLiteral("a"), ChatMessageRole::assistant);
    streaming.isStreaming = true;
    chat->messages() << streaming;
    chat->showTemplatePicker();
    EXPECT_FALSE(runSync(chat->persistNow()));
    EXPECT_FALSE(chat->sessionId().has_value());
    EXPECT_TRUE(savedSessions().isEmpty());
}

// The floating chat outlives its vault: its session is written only where it
// began, never into the vault opened next.
TEST_F(ChatTest, ASessionIsSavedOnlyIntoTheVaultItBeganIn) {
    chat->messages() << ChatMessage(QStringLiteral("in the first vault"), QStringLiteral("u"), ChatMessageRole::user);
    ASSERT_TRUE(runSync(chat->persistNow()));
    QTemporaryDir other;
    vaultPath = other.path();
    chat->messages() << ChatMessage(QStringLiteral("later"), QStringLiteral("u2"), ChatMessageRole::user);
    runSync(chat->persistNow());
    EXPECT_FALSE(QDir(other.path()).exists(QStringLiteral("chat"))) << "nothing lands in the next vault";
    EXPECT_EQ(savedSession(*chat->sessionId())->messages.size(), 2) << "the first vault has the whole conversation";

    chat->startNewSession();
    settle();
    chat->messages() << ChatMessage(QStringLiteral("new"), QStringLiteral("u3"), ChatMessageRole::user);
    // A new conversation belongs to the vault open now, which this store cannot seal for.
    EXPECT_FALSE(runSync(chat->persistNow()));
}

TEST_F(ChatTest, ThePromptCarriesTheChipsTheHistoryAndTheNoteCutToItsLimit) {
    useProvider();
    // "Title: Launch\n\n" is 15 units: the emoji takes units 7999 and 8000 of the chip.
    noteContent = QString(7984, QLatin1Char('a')) + QString::fromUtf8("😀") + QString(1000, QLatin1Char('b'));
    chat->toggleChip(note);
    for (int i = 0; i < 25; ++i) {
        chat->messages() << ChatMessage(QStringLiteral("m%1").arg(i), QStringLiteral("h%1").arg(i),
                                        i == 20 ? ChatMessageRole::system : (i % 2 ? ChatMessageRole::assistant : ChatMessageRole::user));
    }
    runSync(chat->sendMessage(QString::fromUtf8("\u3000 what now? \u3000")));
    ASSERT_EQ(chat->messages().size(), 27);
    EXPECT_EQ(chat->messages()[25].content, "what now?") << "ideographic spaces count as white space";
    ASSERT_EQ(provider->requests.size(), 1);
    const AiRequest& r = provider->requests[0];
    EXPECT_EQ(r.userPrompt, "what now?");
    QStringList history;
    for (const AiMessage& m : r.history) history << m.content;
    // The last 20 of the 26 before the answer, the system line and the message sent left out.
    EXPECT_EQ(history, (QStringList{"m6", "m7", "m8", "m9", "m10", "m11", "m12", "m13", "m14", "m15", "m16", "m17",
                                    "m18", "m19", "m21", "m22", "m23", "m24"}));
    EXPECT_EQ(r.history[0].role, "user");
    EXPECT_EQ(r.history[1].role, "assistant");
    EXPECT_TRUE(r.systemPrompt.startsWith("You are a helpful AI writing assistant. Respond in the same language"));
    EXPECT_FALSE(r.systemPrompt.contains("Note title:")) << "the note chip holds the title";
    const qsizetype block = r.systemPrompt.indexOf("\n--- Current Note ---\n");
    ASSERT_GE(block, 0);
    const QString sent = r.systemPrompt.mid(block + 22).chopped(1);
    EXPECT_EQ(sent.size(), 7999) << "8000 units would split the emoji at the limit";
    EXPECT_TRUE(sent.startsWith("Title: Launch\n\naaa"));
    EXPECT_EQ(chat->messages()[25].contextChips.size(), 1);
    provider->lastGate()->end();

    // Without the note chip the title comes on a line of its own, and no note block.
    chat->toggleChip(note);
    runSync(chat->sendMessage(QStringLiteral("again")));
    EXPECT_TRUE(provider->requests.last().systemPrompt.contains("\nNote title: Launch\n"));
    EXPECT_FALSE(provider->requests.last().systemPrompt.contains("--- Current Note ---"));

    const int count = chat->messages().size();
    runSync(chat->sendMessage(QString::fromUtf8("\u3000  ")));
    EXPECT_EQ(chat->messages().size(), count) << "a blank message sends nothing";
}

TEST_F(ChatTest, TheLibrarySummaryStopsNear30000AndGivesOnlyTitlesOfPasswordNotes) {
    useProvider();
    QHash<QString, std::shared_ptr<NoteEntry>> index;
    auto add = [&](const QString& id, const QString& title, const QString& body, bool np) {
        NoteMeta meta;
        meta.title = title;
        meta.hasNp = np;
        index.insert(id, std::make_shared<NoteEntry>(id + QStringLiteral(".md.enc"), meta, body));
    };
    add(QStringLiteral("n1"), QStringLiteral("Open"), QStringLiteral("saved body"), true);
    add(QStringLiteral("secret"), QStringLiteral("Diary"), QStringLiteral("unlocked private words"), true);
    add(QStringLiteral("plain"), QString(), QString(400, QLatin1Char('p')), false);
    noteContent = QStringLiteral("live editor text");
    chat->rag = nullptr;
    chat->getNoteIndex = [&index] { return index; };
    chat->toggleChip(all);
    chat->submit(QStringLiteral("what do I know?"));
    settle();
    ASSERT_EQ(provider->requests.size(), 1) << "no embeddings: the summary answers";
    const QString small = provider->requests[0].systemPrompt;
    EXPECT_TRUE(small.contains("\n## Open\nlive editor text\n")) << "the open note from the editor, unlocked";
    EXPECT_FALSE(small.contains("saved body"));
    EXPECT_TRUE(small.contains("\n## Diary\n"));
    EXPECT_FALSE(small.contains("private words")) << "another note behind a password gives its title only";
    EXPECT_TRUE(small.contains("\n## (untitled)\n" + QString(300, QLatin1Char('p')) + "\n")) << "excerpts of 300";
    EXPECT_FALSE(small.contains("truncated"));
    EXPECT_EQ(chat->messages()[0].content, "what do I know?");
    provider->lastGate()->end();

    for (int i = 0; i < 120; ++i) add(QStringLiteral("bulk%1").arg(i), QStringLiteral("Bulk %1").arg(i), QString(400, QLatin1Char('x')), false);
    chat->submit(QStringLiteral("and now?"));
    settle();
    const QString prompt = provider->requests.last().systemPrompt;
    EXPECT_TRUE(prompt.endsWith("\n... (123 notes total, truncated)"));
    // Each note adds at most 310 to the total, and the one that crosses 30000 is still listed whole.
    const int listed = prompt.count(QStringLiteral("\n## "));
    EXPECT_GE(listed, 97);
    EXPECT_LE(listed, 102);
}

TEST_F(ChatTest, AStreamedAnswerIsRedrawnAtMostEvery50MsAndEndsOnce) {
    useProvider();
    runSync(chat->sendMessage(QStringLiteral("hello")));
    ASSERT_TRUE(chat->isStreaming());
    const int start = notified;
    const std::shared_ptr<Gate> gate = provider->lastGate();
    for (const char* piece : {"Hel", "lo ", "there"}) gate->push(QString::fromLatin1(piece));
    EXPECT_EQ(chat->messages().last().content, "Hello there") << "pieces are appended at once";
    EXPECT_EQ(notified, start) << "but drawn only when the batch timer runs";
    timers->advance(49ms);
    EXPECT_EQ(notified, start);
    timers->advance(1ms);
    EXPECT_EQ(notified, start + 1);
    // A stream that keeps going keeps pushing the save back.
    for (int i = 0; i < 60; ++i) {
        gate->push(QStringLiteral("."));
        timers->advance(50ms);
    }
    settle();
    EXPECT_TRUE(savedSessions().isEmpty()) << "3 s of streaming and no save yet";
    gate->end();
    EXPECT_FALSE(chat->isStreaming());
    EXPECT_FALSE(chat->messages().last().isStreaming);
    timers->advance(2000ms);
    settle();
    ASSERT_EQ(savedSessions().size(), 1);
    EXPECT_EQ(savedSession(*chat->sessionId())->messages.last().content, QStringLiteral("Hello there") + QString(60, '.'));
}

TEST_F(ChatTest, StopKeepsTheTextAndAFailureIsShownCleanedInTheInterfaceLanguage) {
    useProvider();
    runSync(chat->sendMessage(QStringLiteral("one")));
    const std::shared_ptr<Gate> first = provider->lastGate();
    first->push(QStringLiteral("partial"));
    chat->stopStreaming();
    first->push(QStringLiteral(" late"));
    EXPECT_FALSE(chat->isStreaming());
    EXPECT_EQ(chat->messages().last().content, "partial");
    EXPECT_FALSE(chat->messages().last().hasError) << "a stop is no error";

    runSync(chat->sendMessage(QStringLiteral("two")));
    const int before = chat->messages().size();
    // Sending while an answer streams ends that answer where it stands.
    provider->lastGate()->push(QStringLiteral("cut"));
    runSync(chat->sendMessage(QStringLiteral("three")));
    EXPECT_EQ(chat->messages()[before - 1].content, "cut");
    EXPECT_FALSE(chat->messages()[before - 1].isStreaming);
    provider->lastGate()->push(QStringLiteral("so far"));
    provider->lastGate()->end(std::make_exception_ptr(
        AiProviderException(QStringLiteral("bad key sk-abcdefghijklmnopqrstuvwx at https://x.test/v1?key=1"), 401)));
    const ChatMessage& failed = chat->messages().last();
    EXPECT_EQ(failed.content, "so far") << "the text before the failure stays";
    EXPECT_TRUE(failed.hasError);
    ASSERT_TRUE(failed.errorMessage.has_value());
    EXPECT_FALSE(failed.errorMessage->contains("abcdefghij")) << qPrintable(*failed.errorMessage);
    EXPECT_FALSE(failed.errorMessage->contains("key=1"));
    EXPECT_TRUE(failed.errorMessage->contains(bilingual("refused the request (HTTP 401)", "拒绝了请求（HTTP 401）")));

    const int count = chat->messages().size();
    chat->stopStreaming();
    EXPECT_EQ(chat->messages().size(), count) << "stopping when nothing streams changes no message";
}

TEST_F(ChatTest, WithoutAProviderTheChatSaysSoAndAddsNoQuestion) {
    chat->submit(QStringLiteral("anyone?"));
    ASSERT_EQ(chat->messages().size(), 1);
    EXPECT_EQ(chat->messages()[0].role, ChatMessageRole::assistant);
    EXPECT_EQ(chat->messages()[0].errorMessage,
              bilingual("AI service not available. Please configure in Settings.", "AI 服务不可用，请在设置中配置。"));
}

TEST_F(ChatTest, ATurnShowsEachEventAndLeavesToolMessagesOutOfTheNextHistory) {
    useProvider();
    toolsOn();
    provider->toolReplies = {toolReply({ParsedToolCall{"c1", "search_notes", Json{{"noteId", "n1"}}},
                                        ParsedToolCall{"c2", "no_such_tool", Json::object()}}),
                             toolReply({}, QStringLiteral("Found it."))};
    runSync(chat->sendMessage(QStringLiteral("find it")));
    EXPECT_EQ(contents(), (QStringList{"find it", "search notes → no such tool", "search notes", "done", "no such tool",
                                       "Unknown action: no_such_tool", "Found it."}));
    EXPECT_EQ(chat->messages()[1].toolPlanCalls->size(), 2);
    EXPECT_EQ(chat->messages()[3].messageType, ChatMessageType::toolResult);
    EXPECT_EQ(chat->messages()[3].actionType, QStringLiteral("search_notes"));
    EXPECT_TRUE(chat->messages()[5].hasError);
    EXPECT_FALSE(chat->isStreaming());

    provider->toolReplies = {toolReply({}, QStringLiteral("Again."))};
    runSync(chat->sendMessage(QStringLiteral("and now")));
    const QList<Json> sent = provider->toolRequests.last();
    QStringList texts;
    for (const Json& m : sent) texts << json::str(m, "content");
    EXPECT_EQ(texts, (QStringList{"find it", "Found it.", "and now"})) << "only the user's and the assistant's text";
}

TEST_F(ChatTest, AnApprovalIsAskedAndARejectionSkipsTheAction) {
    useProvider();
    toolsOn();
    for (bool approve : {true, false}) {
        SCOPED_TRACE(approve);
        ran.clear();
        provider->toolReplies = {toolReply({ParsedToolCall{"c1", "rename_note", Json{{"noteId", "n1"}}}}),
                                 toolReply({}, QStringLiteral("ok"))};
        QCoro::Task<void> turn = chat->sendMessage(QStringLiteral("rename it"));
        ASSERT_TRUE(chat->hasPendingApproval());
        EXPECT_EQ(chat->messages().last().messageType, ChatMessageType::actionApproval);
        EXPECT_EQ(chat->messages().last().content, "rename_note on n1");
        chat->resolvePendingApproval(approve);
        chat->resolvePendingApproval(!approve);  // a second answer is ignored
        runSync(std::move(turn));
        EXPECT_EQ(ran.size(), approve ? 1 : 0);
        EXPECT_EQ(chat->messages()[chat->messages().size() - 2].content,
                  approve ? QStringLiteral("done") : QStringLiteral("⏭ Skipped: rename_note"));
    }
    // In Chinese the skipped line names the action in words.
    setInterfaceChinese(true);
    provider->toolReplies = {toolReply({ParsedToolCall{"c1", "rename_note", Json{{"noteId", "n1"}}}}),
                             toolReply({}, QStringLiteral("ok"))};
    QCoro::Task<void> turn = chat->sendMessage(QStringLiteral("rename it"));
    chat->resolvePendingApproval(false);
    runSync(std::move(turn));
    setInterfaceChinese(false);
    EXPECT_EQ(chat->messages()[chat->messages().size() - 2].content, QString::fromUtf8("⏭ 已跳过：rename note"));
}

// Stop ends a turn: what the model asks for after it never runs, and an
// approval left waiting is answered "rejected".
TEST_F(ChatTest, StopMidTurnRunsNothingAfterIt) {
    useProvider();
    toolsOn();
    provider->holdTools = true;
    provider->toolReplies = {toolReply({ParsedToolCall{"c1", "search_notes", Json{{"noteId", "n1"}}}})};
    QCoro::Task<void> turn = chat->sendMessage(QStringLiteral("search"));
    ASSERT_EQ(provider->toolGates.size(), 1);
    chat->stopStreaming();
    EXPECT_FALSE(chat->isStreaming());
    const int shown = chat->messages().size();
    provider->toolGates[0]->end();  // the model's reply arrives after the stop
    runSync(std::move(turn));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(chat->executor()->auditLogger()->entries().isEmpty()) << "the executor ran nothing";
    EXPECT_EQ(chat->messages().size(), shown) << "and the turn shows nothing more";

    provider->holdTools = false;
    for (const char* ending : {"stop", "send", "new session", "dispose"}) {
        SCOPED_TRACE(ending);
        provider->toolReplies = {toolReply({ParsedToolCall{"c1", "delete_note", Json{{"noteId", "n1"}}}}),
                                 toolReply({}, QStringLiteral("after"))};
        QCoro::Task<void> waiting = chat->sendMessage(QStringLiteral("delete it"));
        ASSERT_TRUE(chat->hasPendingApproval());
        const QString e = QString::fromLatin1(ending);
        if (e == u"stop") chat->stopStreaming();
        if (e == u"send") {
            provider->toolReplies.push_front(toolReply({}, QStringLiteral("next answer")));
        }
        if (e == u"send") runSync(chat->sendMessage(QStringLiteral("something else")));
        if (e == u"new session") chat->startNewSession();
        const std::shared_ptr<AuditLogger> audit = chat->executor()->auditLogger();
        if (e == u"dispose") chat->dispose();
        EXPECT_FALSE(chat->hasPendingApproval());
        runSync(std::move(waiting));
        EXPECT_TRUE(ran.isEmpty()) << "the dangerous action never ran";
        EXPECT_TRUE(audit->entries().isEmpty());
        if (e == u"send") EXPECT_EQ(chat->messages().last().content, "next answer");
    }
}

TEST_F(ChatTest, AProviderWithoutToolsAnswersPlainlyButATimeOutIsAnError) {
    useProvider();
    toolsOn();
    provider->toolFailure = std::make_exception_ptr(AiProviderException(QStringLiteral("Not Found"), 404));
    runSync(chat->sendMessage(QStringLiteral("hi")));
    ASSERT_EQ(chat->messages().size(), 2) << "no error line, no second question";
    EXPECT_TRUE(chat->messages().last().isStreaming) << "the plain answer streams";
    provider->lastGate()->push(QStringLiteral("plain"));
    provider->lastGate()->end();
    EXPECT_EQ(chat->messages().last().content, "plain");

    provider->toolFailure = std::make_exception_ptr(AiProviderException(QStringLiteral("timed out"), std::nullopt, true));
    runSync(chat->sendMessage(QStringLiteral("again")));
    EXPECT_TRUE(chat->messages().last().hasError);
    EXPECT_EQ(provider->gates.size(), 1) << "a time-out is not retried plainly";
}

TEST_F(ChatTest, LoadingANewSessionSavesTheOldOneFirstAndTakesTheSavedIdentity) {
    chat->messages() << ChatMessage(QStringLiteral("old conversation"), QStringLiteral("u"), ChatMessageRole::user);
    ChatSession saved;
    saved.id = QStringLiteral("sess_5_1");
    saved.createdAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    saved.title = QStringLiteral("Given");
    saved.titleCustom = true;
    saved.messages = {ChatMessage(QStringLiteral("from disk"), QStringLiteral("d"), ChatMessageRole::user)};
    chat->loadSession(saved);
    settle();
    EXPECT_EQ(savedSessions().size(), 1) << "the conversation left was saved";
    EXPECT_EQ(chat->sessionId(), QStringLiteral("sess_5_1"));
    EXPECT_EQ(chat->customTitle(), QStringLiteral("Given"));
    EXPECT_EQ(contents(), QStringList{"from disk"});
    saved.titleCustom = false;
    chat->loadSession(saved);
    EXPECT_FALSE(chat->customTitle().has_value()) << "a derived title is derived again";
    chat->toggleChip(note);
    chat->startNewSession();
    EXPECT_TRUE(chat->messages().isEmpty());
    EXPECT_FALSE(chat->sessionId().has_value());
    EXPECT_EQ(chat->chips().size(), 1) << "the chips stay";
}

TEST_F(ChatTest, APickerTogglesAndATemplateFromACutNoteIsNotAppliedOverIt) {
    useProvider();
    chat->showTemplatePicker();
    EXPECT_EQ(chat->messages().last().messageType, ChatMessageType::templatePicker);
    chat->showTemplatePicker();
    EXPECT_TRUE(chat->messages().isEmpty());
    chat->showTemplatePicker();

    QString adoptedAnswer;
    chat->adoptToCurrentNote = [&adoptedAnswer](const QString& answer, const QString&) { adoptedAnswer = answer; };
    const AiTemplate tmpl = AiTemplate::builtInTemplates().first();
    noteContent = QString(10000, QLatin1Char('w'));
    runSync(chat->applyTemplate(tmpl));
    EXPECT_TRUE(chat->templateMode());
    EXPECT_TRUE(provider->requests.last().systemPrompt.contains(QString(8000, QLatin1Char('w'))));
    EXPECT_FALSE(provider->requests.last().systemPrompt.contains(QString(8001, QLatin1Char('w'))));
    EXPECT_TRUE(provider->requests.last().userPrompt.startsWith("Please reorganize the note content above"));
    EXPECT_EQ(chat->messages()[0].content, bilingual(QStringLiteral("Please reorganize the current note using the \"") + tmpl.nameEn + "\" template",
                                                     QStringLiteral("请使用「") + tmpl.nameEn + QStringLiteral("」模板重新组织当前笔记内容")));
    provider->lastGate()->push(QStringLiteral("# New\nbody"));
    provider->lastGate()->end();
    const QString cutReply = chat->messages().last().id;
    const std::optional<QString> refusal = chat->applyToNote(cutReply);
    ASSERT_TRUE(refusal.has_value()) << "the answer lacks the note's tail";
    EXPECT_TRUE(refusal->contains("8000"));
    EXPECT_TRUE(adoptedAnswer.isEmpty());

    noteContent = QStringLiteral("short note");
    runSync(chat->applyTemplate(tmpl));
    provider->lastGate()->push(QStringLiteral("# Short"));
    provider->lastGate()->end();
    EXPECT_FALSE(chat->applyToNote(chat->messages().last().id).has_value());
    EXPECT_EQ(adoptedAnswer, "# Short");
    chat->showTemplatePicker();
    EXPECT_FALSE(chat->templateMode()) << "in template mode the picker button leaves it";
}

TEST_F(ChatTest, TitleSuggestionsReadFencedAndMalformedReplies) {
    useProvider();
    noteContent = QStringLiteral("A long enough note about planting tomatoes in spring.");
    struct Row {
        const char* answer;
        QString content;
        ChatMessageType type;
    };
    const QString head = bilingual("Suggested titles for this note:", "为这篇笔记建议以下标题：") + "\n\n";
    const QString tail = "\n_" + bilingual("Click a title to apply it", "点击标题即可应用") + "_\n";
    const Row rows[] = {
        {"Sure!\n```json\n[{\"title\":\"Spring tomatoes\",\"reason\":\"clear\"},{\"title\":\" \"},{\"title\":3}]\n```\nEnjoy",
         head + "1. **Spring tomatoes** — clear\n" + tail, ChatMessageType::titleSuggestion},
        {"[{\"title\":\"A\"},{\"title\":\"B\",\"reason\":\"b\"}] trailing", head + "1. **A** — \n2. **B** — b\n" + tail,
         ChatMessageType::titleSuggestion},
        {"no json here", bilingual("Current title looks good, no better suggestions", "当前标题已经不错，没有更好的建议"),
         ChatMessageType::normal},
        {"```json\n{\"title\":\"object\"}\n```", bilingual("Current title looks good, no better suggestions", "当前标题已经不错，没有更好的建议"),
         ChatMessageType::normal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        provider->result.text = QString::fromUtf8(row.answer);
        chat->sendQuickAction(QStringLiteral("suggestTitle"));
        settle();
        const ChatMessage& m = chat->messages().last();
        EXPECT_EQ(m.content, row.content);
        EXPECT_EQ(m.messageType, row.type);
        EXPECT_FALSE(m.hasError);
        EXPECT_FALSE(chat->isStreaming());
    }
    EXPECT_EQ(chat->getPendingTitleSuggestions(chat->messages()[3].id), (QStringList{"A", "B"}));
    EXPECT_TRUE(provider->requests.last().userPrompt.startsWith("<note_content>\n"));
    EXPECT_EQ(provider->requests.last().temperature, 0.3);

    noteContent = QString(19, QLatin1Char('x'));
    chat->sendQuickAction(QStringLiteral("suggestTitle"));
    EXPECT_EQ(chat->messages().last().errorMessage,
              bilingual("Not enough content to suggest a title", "笔记内容不足，无法建议标题"));
}

TEST_F(ChatTest, QuickActionsCheckTheirTextAndShowAtMost500Characters) {
    useProvider();
    noteContent.clear();
    chat->sendQuickAction(QStringLiteral("continueWriting"));
    EXPECT_EQ(chat->messages().last().errorMessage, bilingual("No note content available", "没有可用的笔记内容"));
    chat->sendQuickAction(QStringLiteral("translate"));
    EXPECT_EQ(chat->messages().last().errorMessage, bilingual("Please select text first", "请先选中文本"));
    const int count = chat->messages().size();
    chat->sendQuickAction(QStringLiteral("template"));
    EXPECT_EQ(chat->messages().size(), count);

    noteContent = QString(800, QLatin1Char('n'));
    chat->sendQuickAction(QStringLiteral("custom_id"));
    EXPECT_EQ(chat->messages()[count].content, QString(500, QLatin1Char('n')) + QChar(0x2026));
    EXPECT_EQ(chat->messages()[count].actionType, QStringLiteral("custom_id"));
    EXPECT_EQ(provider->requests.last().userPrompt, "custom_id\n\n" + noteContent) << "the whole note is sent";
    provider->lastGate()->end();

    chat->toggleChip(all);
    chat->sendQuickAction(QStringLiteral("summarize"));
    settle();
    EXPECT_EQ(chat->messages()[chat->messages().size() - 2].content, QStringLiteral("请对我的笔记库进行总结"))
        << "summarising all notes is a question over them, in both languages";
}

}  // namespace ai_chat_controller_test

namespace ai_chat_controller_dispose_test {

using namespace chat_test;

TEST_F(ChatTest, DisposeSavesOnceAndTheFloatingChatKeepsItsConversationForTheNextPane) {
    chat->toggleChip(ContextChipType::currentNote);
    chat->messages() << ChatMessage(QStringLiteral("keep me"), QStringLiteral("u"), ChatMessageRole::user);
    chat->dispose();
    EXPECT_EQ(runSync(history.listSessions(root)).size(), 1) << "the last save";
    EXPECT_TRUE(chat->messages().isEmpty());
    EXPECT_TRUE(chat->chips().isEmpty());
    EXPECT_FALSE(chat->getVaultPath) << "the callbacks are let go";
    chat->notifyListeners();
    EXPECT_EQ(timers->pendingCount(), 0) << "nothing is scheduled after dispose";

    AiChatController floating(nullptr, timers, timers->clock());
    floating.history = &history;
    floating.vaultIdOf = [](const QString&) { return QStringLiteral("vault-1"); };
    floating.getVaultPath = [this] { return vaultPath; };
    timers->advance(5ms);  // a session id of its own
    floating.messages() << ChatMessage(QStringLiteral("moves on"), QStringLiteral("f"), ChatMessageRole::user);
    AiChatOverlayManager::instance().toggle(&floating, Qt::black, Qt::white);
    floating.dispose();
    EXPECT_EQ(floating.messages().size(), 1) << "the next pane's chat takes them over";
    // Saved as well: a quit within 2 s of the answer lost the conversation.
    EXPECT_EQ(runSync(history.listSessions(root)).size(), 2);
    AiChatOverlayManager::instance().hide();
}

}  // namespace ai_chat_controller_dispose_test
