// The states the chat's views draw from: the floating layer's placement,
// moves, resizes and capsule; the composer's keys, history and chips; the
// message rows and their cards; the history page.
#include "chat_fixture.h"
#include "widgets/ai/chat/ai_chat_actions_state.h"
#include "widgets/ai/chat/ai_chat_history_model.h"
#include "widgets/ai/chat/ai_chat_input_state.h"
#include "widgets/ai/chat/ai_chat_layer_state.h"
#include "widgets/ai/chat/ai_chat_message_model.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/ai/chat/ai_chat_template_picker.h"

#include "platform/file_open_dialog.h"
#include "support/json_text.h"
#include "utils/bilingual.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>

namespace chat_views_test {

using namespace chat_test;
using namespace std::chrono_literals;

// A layer on its own manager, the window 1440 × 900, the saved place and
// size given, the reports recorded.
struct Layer {
    explicit Layer(QPointF stored = {-1, -1}, QSizeF size = {-1, -1}, bool open = true) {
        manager.getPanelPosition = [stored] { return stored; };
        manager.getPanelSize = [size] { return size; };
        manager.onPanelMoved = [this](QPointF p) { moved << p; };
        manager.onPanelResized = [this](QSizeF s) { resized << s; };
        manager.openAiChatPanel = [this] {
            ++opened;
            manager.show(chat, Qt::black, Qt::white);
        };
        manager.hasProvider = [] { return true; };
        state = std::make_unique<AiChatLayerState>(&manager, timers);
        state->measureText = [](const QString& t) { return 10.0 * double(t.size()); };
        state->setScreenSize({1440, 900});
        if (open) {
            manager.show(chat, Qt::black, Qt::white);
        } else {
            manager.showCapsule(Qt::black, Qt::white);
        }
    }
    AiChatOverlayManager manager;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<AiChatLayerState> state;
    AiChatController* chat = nullptr;
    QList<QPointF> moved;
    QList<QSizeF> resized;
    int opened = 0;
};

TEST(ChatLayerTest, TheFirstPlacementTakesTheSavedPlaceAndSizeWithinTheirBounds) {
    struct Case {
        const char* name;
        QPointF stored;
        QSizeF size;
        QPointF offset;
        QSizeF display;
        QList<QPointF> reported;
    };
    const Case cases[] = {
        {"nothing saved", {-1, -1}, {-1, -1}, {904, 48}, {520, 640}, {}},
        {"too wide and too low", {-1, -1}, {1000, 300}, {624, 48}, {800, 400}, {}},
        {"a size of nothing", {-1, -1}, {0, 0}, {904, 48}, {520, 640}, {}},
        // 2000 clamps to 920, then the screen clamp keeps 8 px inside.
        {"right of the window", {2000, 50}, {-1, -1}, {912, 50}, {520, 640}, {{912, 50}}},
        {"inside", {100, 200}, {400, 500}, {100, 200}, {400, 500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer(c.stored, c.size);
        EXPECT_EQ(layer.state->offset(), c.offset);
        EXPECT_EQ(layer.state->displaySize(), c.display);
        EXPECT_EQ(layer.moved, c.reported);
        EXPECT_TRUE(layer.state->panelShown() == false) << "no chat, no panel";
    }
}

TEST(ChatLayerTest, MovesKeepTheTitleBarReachableAndReportOnlyAtTheirEnd) {
    Layer layer;
    layer.state->moveBy(-5000, 0);
    EXPECT_EQ(layer.state->offset(), QPointF(-400, 48)) << "120 px of the panel stay";
    layer.state->moveBy(0, -5000);
    EXPECT_EQ(layer.state->offset().y(), 0);
    layer.state->moveBy(0, 5000);
    EXPECT_EQ(layer.state->offset().y(), 856) << "the 44 px title bar stays above the bottom";
    EXPECT_TRUE(layer.moved.isEmpty());
    layer.state->moveEnd();
    EXPECT_EQ(layer.moved, QList<QPointF>{QPointF(-400, 856)});
}

TEST(ChatLayerTest, ResizesStopAtEachBoundAndTheLeftEdgeKeepsTheRightOneInPlace) {
    struct Case {
        const char* edge;
        double dx, dy;
        QSizeF size;
        double x;
        int movedReports;
    };
    // The default panel at (904, 48): its right edge at 1424.
    const Case cases[] = {
        {"right", -1000, 0, {360, 640}, 904, 0},
        {"right", 1000, 0, {800, 640}, 632, 1},  // wider than the room: the screen clamp moves it
        {"bottom", 0, -1000, {520, 400}, 904, 0},
        // 900 high does not fit below y = 48: the screen clamp lifts it to 0.
        {"bottom", 0, 1000, {520, 900}, 904, 1},
        {"bottomRight", 1000, 1000, {800, 900}, 632, 1},
        // A left-side drag also reports its corner at the end.
        {"left", 1000, 0, {360, 640}, 1064, 1},
        {"left", -1000, 0, {800, 640}, 624, 1},
        {"bottomLeft", -1000, 1000, {800, 900}, 624, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        Layer layer;
        layer.state->resizeStart(QString::fromLatin1(c.edge));
        layer.state->resizeUpdate(c.dx, c.dy);
        layer.state->resizeEnd();
        ASSERT_EQ(layer.resized.size(), 1);
        EXPECT_EQ(layer.resized[0], c.size);
        EXPECT_EQ(layer.state->offset().x(), c.x);
        EXPECT_EQ(layer.moved.size(), c.movedReports);
    }
}

TEST(ChatLayerTest, ThePanelIsWideFrom500) {
    for (auto [width, wide] : {std::pair{500.0, true}, std::pair{499.5, false}}) {
        Layer layer({-1, -1}, {width, 600});
        EXPECT_EQ(layer.state->wide(), wide) << width;
    }
}

TEST(ChatLayerTest, ThePanelOpenShowsEvenSuppressedAndTheCapsuleDoesNot) {
    AiChatController chat;
    Layer layer;
    layer.manager.updateController(&chat);
    layer.manager.setCapsuleSuppressed(true);
    EXPECT_TRUE(layer.state->panelShown());
    layer.manager.minimize();
    EXPECT_FALSE(layer.state->panelShown());
    EXPECT_FALSE(layer.state->capsuleShown()) << "suppressed";
    layer.manager.setCapsuleSuppressed(false);
    EXPECT_TRUE(layer.state->capsuleShown());
    EXPECT_TRUE(layer.manager.isShowing()) << "minimising keeps the layer whatever the setting";
}

TEST(ChatLayerTest, TheCapsuleGrowsWithItsTextUpTo256AndShrinksOnlyWhenEmpty) {
    Layer layer({-1, -1}, {-1, -1}, false);
    AiChatLayerState& s = *layer.state;
    s.setCapsuleText(QStringLiteral("hi"));
    EXPECT_EQ(s.capsuleWidth(), 140) << "20 + 106 stays under the least width";
    s.setCapsuleText(QStringLiteral("what is planned"));
    EXPECT_EQ(s.capsuleWidth(), 256);
    s.setCapsuleText(QStringLiteral("what is"));
    EXPECT_EQ(s.capsuleWidth(), 256) << "no shrinking while text remains";
    s.setCapsuleText(QStringLiteral("   "));
    EXPECT_EQ(s.capsuleWidth(), 140);
    s.setCapsuleText(QStringLiteral("abc"));
    EXPECT_EQ(s.capsuleWidth(), 140);
    s.setCapsuleText(QStringLiteral("abcd"));
    EXPECT_EQ(s.capsuleWidth(), 146);
    // Dragged against the right edge, the whole capsule stays inside.
    s.capsuleMoveBy(5000, 5000);
    EXPECT_EQ(s.offset(), QPointF(1440 - 146, 900 - 36));
}

TEST(ChatLayerTest, TheCapsuleTurnsIdleThreeSecondsAfterHoverFocusOrThePanelLeave) {
    Layer layer({-1, -1}, {-1, -1}, false);
    AiChatLayerState& s = *layer.state;
    layer.timers->advance(2999ms);
    EXPECT_FALSE(s.idle());
    layer.timers->advance(1ms);
    EXPECT_TRUE(s.idle()) << "created closed: idle after 3 s";

    s.setCapsuleHovered(true);
    EXPECT_FALSE(s.idle()) << "hover brings it back";
    layer.timers->advance(10s);
    EXPECT_FALSE(s.idle()) << "and keeps it fresh";
    s.setCapsuleHovered(false);
    layer.timers->advance(2999ms);
    EXPECT_FALSE(s.idle());
    layer.timers->advance(1ms);
    EXPECT_TRUE(s.idle());

    s.setCapsuleFocused(true);
    EXPECT_FALSE(s.idle());
    s.setCapsuleText(QStringLiteral("draft"));
    s.setCapsuleFocused(false);
    layer.timers->advance(10s);
    EXPECT_FALSE(s.idle()) << "left with text, it waits";
    s.setCapsuleText(QString());
    layer.timers->advance(3s);
    EXPECT_TRUE(s.idle());

    AiChatController chat;
    layer.manager.show(&chat, Qt::black, Qt::white);
    EXPECT_FALSE(s.idle()) << "the panel opened";
    layer.timers->advance(10s);
    EXPECT_FALSE(s.idle());
    layer.manager.minimize();
    layer.timers->advance(3s);
    EXPECT_TRUE(s.idle());
}

TEST(ChatLayerTest, ClosingThePanelLeavesTheCapsuleOnlyWhenItIsOnAndAProviderIsSet) {
    for (auto [capsule, provider, stays] : {std::tuple{true, true, true}, std::tuple{false, true, false},
                                            std::tuple{true, false, false}}) {
        AiChatController chat;
        Layer layer;
        layer.manager.capsuleEnabled = capsule;
        layer.manager.hasProvider = [provider = provider] { return provider; };
        layer.manager.toggle(&chat, Qt::black, Qt::white);
        ASSERT_FALSE(layer.manager.isPanelOpen());
        EXPECT_EQ(layer.state->capsuleShown(), stays) << capsule << provider;
        EXPECT_EQ(layer.manager.isShowing(), stays);
    }
}

class ChatViewsTest : public ChatTest {};

TEST_F(ChatViewsTest, TheCapsuleSendsATrimmedQuestionAndOpensThePanelOnIt) {
    useProvider();
    Layer layer({-1, -1}, {-1, -1}, false);
    layer.state->setCapsuleText(QStringLiteral("  what is due?  "));
    EXPECT_FALSE(layer.state->sendFromCapsule()) << "no chat yet";
    EXPECT_EQ(layer.state->capsuleText(), QStringLiteral("  what is due?  "));
    layer.chat = chat.get();
    layer.manager.updateController(chat.get());
    EXPECT_TRUE(layer.state->sendFromCapsule());
    EXPECT_EQ(layer.opened, 1);
    EXPECT_TRUE(layer.state->panelShown());
    EXPECT_TRUE(layer.state->capsuleText().isEmpty());
    ASSERT_FALSE(chat->messages().isEmpty());
    EXPECT_EQ(chat->messages().first().content, QStringLiteral("what is due?"));
    layer.state->setCapsuleText(QStringLiteral("   "));
    EXPECT_FALSE(layer.state->sendFromCapsule());
}

TEST_F(ChatViewsTest, EnterSendsTheTrimmedTextAndShiftEnterIsLeftToTheField) {
    useProvider();
    AiChatInputState input;
    input.setController(chat.get());
    input.setText(QStringLiteral("   "));
    EXPECT_TRUE(input.handleKey(Qt::Key_Return, 0, 0));
    EXPECT_EQ(input.text(), QStringLiteral("   ")) << "blanks send nothing and stay";
    EXPECT_FALSE(input.canSend());
    EXPECT_TRUE(chat->messages().isEmpty());
    input.setText(QStringLiteral("line one"));
    EXPECT_FALSE(input.handleKey(Qt::Key_Return, Qt::ShiftModifier, 8)) << "Shift+Enter breaks the line";
    EXPECT_FALSE(input.handleKey(Qt::Key_Enter, Qt::ControlModifier, 8));
    input.setText(QStringLiteral("  A  "));
    EXPECT_TRUE(input.handleKey(Qt::Key_Enter, 0, 0));
    EXPECT_TRUE(input.text().isEmpty());
    ASSERT_FALSE(chat->messages().isEmpty());
    EXPECT_EQ(chat->messages().first().content, QStringLiteral("A"));
    for (const char* t : {"A", "B", "A"}) {
        input.setText(QString::fromLatin1(t));
        input.send();
    }
    EXPECT_EQ(input.history(), (QStringList{"A", "B", "A"}));
}

TEST_F(ChatViewsTest, TheArrowsPageTheHistoryFromTheFirstAndLastLinesKeepingTheDraft) {
    AiChatInputState input;
    for (const char* t : {"first", "second", "third"}) {
        input.setText(QString::fromLatin1(t));
        input.send();
    }
    QSignalSpy caret(&input, &AiChatInputState::caretToEnd);
    EXPECT_FALSE(input.handleKey(Qt::Key_Down, 0, 0)) << "not paging: Down is the field's";
    input.setText(QStringLiteral("my draft\nsecond line"));
    EXPECT_FALSE(input.handleKey(Qt::Key_Up, 0, 12)) << "on the second line Up moves the caret";
    EXPECT_FALSE(input.handleKey(Qt::Key_Up, Qt::ShiftModifier, 3));
    EXPECT_TRUE(input.handleKey(Qt::Key_Up, 0, 3));
    EXPECT_EQ(input.text(), QStringLiteral("third"));
    EXPECT_EQ(input.historyLabel(), QStringLiteral("1 / 3  ↑↓"));
    EXPECT_TRUE(input.handleKey(Qt::Key_Up, 0, 0));
    EXPECT_TRUE(input.handleKey(Qt::Key_Up, 0, 0));
    EXPECT_EQ(input.text(), QStringLiteral("first"));
    EXPECT_TRUE(input.handleKey(Qt::Key_Up, 0, 0));
    EXPECT_EQ(input.text(), QStringLiteral("first")) << "the oldest stays";
    EXPECT_EQ(input.historyIndex(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(input.handleKey(Qt::Key_Down, 0, 5));
    EXPECT_EQ(input.text(), QStringLiteral("my draft\nsecond line")) << "Down from the newest brings the draft back";
    EXPECT_EQ(input.historyIndex(), -1);
    EXPECT_EQ(caret.size(), 6);
    EXPECT_TRUE(input.handleKey(Qt::Key_Up, 0, 0));
    input.setText(QStringLiteral("third!"));
    EXPECT_EQ(input.historyIndex(), -1) << "typing ends the paging";
    EXPECT_TRUE(input.historyLabel().isEmpty());
}

TEST_F(ChatViewsTest, TheSendButtonStopsAStreamingAnswer) {
    useProvider();
    AiChatInputState input;
    input.setController(chat.get());
    input.setText(QStringLiteral("tell me"));
    input.pressSendButton();
    ASSERT_TRUE(input.streaming());
    provider->lastGate()->push(QStringLiteral("Part of it"));
    input.setText(QStringLiteral("queued"));
    input.pressSendButton();
    EXPECT_FALSE(input.streaming());
    EXPECT_EQ(input.text(), QStringLiteral("queued")) << "the stop sends nothing";
    EXPECT_EQ(chat->messages().last().content, QStringLiteral("Part of it"));
    EXPECT_FALSE(chat->messages().last().isStreaming);
}

TEST_F(ChatViewsTest, ChipsToggleTheDirectChipClearsThemAndTheBadgeSteps) {
    AiChatInputState input;
    input.setController(chat.get());
    EXPECT_TRUE(input.directOn());
    input.toggleChip(QStringLiteral("currentNote"));
    EXPECT_TRUE(input.currentNoteOn());
    EXPECT_FALSE(input.directOn());
    input.toggleChip(QStringLiteral("currentNote"));
    EXPECT_FALSE(input.currentNoteOn());
    EXPECT_TRUE(input.topKBadge().isEmpty()) << "no badge without the all-notes chip";
    input.toggleChip(QStringLiteral("allNotes"));
    EXPECT_EQ(input.topKBadge(), QStringLiteral("5"));
    for (auto [from, to] : {std::pair{20, 3}, std::pair{7, 3}, std::pair{15, 20}, std::pair{3, 5}}) {
        chat->setRagTopK(from);
        input.cycleTopK();
        EXPECT_EQ(input.topKBadge(), QString::number(to)) << from;
    }
    EXPECT_TRUE(input.allNotesOn()) << "the badge leaves the chip on";
    selection = QString(201, QLatin1Char('s'));
    chat->addChip(ContextChip{ContextChipType::selection, QStringLiteral("Selected Text"), selection, {}, {}});
    EXPECT_EQ(input.selectionPreview(), QString(200, QLatin1Char('s')) + QStringLiteral("…"));
    chat->addChip(ContextChip{ContextChipType::tag, QStringLiteral("t"), QStringLiteral("x"), {}, QStringLiteral("x")});
    input.clearChips();
    EXPECT_TRUE(chat->chips().isEmpty());
    EXPECT_TRUE(input.directOn());
}

TEST_F(ChatViewsTest, AnAnswerStreamsIntoItsOwnRowAsCodeTablesAndEscapedHtml) {
    useProvider();
    AiChatMessageModel model;
    model.setController(chat.get());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    chat->submit(QStringLiteral("show me"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), AiChatMessageModel::KindRole), QStringLiteral("user"));
    EXPECT_EQ(model.data(model.index(1), AiChatMessageModel::KindRole), QStringLiteral("assistant"));
    const std::shared_ptr<Gate> gate = provider->lastGate();
    gate->push(QStringLiteral("Here:\n\n```cpp\nint x = 1;\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n<script>alert(1)</script> "));
    timers->advance(50ms);
    EXPECT_TRUE(model.data(model.index(1), AiChatMessageModel::StreamingRole).toBool());
    gate->end();
    EXPECT_EQ(reset.size(), 0) << "rows follow by id";
    EXPECT_GE(changedRows.size(), 1);
    const QVariantList blocks = model.data(model.index(1), AiChatMessageModel::BlocksRole).toList();
    QStringList kinds;
    QString html;
    for (const QVariant& b : blocks) {
        const QVariantMap m = b.toMap();
        kinds << m.value(QStringLiteral("kind")).toString();
        html += m.value(QStringLiteral("html")).toString();
        if (m.value(QStringLiteral("kind")).toString() == u"code") EXPECT_EQ(m.value(QStringLiteral("text")), QStringLiteral("int x = 1;"));
    }
    EXPECT_TRUE(kinds.contains(QStringLiteral("code"))) << kinds.join(u',').toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<table"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << "raw HTML is text";
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script"))) << html.toStdString();
    EXPECT_FALSE(model.data(model.index(1), AiChatMessageModel::StreamingRole).toBool());
}

TEST_F(ChatViewsTest, TheConfirmCardWaitsOnceAndApprovalShowsTheResultCard) {
    useProvider();
    toolsOn();
    AiChatMessageModel model;
    model.setController(chat.get());
    const auto kinds = [&] {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i) out << model.data(model.index(i), AiChatMessageModel::KindRole).toString();
        return out;
    };
    for (bool approve : {true, false}) {
        SCOPED_TRACE(approve);
        chat->startNewSession();
        ran.clear();
        provider->toolReplies = {toolReply({ParsedToolCall{"c1", "rename_note", Json{{"noteId", "n1"}}}}),
                                 toolReply({}, QStringLiteral("ok"))};
        QCoro::Task<void> turn = chat->sendMessage(QStringLiteral("rename it"));
        ASSERT_TRUE(model.waitingApproval());
        ASSERT_EQ(kinds().last(), QStringLiteral("confirm"));
        const QModelIndex card = model.index(model.rowCount() - 1);
        EXPECT_TRUE(model.data(card, AiChatMessageModel::WaitingRole).toBool());
        EXPECT_EQ(model.data(card, AiChatMessageModel::ContentRole), QStringLiteral("rename_note on n1"))
            << "the action's preview as given";
        approve ? model.approve() : model.reject();
        EXPECT_FALSE(model.data(card, AiChatMessageModel::WaitingRole).toBool());
        model.approve();  // a second answer changes nothing
        runSync(std::move(turn));
        EXPECT_EQ(ran.size(), approve ? 1 : 0);
        EXPECT_EQ(kinds().contains(QStringLiteral("result")), approve) << kinds().join(u',').toStdString();
        EXPECT_EQ(kinds().first(), QStringLiteral("user"));
    }
}

// The store's work runs on worker threads: each step waits for what it shows.
bool until(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QThreadPool::globalInstance()->waitForDone(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

TEST_F(ChatViewsTest, TheHistoryOpensRenamesDeletesAndClearsAndLetsTheChatGoOfWhatIsDeleted) {
    // Two saved conversations; the second stays open in the chat.
    for (const char* q : {"first question", "second question"}) {
        chat->startNewSession();
        chat->messages() << ChatMessage(QString::fromLatin1(q), QStringLiteral("u_%1").arg(QLatin1String(q)), ChatMessageRole::user);
        ASSERT_TRUE(runSync(chat->persistNow()));
        timers->advance(5ms);  // the next session's id
    }
    const QString open = *chat->sessionId();
    AiChatHistoryModel history;
    history.store = &this->history;
    history.setController(chat.get());
    ASSERT_TRUE(until([&] { return !history.loading(); }));
    ASSERT_EQ(history.metas().size(), 2);
    QString other;
    for (const ChatSessionMeta& m : history.metas()) {
        if (m.id != open) other = m.id;
    }
    ASSERT_FALSE(other.isEmpty());

    QSignalSpy picked(&history, &AiChatHistoryModel::picked);
    history.pick(other);
    ASSERT_TRUE(until([&] { return picked.size() == 1; }));
    EXPECT_EQ(chat->sessionId(), other);
    EXPECT_EQ(contents(), QStringList{"first question"});

    const auto confirmingDelete = [&] {
        int n = 0;
        for (const QVariant& row : history.sessions()) n += row.toMap().value(QStringLiteral("confirmDelete")).toBool();
        return n;
    };
    history.askDelete(open);
    EXPECT_EQ(confirmingDelete(), 1);
    history.startRename(other);
    EXPECT_EQ(confirmingDelete(), 0) << "a rename clears a pending delete";
    EXPECT_EQ(history.renameText(), QStringLiteral("first question"));
    history.setRenameText(QStringLiteral("never saved"));
    history.cancelRename();
    history.startRename(other);
    history.setRenameText(QStringLiteral("Renamed"));
    history.commitRename();
    ASSERT_TRUE(until([&] {
        for (const ChatSessionMeta& m : history.metas()) {
            if (m.title == u"Renamed") return true;
        }
        return false;
    }));
    EXPECT_EQ(chat->customTitle(), QStringLiteral("Renamed")) << "the open conversation takes its new title";
    EXPECT_EQ(savedSession(other)->title, QStringLiteral("Renamed"));

    // Deleting the open conversation: its later save must not write it back.
    history.askDelete(other);
    history.confirmDelete();
    ASSERT_TRUE(until([&] { return history.metas().size() == 1; }));
    EXPECT_FALSE(chat->sessionId().has_value());
    EXPECT_TRUE(chat->messages().isEmpty());
    chat->messages() << ChatMessage(QStringLiteral("after the delete"), QStringLiteral("u_after"), ChatMessageRole::user);
    chat->notifyListeners();
    timers->advance(2s);
    ASSERT_TRUE(until([&] { return savedSessions().size() == 2; }));
    EXPECT_FALSE(savedSession(other).has_value()) << "the deleted session came back";
    EXPECT_TRUE(savedSession(open).has_value());
    EXPECT_NE(chat->sessionId(), other) << "later messages start a new session";

    history.askClearAll();
    EXPECT_TRUE(history.confirmClearAll());
    history.cancelClearAll();
    EXPECT_FALSE(history.confirmClearAll());
    EXPECT_EQ(savedSessions().size(), 2) << "Cancel deletes nothing";
    history.askClearAll();
    history.reload();
    ASSERT_TRUE(until([&] { return history.metas().size() == 2; }));
    history.clearAll();
    ASSERT_TRUE(until([&] { return history.metas().isEmpty() && !history.confirmClearAll(); }));
    EXPECT_TRUE(chat->messages().isEmpty()) << "clearing all lets go of the open conversation";
    timers->advance(2s);
    EXPECT_TRUE(savedSessions().isEmpty());
    EXPECT_TRUE(history.failure().isEmpty());
}

TEST_F(ChatViewsTest, QuickActionsPrepareTheirChipsAndTheLanguageRowSavesOrTranslates) {
    useProvider();
    AiChatActionsState bar;
    bar.setController(chat.get());
    QString savedCode;
    chat->getTranslateTargetLang = [&] { return savedCode; };
    chat->onTranslateLanguageChanged = [&](const QString& code) { savedCode = code; };
    const auto chipTypes = [&] {
        QList<ContextChipType> out;
        for (const ContextChip& c : chat->chips()) out << c.type;
        return out;
    };

    savedCode = QStringLiteral("xx");
    EXPECT_EQ(bar.savedLanguageCode(), QStringLiteral("en")) << "an unknown code reads as English";
    EXPECT_FALSE(bar.hasSelection()) << "no selection, no selection chip";

    bar.trigger(QStringLiteral("continueWriting"));
    EXPECT_EQ(chipTypes(), QList<ContextChipType>{ContextChipType::currentNote}) << "a chat without chips takes the note";
    chat->stopStreaming();
    chat->submit(QStringLiteral("a question"));
    ASSERT_TRUE(bar.streaming());
    const qsizetype sent = chat->messages().size();
    bar.trigger(QStringLiteral("summarize"));
    EXPECT_EQ(chat->messages().size(), sent) << "nothing starts while an answer streams";
    chat->stopStreaming();

    selection = QStringLiteral("the chosen words");
    bar.trigger(QStringLiteral("rewrite"));
    EXPECT_EQ(chipTypes(), QList<ContextChipType>{ContextChipType::selection}) << "the selection replaces the note chip";
    chat->stopStreaming();

    // The language row keeps the selection of its opening; without one a choice is only saved.
    selection.clear();
    bar.toggleLanguages();
    EXPECT_TRUE(bar.languagesOpen());
    const qsizetype before = chat->messages().size();
    bar.chooseLanguage(QStringLiteral("ja"));
    EXPECT_FALSE(bar.languagesOpen());
    EXPECT_EQ(savedCode, QStringLiteral("ja"));
    EXPECT_EQ(chat->messages().size(), before) << "nothing translated";
    EXPECT_TRUE(bar.translateTip().endsWith(aiTranslateLanguageInfo(AiTranslateLanguage::japanese).label));
    EXPECT_EQ(bar.languages().size(), 6);
}

}  // namespace chat_views_test

namespace chat_views_test {

// The answer's actions hand its text to the note: Replace only while the
// note has a selection, New Note with Content only where notes can be made.
TEST(ChatAnswerActions, ReplaceAndNewNoteAreOfferedOnlyWhenTheyCanActAndTakeTheWholeAnswer) {
    AiChatController chat;
    AiChatMessageModel model;
    model.setController(&chat);
    chat.messages() << ChatMessage(QStringLiteral("## Plan\n\n- water"), QStringLiteral("a1"), ChatMessageRole::assistant)
                    << ChatMessage(QStringLiteral("  "), QStringLiteral("a2"), ChatMessageRole::assistant);
    chat.notifyListeners();
    EXPECT_FALSE(model.canReplaceSelection());
    EXPECT_FALSE(model.canMakeNote());
    model.newNoteWithAnswer(QStringLiteral("a1"));  // nothing to call

    QStringList replaced, made;
    bool selected = false;
    chat.replaceSelection = [&](const QString& t) { replaced << t; };
    chat.hasSelection = [&] { return selected; };
    chat.createNoteWithContent = [&](const QString& t) { made << t; };
    EXPECT_FALSE(model.canReplaceSelection()) << "no selection";
    model.replaceSelection(QStringLiteral("a1"));
    EXPECT_TRUE(replaced.isEmpty());
    selected = true;
    EXPECT_TRUE(model.canReplaceSelection());
    model.replaceSelection(QStringLiteral("a1"));
    EXPECT_EQ(replaced, QStringList{QStringLiteral("## Plan\n\n- water")});

    EXPECT_TRUE(model.canMakeNote());
    model.newNoteWithAnswer(QStringLiteral("a1"));
    model.newNoteWithAnswer(QStringLiteral("a2"));    // blank: no empty note
    model.newNoteWithAnswer(QStringLiteral("gone"));  // no such message
    EXPECT_EQ(made, QStringList{QStringLiteral("## Plan\n\n- water")});
}

}  // namespace chat_views_test

namespace chat_views_test {

// Append and Create Reminder are offered only where the page gives them;
// the reminder takes a title from the answer's first line, not the answer.
TEST(ChatAnswerActions, AppendAndReminderAreOfferedOnlyWhenGivenAndReminderTakesATitle) {
    AiChatController chat;
    AiChatMessageModel model;
    model.setController(&chat);
    const QString answer = QStringLiteral("## 1. **Call the bank** about the card\n\nThey close at five.");
    chat.messages() << ChatMessage(answer, QStringLiteral("a1"), ChatMessageRole::assistant)
                    << ChatMessage(QStringLiteral(" \n"), QStringLiteral("a2"), ChatMessageRole::assistant);
    chat.notifyListeners();
    EXPECT_FALSE(model.canAppend());
    EXPECT_FALSE(model.canCreateReminder());
    model.appendToNote(QStringLiteral("a1"));
    model.createReminder(QStringLiteral("a1"));

    QStringList appended, reminders;
    chat.appendContentToNote = [&](const QString& t) { appended << t; };
    chat.aiCreateReminder = [&](const QString& t) { reminders << t; };
    ASSERT_TRUE(model.canAppend());
    ASSERT_TRUE(model.canCreateReminder());
    for (const char* id : {"a1", "a2", "gone"}) {
        model.appendToNote(QString::fromLatin1(id));
        model.createReminder(QString::fromLatin1(id));
    }
    EXPECT_EQ(appended, QStringList{answer}) << "a blank answer appends nothing";
    EXPECT_EQ(reminders, QStringList{QStringLiteral("Call the bank about the card")});
}

// Word is offered where a save dialog exists: the chosen file holds the
// answer as a document and a notice says it was saved; cancelling says nothing.
TEST(ChatAnswerActions, WordSavesTheAnswerWhereTheDialogSaysAndTellsIt) {
    AiChatController chat;
    AiChatMessageModel model;
    model.setController(&chat);
    QStringList notices;
    chat.showNotice = [&](const QString& text, int ms) {
        notices << text;
        EXPECT_EQ(ms, 2000);
    };
    chat.messages() << ChatMessage(QStringLiteral("# Weekly plan\n\n| a | b |\n|---|---|\n| 1 | 2 |"), QStringLiteral("a1"),
                                   ChatMessageRole::assistant);
    chat.notifyListeners();
    // The process-wide dialog: none before, none after, whatever fails here.
    FileOpenDialog::setInstance(nullptr);
    struct Uninstall {
        ~Uninstall() { FileOpenDialog::setInstance(nullptr); }
    } uninstall;
    EXPECT_FALSE(model.canExportWord()) << "no dialog, no Word";

    QTemporaryDir dir;
    auto owned = std::make_unique<MemoryFileOpenDialog>();
    MemoryFileOpenDialog* dialog = owned.get();
    dialog->answer(std::nullopt);
    dialog->answer(dir.filePath(QStringLiteral("plan.doc")));
    FileOpenDialog::setInstance(std::move(owned));
    ASSERT_TRUE(model.canExportWord());
    model.exportToWord(QStringLiteral("a1"));
    model.exportToWord(QStringLiteral("a1"));
    for (int i = 0; i < 1000 && notices.isEmpty(); ++i) QCoreApplication::processEvents();
    const QStringList suggested = dialog->suggestedNames();

    EXPECT_EQ(suggested, (QStringList{QStringLiteral("Weekly_plan.doc"), QStringLiteral("Weekly_plan.doc")}));
    EXPECT_EQ(notices, QStringList{bilingual(QStringLiteral("Saved as Word document"), QStringLiteral("已保存为 Word 文档"))});
    QFile saved(dir.filePath(QStringLiteral("plan.doc")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(doc.contains(QStringLiteral("<title>Weekly plan</title>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<table>"))) << qPrintable(doc);
}

// "Apply to Note" is offered on a template's answer for good and on every
// answer while the chat is in template mode; a template's answer offers no
// Insert, Replace, Append or reminder.
TEST_F(ChatViewsTest, ApplyIsOfferedOnATemplatesAnswerAndOnEveryAnswerInTemplateMode) {
    useProvider();
    AiChatMessageModel model;
    model.setController(chat.get());
    QStringList adopted;
    chat->adoptToCurrentNote = [&](const QString& answer, const QString& former) { adopted << answer << former; };
    auto rowOf = [&](const QString& id) {
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.data(model.index(i), AiChatMessageModel::IdRole) == id) return model.index(i);
        }
        return QModelIndex();
    };
    auto applicable = [&](const QString& id) { return model.data(rowOf(id), AiChatMessageModel::ApplicableRole).toBool(); };
    auto templated = [&](const QString& id) { return model.data(rowOf(id), AiChatMessageModel::TemplateAnswerRole).toBool(); };

    chat->submit(QStringLiteral("plain question"));
    provider->lastGate()->push(QStringLiteral("plain answer"));
    provider->lastGate()->end();
    const QString plain = chat->messages().last().id;
    EXPECT_FALSE(applicable(plain));

    runSync(chat->applyTemplate(AiTemplate::builtInTemplates().first()));
    provider->lastGate()->push(QStringLiteral("# Reorganised"));
    provider->lastGate()->end();
    const QString fromTemplate = chat->messages().last().id;
    EXPECT_TRUE(templated(fromTemplate));
    EXPECT_TRUE(applicable(fromTemplate));
    EXPECT_TRUE(applicable(plain)) << "template mode offers it on every answer";
    EXPECT_FALSE(templated(plain));

    model.applyToNote(fromTemplate);
    EXPECT_EQ(adopted, (QStringList{QStringLiteral("# Reorganised"), noteContent}));

    chat->showTemplatePicker();  // leaves template mode
    ASSERT_FALSE(chat->templateMode());
    EXPECT_FALSE(applicable(plain));
    EXPECT_TRUE(applicable(fromTemplate)) << "a template's answer keeps it";
}

}  // namespace chat_views_test

namespace chat_views_test {

// The picker's filter: a category unless "all", then a search text in either
// language's name or description, any letter case; blank text keeps all.
TEST(ChatTemplatePicker, TheListKeepsItsOrderUnderACategoryAndASearchInEitherLanguage) {
    auto make = [](const char* id, const char* category, const char* en, const char* zh, const char* descEn,
                   const char* descZh) {
        AiTemplate t;
        t.id = QString::fromUtf8(id);
        t.category = QString::fromUtf8(category);
        t.nameEn = QString::fromUtf8(en);
        t.nameZh = QString::fromUtf8(zh);
        t.descriptionEn = QString::fromUtf8(descEn);
        t.descriptionZh = QString::fromUtf8(descZh);
        return t;
    };
    const QList<AiTemplate> all{make("a", "work", "Weekly Report", "周报", "Sum up the week", "总结本周"),
                                make("b", "study", "Reading Report", "读书报告", "Notes on a book", "读书笔记"),
                                make("c", "work", "Meeting Notes", "会议记录", "Agenda and REPORTING lines", "议程"),
                                make("d", "life", "Travel Plan", "旅行计划", "A trip", "行程")};
    struct Row {
        const char* category;
        const char* query;
        const char* ids;
    };
    const Row rows[] = {
        {"work", "Report", "ac"},   // the name, or the description in another case
        {"all", "report", "abc"},
        {"all", "报告", "b"},       // the Chinese name
        {"all", "行程", "d"},       // the Chinese description
        {"work", "   ", "ac"},      // blank: the whole category
        {"all", "", "abcd"},
        {"dev", "", ""},
        {"life", "report", ""},
    };
    for (const Row& row : rows) {
        QString ids;
        for (const AiTemplate& t : filterTemplates(all, QString::fromUtf8(row.category), QString::fromUtf8(row.query))) ids += t.id;
        EXPECT_EQ(ids, QString::fromUtf8(row.ids)) << row.category << " / " << row.query;
    }
}

}  // namespace chat_views_test
