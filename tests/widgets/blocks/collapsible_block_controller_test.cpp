// The collapsible block's controller on a driven clock: when its texts reach
// the document, what it sends, its chevron and its fields' menu.
#include "core/blocks/collapsible_block_requests.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "platform/clipboard.h"
#include "widgets/blocks/qvnote_collapsible_block.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace collapsible_block_controller_test {

using namespace docedit;
using blocks::QVCollapsibleBlockNode;
using blocks::QVUpdateCollapsibleBlockTextRequest;

AttributedText withFormula(const QString& before, const QString& latex) {
    AttributedText t(before);
    t.insertPlaceholder(int(before.size()), std::make_shared<InlineMathPlaceholder>(latex));
    return t;
}

struct Sent {
    std::optional<QString> title;
    std::optional<QString> body;
    bool toggle = false;
};

class CollapsibleController : public ::testing::Test {
protected:
    void make(std::shared_ptr<QVCollapsibleBlockNode> node) {
        doc.insertNodeAt(0, node);
        editor.prependHandler(blocks::qvCollapsibleBlockRequestHandler);
        QVCollapsibleBlockController::Hooks hooks;
        hooks.timers = timers;
        hooks.send = [this](const RequestPtr& r) {
            if (failing) return false;
            if (auto* u = dynamic_cast<const QVUpdateCollapsibleBlockTextRequest*>(r.get())) sent << Sent{u->title, u->body};
            else sent << Sent{std::nullopt, std::nullopt, true};
            editor.execute(r);
            return true;
        };
        hooks.suppressCaret = [this](bool on) { suppression << on; };
        hooks.anchorSelection = [this](const QString&, bool after) { anchors << after; };
        hooks.keepEndVisible = [this] { ++keptVisible; };
        controller = std::make_unique<QVCollapsibleBlockController>(viewModel(), hooks, std::nullopt);
    }
    blocks::QVCollapsibleBlockComponentViewModel viewModel() const {
        blocks::QVCollapsibleBlockComponentViewModel vm;
        vm.nodeId = QStringLiteral("c");
        vm.block = std::dynamic_pointer_cast<const QVCollapsibleBlockNode>(doc.nodeById("c"));
        vm.node = vm.block;
        return vm;
    }
    const QVCollapsibleBlockNode* fold() const { return nodeAs<QVCollapsibleBlockNode>(doc.nodeById("c")); }
    static std::shared_ptr<QVCollapsibleBlockNode> node(const AttributedText& title, const AttributedText& body,
                                                        bool expanded = true) {
        return std::make_shared<QVCollapsibleBlockNode>(body, QStringLiteral("c"), expanded, title);
    }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    Document doc;
    DocumentComposer composer;
    Editor editor{&doc, &composer};
    QList<Sent> sent;
    QList<bool> suppression;
    QList<bool> anchors;
    bool failing = false;
    int keptVisible = 0;
    // Last, so it goes first: its disposal still reports to the lists above.
    std::unique_ptr<QVCollapsibleBlockController> controller;
};

TEST_F(CollapsibleController, QuickKeysCommitOnce200MsAfterTheLastAndCompositionHoldsIt) {
    make(node(AttributedText(QStringLiteral("T")), AttributedText()));
    controller->setFieldFocus(QVCollapsibleBlockController::ContentField, true);
    for (const char* text : {"a", "ab", "abc"}) {
        controller->contentEdited(QString::fromLatin1(text));
        timers->advance(150ms);
    }
    EXPECT_TRUE(sent.isEmpty());
    timers->advance(49ms);
    EXPECT_TRUE(sent.isEmpty());
    timers->advance(1ms);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, QStringLiteral("abc"));
    EXPECT_EQ(sent[0].title, std::nullopt) << "the untouched title is not sent";
    EXPECT_EQ(fold()->contentText().text(), QStringLiteral("abc"));

    // While the input method composes, the timer only starts again.
    controller->setComposing(QVCollapsibleBlockController::ContentField, true);
    controller->contentEdited(QStringLiteral("abcd"));
    timers->advance(1000ms);
    EXPECT_EQ(sent.size(), 1);
    controller->setComposing(QVCollapsibleBlockController::ContentField, false);
    timers->advance(200ms);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].body, QStringLiteral("abcd"));
}

TEST_F(CollapsibleController, AFailedFlushIsRetriedOnceAFrameUpTo60Times) {
    make(node(AttributedText(QStringLiteral("T")), AttributedText()));
    failing = true;
    controller->titleEdited(QStringLiteral("T2"));
    timers->advance(200ms);
    EXPECT_EQ(controller->pendingTitle(), QStringLiteral("T2")) << "a failed request keeps the text";
    timers->advance(16ms * 5);
    EXPECT_EQ(controller->flushRetryCount(), 5);
    timers->advance(16ms * 100);
    EXPECT_EQ(controller->flushRetryCount(), 61);
    EXPECT_EQ(timers->pendingCount(), 0) << "it gives up after 60 retries";

    // The next change tries again, and success resets the count.
    failing = false;
    controller->titleEdited(QStringLiteral("T3"));
    timers->advance(200ms);
    EXPECT_EQ(fold()->titleText().text(), QStringLiteral("T3"));
    EXPECT_EQ(controller->flushRetryCount(), 0);
    EXPECT_EQ(controller->pendingTitle(), std::nullopt);
}

TEST_F(CollapsibleController, ToggleWithPendingTextShowsTheStateFirstThenTheTextFollows) {
    make(node(AttributedText(QStringLiteral("T")), AttributedText(QStringLiteral("B"))));
    controller->contentEdited(QStringLiteral("B2"));
    controller->chevronPressed(10, 10);
    controller->chevronReleased();
    EXPECT_FALSE(controller->expanded());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].toggle);
    controller->update(viewModel(), std::nullopt);
    EXPECT_EQ(controller->contentText(), QStringLiteral("B2")) << "the node's old text does not replace pending text";
    timers->advance(200ms);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(fold()->isExpanded());
    EXPECT_EQ(fold()->contentText().text(), QStringLiteral("B2"));
}

TEST_F(CollapsibleController, BlurAndDisposalSendOnlyTheChangedFieldKeepingSpansAndFormulas) {
    const AttributedText bodyWithFormula = withFormula(QStringLiteral("sum "), QStringLiteral("x^2"));
    make(node(AttributedText(QStringLiteral("Title")), bodyWithFormula));
    EXPECT_EQ(controller->contentText(), QStringLiteral("sum $x^2$")) << "a formula shows as its source";

    controller->setFieldFocus(QVCollapsibleBlockController::TitleField, true);
    controller->titleEdited(QStringLiteral("Title 2"));
    controller->setFieldFocus(QVCollapsibleBlockController::TitleField, false);
    timers->advance(16ms);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].title, QStringLiteral("Title 2"));
    EXPECT_EQ(sent[0].body, std::nullopt);
    EXPECT_EQ(fold()->contentText(), bodyWithFormula) << "the body keeps its formula";

    controller->update(viewModel(), std::nullopt);
    controller->contentEdited(QStringLiteral("sum $x^2$ more"));
    controller->dispose();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].title, std::nullopt);
    EXPECT_EQ(sent[1].body, QStringLiteral("sum $x^2$ more"));
    EXPECT_FALSE(fold()->contentText().text().contains(QChar(0xFFFC)));
    timers->advance(1000ms);
    EXPECT_EQ(sent.size(), 2) << "nothing runs after disposal";
}

TEST_F(CollapsibleController, FocusSuppressesTheEditorCaretAndAnchorsBeforeOrAfter) {
    make(node(AttributedText(), AttributedText()));
    EXPECT_TRUE(controller->newlyInserted());
    controller->setFieldFocus(QVCollapsibleBlockController::TitleField, true);
    controller->titleEdited(QStringLiteral("x"));
    EXPECT_FALSE(controller->newlyInserted());
    controller->setFieldFocus(QVCollapsibleBlockController::TitleField, false);
    controller->setFieldFocus(QVCollapsibleBlockController::ContentField, true);
    EXPECT_EQ(suppression, (QList<bool>{true, false, true}));
    EXPECT_EQ(anchors.mid(0, 2), (QList<bool>{false, true}));
    controller->dispose();
    EXPECT_EQ(suppression.last(), false) << "disposal gives the caret back";
}

TEST_F(CollapsibleController, ChevronDragOverThresholdDoesNotToggle) {
    make(node(AttributedText(QStringLiteral("T")), AttributedText()));
    const struct {
        QPointF to;
        bool toggles;
    } cases[] = {{{10, 10}, true}, {{24, 10}, true}, {{24.1, 10}, false}, {{20, 21}, false}};
    for (const auto& c : cases) {
        const bool before = controller->expanded();
        controller->chevronPressed(10, 10);
        controller->chevronMoved(c.to.x(), c.to.y());
        controller->chevronReleased();
        EXPECT_EQ(controller->expanded() != before, c.toggles) << c.to.x() << "," << c.to.y();
    }
    controller->chevronPressed(10, 10);
    controller->chevronCanceled();
    const bool before = controller->expanded();
    controller->chevronReleased();
    EXPECT_EQ(controller->expanded(), before) << "a cancelled press is forgotten";
}

TEST_F(CollapsibleController, MenuRowsFollowSelectionAndTextAndActionsEditTheField) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    make(node(AttributedText(QStringLiteral("Hello")), AttributedText()));
    auto open = [&](int field, int s, int e) {
        controller->fieldSecondaryPressed(field);
        controller->fieldSecondaryReleased(field, 100, 100, s, e, 800, 600);
    };
    auto actions = [&] {
        QStringList out;
        for (const QVariant& r : controller->menuRows()) out << r.toMap().value("action").toString();
        return out;
    };
    open(QVCollapsibleBlockController::TitleField, -1, -1);
    EXPECT_EQ(actions(), (QStringList{"paste", "selectAll"}));
    open(QVCollapsibleBlockController::ContentField, -1, -1);
    EXPECT_EQ(actions(), (QStringList{"paste"}));
    open(QVCollapsibleBlockController::TitleField, 4, 1);
    EXPECT_EQ(actions(), (QStringList{"cut", "copy", "paste", "selectAll"}));
    EXPECT_TRUE(suppression.contains(true)) << "an open menu suppresses the editor caret";

    QList<std::tuple<int, QString, int>> setTexts;
    QObject::connect(controller.get(), &QVCollapsibleBlockController::fieldTextSet,
                     [&](int f, const QString& t, int s, int) { setTexts << std::make_tuple(f, t, s); });
    controller->chooseMenuItem(QStringLiteral("cut"));
    EXPECT_FALSE(controller->menuOpen());
    EXPECT_EQ(Clipboard::instance().text(), QStringLiteral("ell"));
    EXPECT_EQ(controller->titleText(), QStringLiteral("Ho"));
    ASSERT_EQ(setTexts.size(), 1);
    EXPECT_EQ(setTexts[0], std::make_tuple(0, QStringLiteral("Ho"), 1));

    open(QVCollapsibleBlockController::TitleField, 1, 1);
    controller->chooseMenuItem(QStringLiteral("paste"));
    EXPECT_EQ(controller->titleText(), QStringLiteral("Hello"));
    EXPECT_EQ(std::get<2>(setTexts.last()), 4) << "the caret goes after the pasted text";
    timers->advance(200ms);
    EXPECT_EQ(fold()->titleText().text(), QStringLiteral("Hello"));
    Clipboard::setInstance(nullptr);
}

TEST(CollapsibleMenuPlacement, StaysInsideTheWindow) {
    const struct {
        QPointF pointer;
        int rows;
        QRectF expected;
    } cases[] = {
        {{100, 100}, 4, {100, 100, 220, 160}},
        {{790, 100}, 1, {576, 100, 220, 46}},   // right edge: window width - 224
        {{1, 1}, 1, {4, 4, 220, 46}},
        {{100, 580}, 2, {100, 496, 220, 84}},  // would pass the bottom: moved up by its height
        {{100, 50}, 20, {100, 4, 220, 768}},   // taller than the window: held at the top
    };
    for (const auto& c : cases)
        EXPECT_EQ(blocks::collapsibleMenuRect(c.pointer, QSizeF(800, 600), c.rows), c.expected) << c.pointer.x() << "," << c.pointer.y();
}

TEST_F(CollapsibleController, ACaretAtTheEndOfTheFocusedBodyIsKeptVisible16MsLater) {
    make(node(AttributedText(QStringLiteral("T")), AttributedText(QStringLiteral("body"))));
    struct Case {
        const char* name;
        bool focused;
        bool atEnd;
        int want;
    };
    const Case cases[] = {
        {"unfocused body", false, true, 0},
        {"caret not at the end", true, false, 0},
        {"focused, caret at the end", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setFieldFocus(QVCollapsibleBlockController::ContentField, c.focused);
        timers->advance(100ms);
        keptVisible = 0;
        controller->contentCaretMoved(c.atEnd);
        timers->advance(15ms);
        EXPECT_EQ(keptVisible, 0) << "not before a frame has passed";
        timers->advance(1ms);
        EXPECT_EQ(keptVisible, c.want);
    }
    // Moves within one frame scroll once, after the last.
    keptVisible = 0;
    for (int i = 0; i < 3; ++i) {
        controller->contentCaretMoved(true);
        timers->advance(10ms);
    }
    timers->advance(6ms);
    EXPECT_EQ(keptVisible, 1);
}

}  // namespace collapsible_block_controller_test
