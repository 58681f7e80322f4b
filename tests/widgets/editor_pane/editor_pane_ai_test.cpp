// The pane's AI wiring on a fake provider and a driven clock: tool calling
// by provider, the floating chat at a tab switch, the AI menu and its
// switches, an answer adopted into the note, a tag from the chat and the
// quiet tag recommendation after a note opens.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_ai.h"

#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/tags/tag_service.h"
#include "support/ai_fakes.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"

namespace editor_pane_ai_test {

using namespace editor_pane_test;
using namespace std::chrono_literals;

class StaticTags : public TagRecommendationProvider {
public:
    QString providerId() const override { return QStringLiteral("static"); }
    QCoro::Task<QList<TagRecommendation>> suggest(QString content, QStringList, QString) override {
        asked << content;
        QList<TagRecommendation> out = answer;
        co_return out;
    }
    QList<TagRecommendation> answer;
    QStringList asked;
};

TagRecommendation rec(const char* id, double confidence) {
    TagRecommendation r;
    r.tagId = QString::fromLatin1(id);
    r.source = QStringLiteral("ai");
    r.confidence = confidence;
    return r;
}

class PaneAiTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        TagServiceV2::setInstance(&tags);
        recommender = std::make_shared<StaticTags>();
        tags.setRecommendProviders({recommender});
    }
    void TearDown() override {
        AiChatOverlayManager::instance().hide();
        EditorPaneViewTest::TearDown();
        TagServiceV2::setInstance(nullptr);
    }

    // A pane whose settings carry a note style the app settings lack, so a
    // save of the wrong copy shows.
    EditorPaneState& openPane(std::shared_ptr<NoteEntry> note, const std::function<void(EditorPaneArgs&)>& edit = {}) {
        EditorPaneState& pane = create(std::move(note), [&](EditorPaneArgs& a) {
            a.settings.editorFontSize = 31;
            a.appSettings.editorFontSize = 17;
            a.onSettingsChanged = [this](const AppSettings& s) { saved.push_back(s); };
            if (edit) edit(a);
        });
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    std::unique_ptr<ScopedFakeAiProvider> configure(const QString& id) {
        provider = std::make_shared<FakeAiProvider>(id);
        return std::make_unique<ScopedFakeAiProvider>(provider);
    }

    TagServiceV2 tags;
    std::shared_ptr<StaticTags> recommender;
    std::shared_ptr<FakeAiProvider> provider;
    std::vector<AppSettings> saved;
};

// Tool calling waits for a provider; the provider's id picks the tool format.
TEST_F(PaneAiTest, ToolCallingWaitsForAProviderWhoseIdChoosesTheToolFormat) {
    EditorPaneState& pane = openPane(newNote(QStringLiteral("Tools")), [](EditorPaneArgs& a) {
        a.settings.aiToolCallingEnabled = true;
        a.appSettings.aiToolCallingEnabled = true;
    });
    EXPECT_FALSE(pane.part<EditorPaneAi>()->aiChat()->toolCallingEnabled);
    EXPECT_EQ(pane.part<EditorPaneAi>()->aiChat()->agent(), nullptr);

    const struct {
        const char* id;
        bool claude;
        bool ollama;
    } cases[] = {{"anthropic", true, false}, {"ollama", false, true}, {"openai", false, false}, {"deepseek", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto scoped = configure(QString::fromLatin1(c.id));
        pane.part<EditorPaneAi>()->aiChat()->toolCallingEnabled = false;
        runSync(pane.handleSettingsChanged(pane.args().appSettings));
        ASSERT_TRUE(pane.part<EditorPaneAi>()->aiChat()->toolCallingEnabled);
        ASSERT_NE(pane.part<EditorPaneAi>()->aiChat()->agent(), nullptr);
        const ToolCallingAdapter* adapter = pane.part<EditorPaneAi>()->aiChat()->toolAdapter().get();
        EXPECT_EQ(adapter->anthropicFamily(), c.claude);
        EXPECT_EQ(dynamic_cast<const OllamaToolAdapter*>(adapter) != nullptr, c.ollama);
    }
    // The setting switched off marks it off and keeps the executor.
    auto scoped = configure(QStringLiteral("openai"));
    AppSettings off = pane.args().appSettings;
    off.aiToolCallingEnabled = false;
    EditorPaneArgs next = pane.args();
    next.settings.aiToolCallingEnabled = false;
    next.appSettings = off;
    pane.updateArgs(next);
    EXPECT_FALSE(pane.part<EditorPaneAi>()->aiChat()->toolCallingEnabled);
    EXPECT_NE(pane.part<EditorPaneAi>()->aiChat()->agent(), nullptr);
    // Switched on in the settings center, it reaches the open note's chat.
    AppSettings on = off;
    on.aiToolCallingEnabled = true;
    pane.adoptAppSettings(on);
    EXPECT_TRUE(pane.part<EditorPaneAi>()->aiChat()->toolCallingEnabled);
}

// The open chat moves to the new tab's pane with its messages and gains
// exactly one system message naming the note; an empty one gains none.
TEST_F(PaneAiTest, ATabSwitchWithTheChatOpenMovesItAndAddsOneSystemMessage) {
    auto scoped = configure(QStringLiteral("openai"));
    EditorPaneState& alpha = openPane(newNote(QStringLiteral("Alpha"), {QStringLiteral("first")}));
    EditorPaneState& beta = openPane(newNote(QStringLiteral("Beta"), {QStringLiteral("second")}));
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();

    beta.part<EditorPaneAi>()->syncAiChatToOverlay();
    EXPECT_TRUE(beta.part<EditorPaneAi>()->aiChat()->messages().isEmpty()) << "nothing while the chat is closed";

    alpha.part<EditorPaneAi>()->openAiChatPanel();
    ASSERT_TRUE(overlay.isShowing());
    ASSERT_EQ(overlay.controller(), alpha.part<EditorPaneAi>()->aiChat());
    beta.part<EditorPaneAi>()->syncAiChatToOverlay();
    EXPECT_EQ(overlay.controller(), beta.part<EditorPaneAi>()->aiChat());
    EXPECT_TRUE(beta.part<EditorPaneAi>()->aiChat()->messages().isEmpty()) << "an empty conversation gets no system message";

    alpha.part<EditorPaneAi>()->syncAiChatToOverlay();
    alpha.part<EditorPaneAi>()->aiChat()->messages() << ChatMessage(QStringLiteral("What is due?"), QStringLiteral("u1"), ChatMessageRole::user);
    beta.part<EditorPaneAi>()->syncAiChatToOverlay();
    const QList<ChatMessage>& moved = beta.part<EditorPaneAi>()->aiChat()->messages();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].content, QStringLiteral("What is due?"));
    EXPECT_EQ(moved[1].role, ChatMessageRole::system);
    EXPECT_TRUE(moved[1].id.startsWith(QStringLiteral("sys_switch_")));
    EXPECT_EQ(moved[1].content, QStringLiteral("(System note: the user switched to note \"Beta\". Direct subsequent actions at "
                                               "the current note.)"));
    // The conversation followed the current note, so it follows Beta now.
    ASSERT_EQ(beta.part<EditorPaneAi>()->aiChat()->chips().size(), 1);
    EXPECT_EQ(beta.part<EditorPaneAi>()->aiChat()->chips()[0].type, ContextChipType::currentNote);
    EXPECT_EQ(beta.part<EditorPaneAi>()->aiChat()->chips()[0].label, QStringLiteral("Beta"));
    beta.part<EditorPaneAi>()->syncAiChatToOverlay();
    EXPECT_EQ(beta.part<EditorPaneAi>()->aiChat()->messages().size(), 3) << "every switch to the pane tells the model once";

    // A second press on the chat closes it.
    beta.part<EditorPaneAi>()->openAiChatPanel();
    EXPECT_FALSE(overlay.isPanelOpen());
}

// Values from the settings, clamped, and set without saving; a later change
// saves a copy of the app settings, never the pane's styled ones.
TEST_F(PaneAiTest, TheChatsValuesAreClampedAndOnlyLaterChangesSaveTheAppSettings) {
    EditorPaneState& pane = openPane(newNote(QStringLiteral("Values")), [](EditorPaneArgs& a) {
        a.settings.aiChatHistoryRailW = 0;
        a.settings.aiRagTopK = 80;
    });
    EXPECT_EQ(pane.part<EditorPaneAi>()->aiChat()->historyRailWidth(), 240);
    EXPECT_EQ(pane.part<EditorPaneAi>()->aiChat()->ragTopK(), 50);
    EXPECT_TRUE(saved.empty()) << "the setup saves nothing";

    pane.part<EditorPaneAi>()->aiChat()->setRagTopK(0);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().aiRagTopK, 1);
    EXPECT_EQ(saved.back().editorFontSize, 17) << "the app settings, not the note's style";
    pane.part<EditorPaneAi>()->aiChat()->setHistoryRailWidth(900);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back().aiChatHistoryRailW, 400);
    pane.part<EditorPaneAi>()->aiChat()->setHistoryRailWidth(400);
    EXPECT_EQ(saved.size(), 2u) << "an unchanged width is not saved";
}

// The floating chat's callbacks belong to the pane set up last: its moves,
// sizes and the capsule's "off" save the app settings; once that pane is
// gone they do nothing.
TEST_F(PaneAiTest, TheFloatingChatsCallbacksSaveThroughTheLastPaneAndOutliveIt) {
    openPane(newNote(QStringLiteral("Earlier")));
    EditorPaneState& last = openPane(newNote(QStringLiteral("Last")));
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    overlay.onPanelMoved(QPointF(120, 80));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().aiChatPanelX, 120);
    EXPECT_EQ(saved.back().aiChatPanelY, 80);
    overlay.onPanelResized(QSizeF(420, 560));
    EXPECT_EQ(saved.back().aiChatPanelW, 420);
    EXPECT_EQ(saved.back().editorFontSize, 17);
    last.part<EditorPaneAi>()->openAiChatPanel();
    ASSERT_TRUE(overlay.isShowing());
    overlay.capsuleEnabled = true;
    overlay.disableCapsule();
    EXPECT_FALSE(saved.back().aiCapsuleEnabled);
    EXPECT_FALSE(overlay.capsuleEnabled);
    EXPECT_FALSE(overlay.isShowing());

    panes.pop_back();
    const size_t before = saved.size();
    overlay.onPanelMoved(QPointF(1, 1));
    overlay.openAiChatPanel();
    overlay.disableCapsule();
    EXPECT_EQ(saved.size(), before);
    EXPECT_FALSE(overlay.isShowing());
}

// No provider, no AI button; the note's own password hides it too. The menu
// offers the three switches, marked as set, and each saves the app settings
// in either mode, then the chat; entries without their views are not offered.
TEST_F(PaneAiTest, TheAiButtonNeedsAProviderAndItsSwitchesSaveTheAppSettings) {
    EditorPaneState& plain = openPane(newNote(QStringLiteral("Plain")), [](EditorPaneArgs& a) {
        a.settings.aiGhostTextEnabled = false;
        a.settings.aiRagWritingEnabled = true;
        a.appSettings.aiGhostTextEnabled = false;
        a.appSettings.aiRagWritingEnabled = true;
    });
    EXPECT_FALSE(plain.toolbar()->buttonIds().contains(QStringLiteral("ai")));

    auto scoped = configure(QStringLiteral("ollama"));
    const QStringList ids = plain.toolbar()->buttonIds();
    ASSERT_TRUE(ids.contains(QStringLiteral("ai")));
    EXPECT_EQ(ids.indexOf(QStringLiteral("ai")) + 1, ids.indexOf(QStringLiteral("heading")));
    auto secret = newNote(QStringLiteral("Secret"));
    secret->meta().hasNp = true;
    EXPECT_FALSE(openPane(secret).toolbar()->buttonIds().contains(QStringLiteral("ai")));

    QStringList labels;
    QList<bool> marks;
    for (const QVariant& v : plain.toolbar()->menuEntries(QStringLiteral("ai"))) {
        const QVariantMap e = v.toMap();
        labels << e.value(QStringLiteral("label")).toString();
        marks << e.value(QStringLiteral("checked")).toBool();
    }
    // Without a selection: the six actions, the switches and the chat; the organizer's page is not built.
    EXPECT_EQ(labels, (QStringList{"Continue Writing", "AI Template...", "AI: Extract Key Points", "AI: Extract Action Items",
                                   "AI: Generate Outline", "AI: Summary Card", "", "Writing Suggestions",
                                   "Knowledge-Enhanced Writing", "Tag Assistant", "", "AI Assistant"}));
    EXPECT_EQ(marks, (QList<bool>{false, false, false, false, false, false, false, false, true, true, false, false}));
    plain.toolbar()->choose(QStringLiteral("ai"), QStringLiteral("openAiChat"));
    EXPECT_TRUE(AiChatOverlayManager::instance().isPanelOpen());
    EXPECT_EQ(AiChatOverlayManager::instance().controller(), plain.part<EditorPaneAi>()->aiChat());
    AiChatOverlayManager::instance().hide();

    plain.toolbar()->choose(QStringLiteral("ai"), QStringLiteral("continueWriting"));
    EXPECT_TRUE(saved.empty());
    plain.toolbar()->choose(QStringLiteral("ai"), QStringLiteral("toggleGhostText"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.back().aiGhostTextEnabled);
    EXPECT_EQ(saved.back().editorFontSize, 17);

    EditorPaneState& source = openPane(newNote(QStringLiteral("Source")), [](EditorPaneArgs& a) {
        a.settings.previewMode = QStringLiteral("markdown");
    });
    source.part<EditorPaneAi>()->aiChat()->toggleTagAssistant();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved.back().tagAssistantEnabled);
    source.part<EditorPaneAi>()->aiChat()->toggleRag();
    EXPECT_TRUE(saved.back().aiRagWritingEnabled) << "off by default, flipped on";
}

// In source mode the chat reads the text but changes nothing of the editor.
TEST_F(PaneAiTest, InSourceModeTheEditorOperationsAnswerEmptyAndDoNothing) {
    EditorPaneState& pane = openPane(newNote(QStringLiteral("Src"), {QStringLiteral("Body text")}), [](EditorPaneArgs& a) {
        a.settings.previewMode = QStringLiteral("markdown");
    });
    AiChatController& c = *pane.part<EditorPaneAi>()->aiChat();
    EXPECT_TRUE(c.getNoteContent().contains(QStringLiteral("Body text")));
    EXPECT_EQ(c.getSelectedText(), QString());
    EXPECT_FALSE(c.hasSelection());
    EXPECT_EQ(c.getCanvasLabels(), QStringList());
    EXPECT_TRUE(runSync(c.getImageResources()).isEmpty());
    c.insertAtCursor(QStringLiteral("inserted"));
    c.adoptToCurrentNote(QStringLiteral("# New\n\nReplaced"), QStringLiteral("Body text"));
    EXPECT_FALSE(pane.currentContent().contains(QStringLiteral("inserted")));
    EXPECT_FALSE(pane.currentContent().contains(QStringLiteral("Replaced")));
    EXPECT_EQ(pane.title(), QStringLiteral("Src"));
    EXPECT_EQ(c.getTranslateTargetLang(), QStringLiteral("en"));
}

// An answer beginning "# Plan" retitles the note and leaves the line out;
// the former content is kept folded under it, unless there was none.
TEST_F(PaneAiTest, AnAdoptedAnswerRetitlesTheNoteAndFoldsTheFormerContent) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Draft"), {QStringLiteral("Old words")}));
    loadAndShow(pane);
    pane.part<EditorPaneAi>()->aiChat()->adoptToCurrentNote(QStringLiteral("Intro\n# Plan\n\nStep one"), QStringLiteral("Old words"));
    settle();
    EXPECT_EQ(pane.title(), QStringLiteral("Plan"));
    QString text = pane.currentContent();
    EXPECT_FALSE(text.contains(QStringLiteral("# Plan"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Step one")));
    EXPECT_TRUE(text.contains(QStringLiteral("Original note content"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Old words")));

    pane.part<EditorPaneAi>()->aiChat()->adoptToCurrentNote(QStringLiteral("Only this"), QStringLiteral("  \n"));
    settle();
    text = pane.currentContent();
    EXPECT_TRUE(text.contains(QStringLiteral("Only this")));
    EXPECT_FALSE(text.contains(QStringLiteral("Original note content"))) << text.toStdString();
    EXPECT_EQ(pane.title(), QStringLiteral("Plan"));
}

// A confirmed tag joins the note once; a tag the graph lacks is made.
TEST_F(PaneAiTest, ATagFromTheChatJoinsTheNoteOnceAndIsMadeWhenMissing) {
    int told = 0;
    EditorPaneState& pane = openPane(newNote(QStringLiteral("Tagged")), [&](EditorPaneArgs& a) { a.onTagsChanged = [&] { ++told; }; });
    pane.part<EditorPaneAi>()->aiChat()->addTagToNote(QStringLiteral("garden"));
    pane.part<EditorPaneAi>()->aiChat()->addTagToNote(QStringLiteral("garden"));
    settle();
    EXPECT_EQ(pane.part<EditorPaneAi>()->aiChat()->getNoteTags(), QStringList{QStringLiteral("garden")});
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(tags.getTag(QStringLiteral("garden")));
    EXPECT_EQ(tags.getTag(QStringLiteral("garden"))->name, QStringLiteral("garden"));
}

// 5 s after a note with 30 characters shows, its recommendations of 0.5
// and above are recorded as proposed; shorter, protected or masked notes
// and a missing provider send nothing.
TEST_F(PaneAiTest, TheQuietRecommendationRecordsProposedTagsFiveSecondsAfterOpening) {
    recommender->answer = {rec("garden", 0.9), rec("misc", 0.3)};
    const struct {
        const char* name;
        int length;
        bool provider;
        bool password;
        bool asks;
    } cases[] = {
        {"29 characters", 29, true, false, false}, {"30 characters", 30, true, false, true},
        {"no provider", 40, false, false, false},  {"note password", 40, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recommender->asked.clear();
        auto scoped = c.provider ? configure(QStringLiteral("openai")) : nullptr;
        auto note = newNote(QStringLiteral("Ab"), {QString(c.length, u'g')});
        note->meta().hasNp = c.password;
        EditorPaneState& pane = openPane(note, [](EditorPaneArgs& a) { a.appSettings.tagAssistantEnabled = false; });
        advance(4999ms);
        EXPECT_TRUE(recommender->asked.isEmpty());
        advance(1ms);
        EXPECT_EQ(recommender->asked.size(), c.asks ? 1 : 0);
        QStringList proposed;
        for (const TagSuggestion& s : tags.getPendingSuggestions(pane.noteId())) proposed << s.tagId;
        EXPECT_EQ(proposed, c.asks ? QStringList{QStringLiteral("garden")} : QStringList());
    }
}

}  // namespace editor_pane_ai_test

namespace editor_pane_ai_test {

// The edge handle's AI zone opens the note's chat; a note with its own
// password, or no provider, shows no zone.
TEST_F(PaneAiTest, TheEdgeHandlesAiZoneOpensTheChatOnlyWithAProviderAndNoNotePassword) {
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    EditorPaneState& bare = openPane(newNote(QStringLiteral("Bare"), {QStringLiteral("first")}));
    EXPECT_FALSE(bare.edgeHandle()->hasAiZone()) << "no provider";

    auto scoped = configure(QStringLiteral("openai"));
    std::shared_ptr<NoteEntry> secret = newNote(QStringLiteral("Secret"), {QStringLiteral("hidden")});
    secret->meta().hasNp = true;
    EXPECT_FALSE(openPane(secret).edgeHandle()->hasAiZone());

    EditorPaneState& pane = openPane(newNote(QStringLiteral("Alpha"), {QStringLiteral("first")}));
    ASSERT_TRUE(pane.edgeHandle()->hasAiZone());
    pane.edgeHandle()->tapAi(QRectF(1400, 300, 16, 40));
    ASSERT_TRUE(overlay.isShowing());
    EXPECT_EQ(overlay.controller(), pane.part<EditorPaneAi>()->aiChat());
}

}  // namespace editor_pane_ai_test
