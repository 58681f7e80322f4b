// The editor's AI in a shown editor against the local model server: the
// overlay's buttons clicked and the keys pressed as a user would, answers
// streamed over HTTP by the app's own writing service.
#include "editor_window_fixture.h"

#include "core/ai/ai_service.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/patient_ai_providers.h"
#include "support/qt_printers.h"
#include "widgets/ai/inline/ai_suggestion_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"

#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

namespace editor_ai_window_test {

using namespace editor_window_fixture;

class EditorAiWindowTest : public EditorWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        server.pieceDelayMs = 20;
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = QStringLiteral("key-test");
        c.model = QStringLiteral("test-chat");
        c.enabled = true;
        runSync(AiService::instance().switchProvider(c));
    }
    void TearDown() override {
        EditorWindowTest::TearDown();
        runSync(AiService::instance().switchProvider(AiConfig::initial()));
    }

    void open(const QString& markdown, bool password = false) {
        RichDocEditorParams p;
        p.initialMarkdown = markdown;
        p.ghostTextEnabled = true;
        p.noteHasPassword = password;
        openEditor(QSize(900, 600), std::move(p));
    }
    EditorAi& ai() { return editor->state()->ai(); }
    QString firstText() const {
        for (const auto& n : editor->state()->document()->nodes()) {
            if (const auto* t = docedit::asText(n)) return QString(t->text().text()).remove(QChar(0x200B));
        }
        return {};
    }
    void selectFirstBlock() {
        const auto& n = editor->state()->document()->nodes().first();
        const int length = docedit::asText(n)->text().length();
        editor->state()->editor()->execute({docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection{docedit::DocumentPosition::text(n->id(), 0), docedit::DocumentPosition::text(n->id(), length)},
            docedit::reason::kUserInteraction)});
        frames();
    }
    // The shown part of the overlay, clicked in its centre once the window
    // has placed it (a row that just showed is laid out at the next polish).
    void click(const QString& name) {
        QQuickItem* part = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            frames();
            if (QQuickTest::qIsPolishScheduled(&window)) return false;
            part = overlayPart(name);
            return part && part->isVisible() && part->width() > 0;
        }, 10000)) << name.toStdString();
        QTest::mouseClick(&window, Qt::LeftButton, {}, part->mapToScene(QPointF(part->width() / 2, part->height() / 2)).toPoint());
        frames();
    }
    bool until(const std::function<bool()>& done, int ms = 15000) {
        return QTest::qWaitFor([&] {
            frames();
            return done();
        }, ms);
    }
    void key(int k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(&window, Qt::Key(k), m);
        frames();
    }
    // Typed at the end of the note, then the pause that asks for ghost text.
    void typeAndPause(const QString& text) {
        key(Qt::Key_End, Qt::ControlModifier);
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames();
        }
        timers->advance(EditorAi::kGhostIdle);
        frames();
    }

    // The suggestion shown whole, its stream ended.
    bool wholeGhost() {
        return ai().ghostVisible() && ai().ghost().shown() && ai().ghost().shown()->text == server.answer;
    }

    ScopedPatientAiProviders patient;
    AiTestServer server;
};

TEST_F(EditorAiWindowTest, ApplyIsOneUndoStepRejectChangesNothingAndARequestAskedAgainKeepsOnlyTheNewAnswer) {
    open(QStringLiteral("Hello world"));
    server.answer = QStringLiteral("A brighter greeting");
    selectFirstBlock();
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ASSERT_TRUE(until([&] { return ai().suggestion() && ai().suggestion()->canAct(); }));
    EXPECT_EQ(ai().suggestion()->resultText().toStdString(), "A brighter greeting");
    click(QStringLiteral("aiApply"));
    ASSERT_TRUE(until([&] { return !ai().suggestion(); }));
    EXPECT_EQ(firstText().toStdString(), "A brighter greeting");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(firstText().toStdString(), "Hello world") << "one undo step takes the whole answer back";

    selectFirstBlock();
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ASSERT_TRUE(until([&] { return ai().suggestion() && ai().suggestion()->canAct(); }));
    click(QStringLiteral("aiReject"));
    ASSERT_TRUE(until([&] { return !ai().suggestion(); }));
    EXPECT_EQ(firstText().toStdString(), "Hello world");

    // Retry (offered once an answer is whole) asks again; Apply writes the new answer alone.
    selectFirstBlock();
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ASSERT_TRUE(until([&] { return ai().suggestion() && ai().suggestion()->canAct(); }));
    server.answer = QStringLiteral("Second try");
    click(QStringLiteral("aiRetry"));
    ASSERT_TRUE(until([&] { return ai().suggestion() && ai().suggestion()->canAct() && server.requests.size() == 4; }));
    EXPECT_EQ(ai().suggestion()->resultText().toStdString(), "Second try");
    click(QStringLiteral("aiApply"));
    ASSERT_TRUE(until([&] { return !ai().suggestion(); }));
    EXPECT_EQ(firstText().toStdString(), "Second try");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(firstText().toStdString(), "Hello world");

    // A language picked while the translation still streams asks again: the
    // first answer, still arriving, goes nowhere. The second has more pieces,
    // so the first would have ended by the time it does.
    server.pieces.clear();
    for (int i = 0; i < 10; ++i) server.pieces << QStringLiteral("old%1 ").arg(i);
    server.pieceDelayMs = 100;
    selectFirstBlock();
    ai().showAiTranslateLanguageDialog();  // the menus' Translate
    ASSERT_TRUE(until([&] { return ai().suggestion() && !ai().suggestion()->resultText().isEmpty(); }));
    ASSERT_TRUE(ai().suggestion()->isStreaming());
    server.pieces.clear();
    QString fresh;
    for (int i = 0; i < 14; ++i) {
        server.pieces << QStringLiteral("new%1 ").arg(i);
        fresh += server.pieces.last();
    }
    click(QStringLiteral("aiLanguageChip"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return ai().suggestion()->languagePickerOpen(); })) << "the chip opens the languages";
    click(QStringLiteral("aiLanguage_4"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return ai().suggestion() && ai().suggestion()->canAct() && server.requests.size() == 6; }))
        << server.requests.size() << " " << (ai().suggestion() ? ai().suggestion()->resultText().toStdString() : "none")
        << " " << (ai().suggestion() ? ai().suggestion()->currentLanguageIndex() : -1);
    EXPECT_EQ(ai().suggestion()->resultText().toStdString(), fresh.toStdString());
    click(QStringLiteral("aiApply"));
    ASSERT_TRUE(until([&] { return !ai().suggestion(); }));
    EXPECT_EQ(firstText().toStdString(), fresh.trimmed().toStdString());
}

TEST_F(EditorAiWindowTest, ControlTabMetaTabAndEscapeLeaveGhostTextOutAndTabTakesIt) {
    open(QStringLiteral("Notes on the garden"));
    server.answer = QStringLiteral("and the beds beside it.");
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } drops[] = {{"Control+Tab", Qt::Key_Tab, Qt::ControlModifier},
                 {"Meta+Tab", Qt::Key_Tab, Qt::MetaModifier},
                 {"Escape", Qt::Key_Escape, {}}};
    QString typed = QStringLiteral("Notes on the garden");
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        typeAndPause(QStringLiteral(" x"));
        typed += QStringLiteral(" x");
        ASSERT_TRUE(until([&] { return wholeGhost(); })) << "ghost text shows after the pause";
        key(d.key, d.modifiers);
        EXPECT_FALSE(ai().ghostVisible());
        EXPECT_EQ(firstText().toStdString(), typed.toStdString()) << "nothing of the suggestion went in";
    }
    typeAndPause(QStringLiteral(" y"));
    ASSERT_TRUE(until([&] { return wholeGhost(); }));
    key(Qt::Key_Tab);
    EXPECT_FALSE(ai().ghostVisible());
    EXPECT_EQ(firstText().toStdString(), (typed + QStringLiteral(" y") + server.answer).toStdString());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(firstText().toStdString(), (typed + QStringLiteral(" y")).toStdString()) << "Tab took it as one step";
}

TEST_F(EditorAiWindowTest, NothingIsSentForANoteWithANotePassword) {
    open(QStringLiteral("Private words"), true);
    typeAndPause(QStringLiteral(" more"));
    selectFirstBlock();
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ai().launchAiExtraction(QStringLiteral("keyPoints"));
    ai().showAiTemplateDialog();
    EXPECT_TRUE(ai().ghostRequestId().isEmpty()) << "the pause asked nothing";
    EXPECT_FALSE(ai().ghostTimerRunning());
    for (int i = 0; i < 20; ++i) frames();
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(ai().ghostVisible());
    EXPECT_EQ(ai().suggestion(), nullptr);
    EXPECT_EQ(ai().templateDialog(), nullptr);
    EXPECT_EQ(overlayPart(QStringLiteral("aiSuggestionPanel")), nullptr);
}

}  // namespace editor_ai_window_test
