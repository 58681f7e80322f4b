// The inline AI panels' states without a view: the result overlay through
// its streams and buttons, the ghost text's controller and line, the
// instruction input's submit and placement, and the template dialog through
// a generation on a fake provider.
#include "widgets/ai/inline/ai_ghost_text_controller.h"
#include "widgets/ai/inline/ai_instruction_input_controller.h"
#include "widgets/ai/inline/ai_suggestion_controller.h"
#include "widgets/ai/inline/ai_template_dialog_controller.h"

#include "core/ai/ai_service.h"
#include "support/ai_fakes.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

namespace ai_inline_controllers_test {

void deliverAll() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Host {
    int applied = 0, dismissed = 0, retried = 0;
    QStringList appliedTexts;
    QList<AiTranslateLanguage> switched;
    QList<std::pair<QString, QList<AiMessage>>> followUps;

    AiSuggestionController::Callbacks callbacks(bool followUps = true, bool picker = false) {
        AiSuggestionController::Callbacks c;
        c.onApply = [this] { ++applied; };
        c.onApplyText = [this](const QString& t) { appliedTexts << t; };
        c.onDismiss = [this] { ++dismissed; };
        c.onRetry = [this] { ++retried; };
        if (picker) c.onTranslateLanguageChanged = [this](AiTranslateLanguage l) { switched << l; };
        if (followUps) c.onFollowUp = [this](const QString& q, const QList<AiMessage>& h) { this->followUps.append({q, h}); };
        return c;
    }
};

struct Buttons {
    bool apply, retry, edit, spinner;
};

Buttons buttonsOf(const AiSuggestionController& c) { return {c.canAct(), c.canRetry(), c.canAct(), c.busy()}; }

TEST(AiSuggestionControllerTest, StatesAndTheirButtonsAlongOneAnswer) {
    Host host;
    auto stream = AiTextBroadcast::make();
    AiSuggestionController c(AiWritingAction::rewrite, {10, 10}, Qt::black, Qt::white, stream, host.callbacks());
    struct Step {
        const char* state;
        std::function<void()> act;
        Buttons want;
        const char* text;
    };
    const Step steps[] = {
        {"waiting", [] {}, {false, false, false, true}, ""},
        {"streaming", [&] { stream->add(QStringLiteral("Hel")); }, {false, false, false, true}, "Hel"},
        {"done", [&] { stream->add(QStringLiteral("lo")); stream->close(); }, {true, true, true, false}, "Hello"},
    };
    for (const Step& s : steps) {
        s.act();
        deliverAll();
        const Buttons b = buttonsOf(c);
        EXPECT_EQ(b.apply, s.want.apply) << s.state;
        EXPECT_EQ(b.retry, s.want.retry) << s.state;
        EXPECT_EQ(b.spinner, s.want.spinner) << s.state;
        EXPECT_EQ(c.resultText(), QString::fromLatin1(s.text)) << s.state;
    }
    EXPECT_EQ(c.title(), aiWritingActionLabel(AiWritingAction::rewrite));
    EXPECT_TRUE(c.followUpMode());
    ASSERT_EQ(c.conversation().size(), 1);
    EXPECT_EQ(c.conversation()[0].role, QStringLiteral("assistant"));

    // Editing: Apply Edit hands the edited text; the panel is gone after.
    c.startEdit();
    EXPECT_TRUE(c.isEditing());
    EXPECT_EQ(c.editText(), QStringLiteral("Hello"));
    c.setEditText(QStringLiteral("Hello there"));
    c.applyEdit();
    EXPECT_EQ(host.appliedTexts, QStringList{QStringLiteral("Hello there")});
    EXPECT_TRUE(c.isDismissed());
    c.reject();
    c.dismiss();
    EXPECT_EQ(host.dismissed, 0) << "removal happens once";
}

TEST(AiSuggestionControllerTest, FailuresEmptyAnswersAndTheErrorLine) {
    Host host;
    auto stream = AiTextBroadcast::make();
    AiSuggestionController c(AiWritingAction::summarize, {}, Qt::black, Qt::white, stream, host.callbacks());
    stream->add(QStringLiteral("partial"));
    stream->addError(std::make_exception_ptr(AppError(QString(101, QLatin1Char('e')))));
    deliverAll();
    EXPECT_TRUE(c.hasError());
    EXPECT_EQ(c.errorShown(), QString(100, QLatin1Char('e')) + QStringLiteral("..."));
    EXPECT_TRUE(c.canAct()) << "the text before the failure can still be applied";
    EXPECT_TRUE(c.canRetry());
    EXPECT_FALSE(c.followUpMode());
    c.apply();
    EXPECT_EQ(host.applied, 1);

    auto empty = AiTextBroadcast::make();
    AiSuggestionController e(AiWritingAction::explain, {}, Qt::black, Qt::white, empty, host.callbacks());
    empty->close();
    deliverAll();
    EXPECT_FALSE(e.canAct());
    EXPECT_FALSE(e.followUpMode()) << "no follow-up for an empty answer";
    e.apply();
    EXPECT_EQ(host.applied, 1);
    e.close();
    EXPECT_EQ(host.dismissed, 1) << "close acts as Reject";

    auto exact = AiTextBroadcast::make();
    AiSuggestionController x(AiWritingAction::explain, {}, Qt::black, Qt::white, exact, host.callbacks());
    exact->addError(std::make_exception_ptr(AppError(QString(100, QLatin1Char('f')))));
    deliverAll();
    EXPECT_EQ(x.errorShown(), QString(100, QLatin1Char('f')));
}

TEST(AiSuggestionControllerTest, RetryDropsTheOldStreamAndFollowUpsBuildAConversation) {
    Host host;
    auto first = AiTextBroadcast::make();
    AiSuggestionController c(AiWritingAction::custom, {}, Qt::black, Qt::white, first, host.callbacks());
    first->add(QStringLiteral("one"));
    first->close();
    deliverAll();
    c.retry();
    EXPECT_EQ(host.retried, 1);
    auto second = AiTextBroadcast::make();
    c.updateStream(second);
    EXPECT_TRUE(c.isStreaming());
    EXPECT_TRUE(c.resultText().isEmpty());
    EXPECT_TRUE(c.conversation().isEmpty());
    second->add(QStringLiteral("two"));
    second->close();
    deliverAll();
    EXPECT_EQ(c.resultText(), QStringLiteral("two"));

    EXPECT_FALSE(c.sendFollowUp(QStringLiteral("   "))) << "blank";
    ASSERT_TRUE(c.sendFollowUp(QStringLiteral("why?")));
    EXPECT_FALSE(c.sendFollowUp(QStringLiteral("again"))) << "not while an answer arrives";
    EXPECT_FALSE(c.canRetry());
    ASSERT_EQ(host.followUps.size(), 1);
    EXPECT_EQ(host.followUps[0].second.size(), 2);
    EXPECT_EQ(c.title(), bilingual(QStringLiteral("AI Conversation"), QStringLiteral("AI 对话")));
    auto f1 = AiTextBroadcast::make();
    c.updateFollowUpStream(f1);
    f1->add(QStringLiteral("because"));
    f1->close();
    deliverAll();
    ASSERT_TRUE(c.sendFollowUp(QStringLiteral("and?")));
    auto f2 = AiTextBroadcast::make();
    c.updateFollowUpStream(f2);
    f2->addError(std::make_exception_ptr(AppError(QStringLiteral("down"))));
    deliverAll();
    EXPECT_TRUE(c.hasError());
    EXPECT_EQ(c.resultText(), QStringLiteral("because")) << "a failed follow-up keeps the last answer";
    QStringList roles;
    for (const AiMessage& m : c.conversation()) roles << m.role;
    EXPECT_EQ(roles, (QStringList{"assistant", "user", "assistant", "user"}));

    // A retry while a follow-up streams drops it and empties the conversation.
    ASSERT_TRUE(c.canRetry());
    auto third = AiTextBroadcast::make();
    c.updateStream(third);
    EXPECT_TRUE(c.conversation().isEmpty());
    EXPECT_FALSE(c.followUpMode());
    f2->add(QStringLiteral("ghost"));
    deliverAll();
    EXPECT_TRUE(c.followUpText().isEmpty());
}

TEST(AiSuggestionControllerTest, LanguagePickerAndNoFollowUpsForExtractions) {
    Host host;
    auto stream = AiTextBroadcast::make();
    AiSuggestionController t(AiWritingAction::translate, {}, Qt::black, Qt::white, stream,
                             host.callbacks(true, true), AiTranslateLanguage::chinese);
    EXPECT_TRUE(t.hasLanguagePicker());
    EXPECT_EQ(t.currentLanguageIndex(), 0);
    EXPECT_EQ(t.languages().size(), 6);
    t.toggleLanguagePicker();
    EXPECT_TRUE(t.languagePickerOpen());
    t.chooseLanguage(0);
    EXPECT_FALSE(t.languagePickerOpen());
    EXPECT_TRUE(host.switched.isEmpty()) << "the current language only closes the row";
    t.chooseLanguage(5);
    EXPECT_EQ(host.switched, QList<AiTranslateLanguage>{AiTranslateLanguage::spanish});
    EXPECT_EQ(t.title(), bilingual(QStringLiteral("Translate"), QStringLiteral("翻译")));

    auto ex = AiTextBroadcast::make();
    AiSuggestionController e(AiWritingAction::custom, {}, Qt::black, Qt::white, ex, host.callbacks(false));
    ex->add(QStringLiteral("points"));
    ex->close();
    deliverAll();
    EXPECT_FALSE(e.followUpMode());
    EXPECT_FALSE(e.sendFollowUp(QStringLiteral("more")));
    EXPECT_FALSE(e.hasLanguagePicker());
}

TEST(AiSuggestionControllerTest, PlacementAccentAndSourceTitles) {
    Host host;
    auto s = AiTextBroadcast::make();
    const struct {
        QPointF anchor;
        QPointF want;
    } cases[] = {
        {{100, 100}, {100, 108}},   // below
        {{900, 100}, {612, 108}},   // pulled left to stay 8 inside
        {{2, 100}, {8, 108}},       // pushed right
        {{100, 700}, {100, 272}},   // above near the bottom
        {{100, 300}, {100, 8}},     // neither fits: the upper limit
    };
    for (const auto& k : cases) {
        AiSuggestionController c(AiWritingAction::rewrite, k.anchor, Qt::black, Qt::white, s, host.callbacks());
        EXPECT_EQ(c.placement(1000, 720), k.want) << k.anchor.x() << "," << k.anchor.y();
    }
    AiSuggestionController light(AiWritingAction::rewrite, {}, Qt::black, Qt::white, s, host.callbacks());
    AiSuggestionController dark(AiWritingAction::rewrite, {}, Qt::white, QColor(0x20, 0x20, 0x20), s, host.callbacks());
    EXPECT_EQ(light.accentColor(), QColor(0x61, 0x6A, 0xC2));
    EXPECT_EQ(dark.accentColor(), QColor(0x8B, 0x92, 0xD6));

    auto stream = AiTextBroadcast::make();
    QList<RagSource> sources{{QString(20, QLatin1Char('a')), {}, 0.9}, {QString(21, QLatin1Char('b')), {}, 0.8}};
    AiSuggestionController c(AiWritingAction::rewrite, {}, Qt::black, Qt::white, stream, host.callbacks(),
                             std::nullopt, [&] { return sources; });
    stream->close();
    deliverAll();
    EXPECT_EQ(c.sourceTitles(), (QStringList{QString(20, QLatin1Char('a')), QString(20, QLatin1Char('b')) + "..."}));
    sources.clear();
    auto again = AiTextBroadcast::make();
    c.updateStream(again);
    again->close();
    deliverAll();
    EXPECT_EQ(c.sourceTitles().size(), 2) << "a retry without sources keeps the earlier ones";
}

TEST(AiGhostTextControllerTest, ShowUpdateAcceptDismissAndTheLineDrawn) {
    AiGhostTextController g;
    QStringList accepted;
    g.updateText(QStringLiteral("x"));
    EXPECT_FALSE(g.isVisible()) << "no update while hidden";
    g.accept();
    EXPECT_TRUE(accepted.isEmpty());
    g.show({}, {}, Qt::black, [&](const QString& t) { accepted << t; }, 100, QStringLiteral("first"));
    g.show({}, {}, Qt::black, [&](const QString& t) { accepted << t; }, 100, QStringLiteral("second\nline"));
    g.updateText(QStringLiteral("third\nline"));
    g.accept();
    EXPECT_EQ(accepted, QStringList{QStringLiteral("third\nline")}) << "the whole text, once";
    EXPECT_FALSE(g.isVisible());
    g.dismiss();
    g.dismiss();
    g.accept();
    EXPECT_EQ(accepted.size(), 1);

    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("one\ntwo"), QStringLiteral("one")},
        {QString(120, QLatin1Char('a')), QString(120, QLatin1Char('a'))},
        {QString(121, QLatin1Char('a')), QString(120, QLatin1Char('a')) + "..."},
        {QStringLiteral("\nafter"), QString()},
    };
    for (const auto& [in, out] : lines) EXPECT_EQ(AiGhostTextController::displayLine(in), out);
    EXPECT_EQ(AiGhostTextController::clampWidth(10), 40);
    EXPECT_EQ(AiGhostTextController::clampWidth(5000), 2000);
    EXPECT_EQ(AiGhostTextController::clampWidth(300), 300);
}

TEST(AiInstructionInputTest, SubmitTrimsBlankCancelsAndPlacementFlips) {
    QStringList submitted;
    int closed = 0;
    AiInstructionInputController a({100, 100}, Qt::black, Qt::white, [&](const QString& t) { submitted << t; },
                                   [&] { ++closed; });
    a.submit(QStringLiteral(" \n "));
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(closed, 1);
    a.submit(QStringLiteral("late"));
    EXPECT_TRUE(submitted.isEmpty()) << "closed once";

    AiInstructionInputController b({100, 100}, Qt::black, Qt::white, [&](const QString& t) { submitted << t; },
                                   [&] { ++closed; });
    b.submit(QStringLiteral("  shorter\nplease  "));
    EXPECT_EQ(submitted, QStringList{QStringLiteral("shorter\nplease")});

    AiInstructionInputController low({900, 700}, Qt::black, Qt::white, {}, {});
    EXPECT_EQ(low.placement(1000, 720), QPointF(612, 502)) << "above the anchor, 8 inside the right edge";
}

// Answers on a later turn of the event loop, as a model over the network does:
// a listener that subscribes right after the request hears every piece.
class LaterProvider : public FakeAiProvider {
public:
    LaterProvider() : FakeAiProvider(QStringLiteral("openai-compatible")) {}
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                     AiCancelToken cancel) override {
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        auto rest = FakeAiProvider::completeStream(std::move(request), std::move(onPiece), std::move(onUsage), std::move(cancel));
        co_await std::move(rest);
    }
};

class AiTemplateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        provider->pieces = {QStringLiteral("# Meeting"), QStringLiteral("\n\nNotes")};
        ai.setProviderFactory([p = provider](const AiConfig&) { return p; });
        runSync(ai.init(ScopedFakeAiProvider::configured()));
    }
    void TearDown() override { drainPendingWork([] {}); }
    void waitIdle(const AiTemplateDialogController& d) {
        QElapsedTimer t;
        t.start();
        while (d.isGenerating() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::shared_ptr<LaterProvider> provider = std::make_shared<LaterProvider>();
    AiService ai;
    AiJobScheduler scheduler;
    AiTemplateService templates{ai, scheduler};
};

TEST_F(AiTemplateDialogTest, ChoosingGeneratingResultAndTheWaysOut) {
    std::optional<std::optional<QString>> finished;
    QStringList newNotes;
    AiTemplateDialogController d(templates, false, Qt::black, Qt::white, [&](const QString& t) { newNotes << t; },
                                 [&](std::optional<QString> r) { finished = r; });
    EXPECT_EQ(d.templatesForView().size(), 27);
    EXPECT_EQ(d.descriptionHint(), bilingual(QStringLiteral("Select a template first"), QStringLiteral("请先选择一个模板")));
    d.setDescription(QStringLiteral("weekly sync"));
    d.generate();
    EXPECT_EQ(provider->calls, 0) << "no template chosen";
    d.select(0);
    d.setDescription(QStringLiteral("   "));
    d.generate();
    EXPECT_EQ(provider->calls, 0) << "blank description";
    d.setDescription(QStringLiteral("weekly sync"));
    d.generate();
    EXPECT_TRUE(d.isGenerating());
    EXPECT_FALSE(d.inputEnabled());
    EXPECT_TRUE(d.showsResultArea());
    waitIdle(d);
    EXPECT_EQ(d.resultText(), QStringLiteral("# Meeting\n\nNotes"));
    EXPECT_TRUE(d.resultMode());
    EXPECT_EQ(d.copy(), d.resultText());
    EXPECT_TRUE(d.copiedShown());

    d.back();
    EXPECT_FALSE(d.resultMode());
    EXPECT_EQ(d.selectedIndex(), 0) << "Back keeps the template";
    EXPECT_EQ(d.description(), QStringLiteral("weekly sync")) << "and the description";
    d.generate();
    waitIdle(d);
    d.newNote();
    EXPECT_EQ(newNotes, QStringList{QStringLiteral("# Meeting\n\nNotes")});
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(finished->has_value()) << "a new note leaves the current one alone";
    EXPECT_TRUE(d.isClosed());

    AiTemplateDialogController ins(templates, true, Qt::black, Qt::white, {}, [&](std::optional<QString> r) { finished = r; });
    EXPECT_FALSE(ins.hasNewNote());
    EXPECT_EQ(ins.templatesForView()[0].toMap()[QStringLiteral("name")].toString(), AiTemplate::builtInTemplates()[0].nameZh);
    ins.select(1);
    ins.setDescription(QStringLiteral("x"));
    ins.generate();
    waitIdle(ins);
    ins.insert();
    EXPECT_EQ(finished->value_or(QString()), QStringLiteral("# Meeting\n\nNotes"));
    EXPECT_TRUE(provider->requests.last().systemPrompt.contains(QStringLiteral("Chinese")));
}

TEST_F(AiTemplateDialogTest, RefusalsAndFailuresReturnOrKeepText) {
    std::optional<std::optional<QString>> finished;
    AiTemplateDialogController d(templates, false, Qt::black, Qt::white, {}, [&](std::optional<QString> r) { finished = r; });
    d.select(2);
    d.setDescription(QStringLiteral("plan"));
    provider->pieces.clear();
    provider->failure = std::make_exception_ptr(AiProviderException(QStringLiteral("boom")));
    d.generate();
    waitIdle(d);
    EXPECT_FALSE(d.resultMode()) << "a failure before any text goes back to the grid";
    EXPECT_EQ(d.selectedIndex(), 2);

    provider->pieces = {QStringLiteral("half")};
    d.generate();
    waitIdle(d);
    EXPECT_TRUE(d.resultMode());
    EXPECT_TRUE(d.hasError()) << "the failure shows above the partial text";
    EXPECT_EQ(d.resultText(), QStringLiteral("half"));

    AiService off;
    AiTemplateService none{off, scheduler};
    AiTemplateDialogController r(none, false, Qt::black, Qt::white, {}, {});
    r.select(0);
    r.setDescription(QStringLiteral("plan"));
    r.generate();
    EXPECT_FALSE(r.isGenerating());
    EXPECT_TRUE(r.error().contains(QStringLiteral("not configured")));
    d.close();
    EXPECT_TRUE(finished.has_value() && !finished->has_value());
}

}  // namespace ai_inline_controllers_test
