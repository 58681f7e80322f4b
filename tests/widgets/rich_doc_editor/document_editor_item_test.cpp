#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/breathing_caret_overlay.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QStyleHints>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace docedit;

namespace {

NodePtr paragraphNode(const QString& id, const QString& text) {
    return std::make_shared<ParagraphNode>(id, AttributedText(text));
}

// QTest::keyClicks exists only for widgets.
void typeInto(QWindow* w, const QString& s) {
    for (const QChar c : s) QTest::keyClick(w, c.toLatin1());
}

QString textOf(const Document& doc, const QString& id) { return asText(doc.nodeById(id))->text().text(); }

// One editor in a real window on the offscreen platform.
class EditorView : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(640, 400);
        item = new DocumentEditorItem(window.contentItem());
        item->setSize(QSizeF(640, 400));
        load({paragraphNode("a", "Hello"), paragraphNode("b", "second line")});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        item->forceActiveFocus();
        ASSERT_TRUE(item->hasActiveFocus());
    }

    void load(QList<NodePtr> nodes) {
        item->setEditor(nullptr);
        editor.reset();
        composer = std::make_unique<DocumentComposer>();
        doc = std::make_unique<Document>(std::move(nodes));
        editor = std::make_unique<Editor>(doc.get(), composer.get());
        installTypingStylesFollowCaret(*editor);
        item->setEditor(editor.get());
    }

    void caret(const QString& id, int o) {
        editor->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, o))));
    }

    QImage render() {
        QImage img(640, 400, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        item->paint(&p);
        return img;
    }

    QQuickWindow window;
    DocumentEditorItem* item = nullptr;
    std::unique_ptr<Document> doc;
    std::unique_ptr<DocumentComposer> composer;
    std::unique_ptr<Editor> editor;
};

TEST_F(EditorView, TypedKeysEditTheDocumentAndMoveTheCaret) {
    caret("a", 5);
    const QRectF before = item->cursorRectangle();
    QSignalSpy moved(item, &DocumentEditorItem::cursorRectangleChanged);
    typeInto(&window, QStringLiteral(" world"));
    EXPECT_EQ(textOf(*doc, "a"), QStringLiteral("Hello world"));
    EXPECT_GT(moved.count(), 0);
    const QRectF afterTyping = item->cursorRectangle();
    EXPECT_GT(afterTyping.x(), before.x() + 20);
    EXPECT_DOUBLE_EQ(afterTyping.y(), before.y());

    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(doc->nodeCount(), 3);
    const QRectF onNewLine = item->cursorRectangle();
    EXPECT_GT(onNewLine.y(), afterTyping.y());
    EXPECT_LT(onNewLine.x(), afterTyping.x());

    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_EQ(doc->nodeCount(), 2);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(asText(doc->nodeById("a"))->text().hasAttributionThroughout(named(attr::kBold), 9, 10));

    // Down moves to the next block by geometry.
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_EQ(composer->selection()->extent.nodeId, QStringLiteral("b"));
}

TEST_F(EditorView, FocusWithoutAClickGivesACaretOnlyWhenThereIsNone) {
    // The fixture focused the item by code, as a new note's pane is: the
    // first keys land at the end of the first block.
    ASSERT_TRUE(composer->selection().has_value());
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 5)));
    typeInto(&window, QStringLiteral("!"));
    EXPECT_EQ(textOf(*doc, "a"), QStringLiteral("Hello!"));

    // A caret the user placed survives losing and regaining focus.
    caret("b", 3);
    item->setFocus(false);
    ASSERT_FALSE(item->hasActiveFocus());
    item->forceActiveFocus();
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 3)));

    // A note loaded into the focused item gets its caret too.
    load({paragraphNode("x", "Other note")});
    ASSERT_TRUE(composer->selection().has_value());
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("x", 10)));
}

TEST_F(EditorView, InputMethodPreeditShowsThenCommits) {
    caret("b", 6);
    const QImage plain = render();
    {
        QInputMethodEvent ev(QStringLiteral("zhong"), {{QInputMethodEvent::Cursor, 5, 1, QVariant()}});
        QCoreApplication::sendEvent(item, &ev);
    }
    EXPECT_EQ(textOf(*doc, "b"), QStringLiteral("secondzhong line"));
    ASSERT_TRUE(composer->composingRegion());
    EXPECT_EQ(composer->composingRegion()->start.position.offset, 6);
    EXPECT_EQ(composer->composingRegion()->end.position.offset, 11);
    EXPECT_EQ(item->inputMethodQuery(Qt::ImCursorPosition).toInt(), 11);
    EXPECT_EQ(item->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("secondzhong line"));
    const QImage composing = render();
    EXPECT_NE(plain, composing);

    {
        QInputMethodEvent ev;
        ev.setCommitString(QString::fromUtf8("中"));
        QCoreApplication::sendEvent(item, &ev);
    }
    EXPECT_EQ(textOf(*doc, "b"), QString::fromUtf8("second中 line"));
    EXPECT_FALSE(composer->composingRegion());
    EXPECT_EQ(composer->selection()->extent.position.offset, 7);

    // A cancelled composition leaves no trace.
    {
        QInputMethodEvent ev(QStringLiteral("x"), {});
        QCoreApplication::sendEvent(item, &ev);
    }
    {
        QInputMethodEvent ev;
        QCoreApplication::sendEvent(item, &ev);
    }
    EXPECT_EQ(textOf(*doc, "b"), QString::fromUtf8("second中 line"));
}

TEST_F(EditorView, PositionsAndRectanglesRoundTripThroughTheLayoutApi) {
    load({paragraphNode("a", "The quick brown fox jumps over the lazy dog, again and again and again and again and again."),
          std::make_shared<HorizontalRuleNode>("hr"), paragraphNode("c", "tail")});
    item->updateLayout();
    for (int o : {0, 4, 10, 40, 80}) {
        const auto p = DocumentPosition::text("a", o);
        const auto r = item->rectForPosition(p);
        ASSERT_TRUE(r);
        EXPECT_EQ(item->positionAt(r->center()), p) << o;
    }
    const auto a = item->componentRect("a");
    const auto hr = item->componentRect("hr");
    ASSERT_TRUE(a && hr);
    EXPECT_GT(a->height(), 40);  // the long paragraph wraps
    EXPECT_DOUBLE_EQ(hr->top(), a->bottom());
    EXPECT_EQ(item->positionAt(QPointF(5, hr->center().y()))->position, NodePosition::upstream());
    EXPECT_EQ(item->positionAt(QPointF(hr->right() - 5, hr->center().y()))->position, NodePosition::downstream());
    EXPECT_TRUE(item->componentForNode("c"));
    EXPECT_FALSE(item->componentForNode("missing"));
}

TEST_F(EditorView, HiddenRunsTakeNoRoomAndPlaceholdersDo) {
    AttributedText t(QStringLiteral("a[[Note]]b"));
    auto syntax = std::make_shared<WikiSyntaxAttribution>();
    t.addAttribution(syntax, 1, 2);
    t.addAttribution(syntax, 7, 8);
    AttributedText m(QStringLiteral("xy"));
    m.insertPlaceholder(1, std::make_shared<InlineMathPlaceholder>(QStringLiteral("\\frac{a}{b}")));
    load({std::make_shared<ParagraphNode>("w", t), std::make_shared<ParagraphNode>("m", m)});
    item->updateLayout();
    auto* text = dynamic_cast<TextComponent*>(item->componentForNode("w"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->layoutText(), QStringLiteral("aNoteb"));
    const auto r1 = item->rectForPosition(DocumentPosition::text("w", 1));
    const auto r3 = item->rectForPosition(DocumentPosition::text("w", 3));
    EXPECT_DOUBLE_EQ(r1->x(), r3->x());  // "[[" has no width

    const auto before = item->rectForPosition(DocumentPosition::text("m", 1));
    const auto after = item->rectForPosition(DocumentPosition::text("m", 2));
    EXPECT_GT(after->x() - before->x(), 30);  // the placeholder keeps room for itself
}

TEST_F(EditorView, OnlyVisibleNodesAreLaidOutAndEditsRelayoutOneNode) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 5000; ++i) nodes << paragraphNode(QStringLiteral("n%1").arg(i), QStringLiteral("Block %1 of a long note").arg(i));
    load(nodes);
    render();
    const int laid = item->laidOutNodeCount();
    EXPECT_GT(laid, 5);
    EXPECT_LT(laid, 60);
    EXPECT_GT(item->contentHeight(), 5000 * 20.0);

    item->setContentY(item->contentHeight() / 2);
    render();
    EXPECT_LT(item->laidOutNodeCount(), 2 * laid + 10);
    const auto mid = item->positionAt(item->itemToDocument(QPointF(100, 200)));
    ASSERT_TRUE(mid);
    const QString midId = mid->nodeId;
    const QString nextId = doc->nodeAfter(midId)->id();
    Component* neighbour = item->componentForNode(nextId);

    caret(midId, 0);
    const qreal yBefore = item->contentY();
    typeInto(&window, QStringLiteral("x"));
    render();
    EXPECT_TRUE(textOf(*doc, midId).startsWith('x'));
    EXPECT_EQ(item->componentForNode(nextId), neighbour);  // untouched node kept its layout
    EXPECT_DOUBLE_EQ(item->contentY(), yBefore);

    // Jumping far away lays out the destination, not what lies between.
    caret("n4999", 0);
    render();
    EXPECT_LT(item->laidOutNodeCount(), 3 * laid + 20);
    const auto caretRect = item->cursorRectangle();
    EXPECT_GE(caretRect.top(), 0);
    EXPECT_LE(caretRect.bottom(), item->height());
}

TEST_F(EditorView, ABlockThatGrowsAtLayoutMovesTheCaretBarAndTheContentHeightWithIt) {
    // As a note's header does once its item is polished: the text below moves
    // with no scroll and no selection change; what follows the viewport (the
    // caret bar, the content height) must learn of it, once, on a later turn.
    BreathingCaretDocumentOverlay* bar = BreathingCaretOverlayBuilder{}.build(item);
    caret("b", 0);
    const auto barTop = [&] {
        const auto edge = item->rectForPosition(composer->selection()->extent);
        return edge ? item->documentToItem(edge->topLeft()).y() : -1.0;
    };
    ASSERT_TRUE(bar->box()->isVisible());
    const qreal before = bar->box()->y();
    ASSERT_EQ(before, barTop());
    const qreal heightBefore = item->contentHeight();

    Stylesheet taller = item->stylesheet();
    taller.rules << StyleRule{QStringLiteral("*"), {}, false, [](const Document& d, const DocumentNode& n, BlockStyle& s) {
                                  if (d.indexOf(n.id()) == 0) s.padding.setTop(s.padding.top() + 80);
                              }};
    QSignalSpy moved(item, &DocumentEditorItem::viewportChanged);
    item->setStylesheet(taller);
    item->updateLayout();
    EXPECT_EQ(moved.count(), 0) << "announced from inside the layout";
    EXPECT_TRUE(QTest::qWaitFor([&] { return moved.count() > 0; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(item->contentHeight(), heightBefore + 80);
    EXPECT_EQ(bar->box()->y(), before + 80) << "the bar stays where the text was";
    EXPECT_EQ(bar->box()->y(), barTop());
}

TEST_F(EditorView, AppBuildersGoFirstAndBlockedKeysFallThroughToShortcuts) {
    struct NoteBuilder : ComponentBuilder {
        ViewModelPtr createViewModel(const Document&, int, const NodePtr& node) const override {
            if (node->id() != QLatin1String("a")) return nullptr;
            auto vm = std::make_shared<BlockViewModel>();
            vm->nodeId = node->id();
            vm->node = node;
            vm->label = QStringLiteral("custom");
            vm->height = 77;
            return vm;
        }
        std::unique_ptr<Component> createComponent(const ComponentContext&, const ViewModel& vm) const override {
            auto b = dynamic_cast<const BlockViewModel*>(&vm);
            return b && b->label == QLatin1String("custom") ? std::make_unique<BlockComponent>(*b) : nullptr;
        }
    };
    auto builders = defaultComponentBuilders();
    builders.prepend(std::make_shared<NoteBuilder>());
    item->setComponentBuilders(builders);
    item->updateLayout();
    EXPECT_DOUBLE_EQ(item->componentRect("a")->height(), 77 + 8);

    item->keyboardActions().prepend("block", blockKeyCombinations({{Qt::Key_Z, Qt::ControlModifier}}));
    caret("b", 0);
    QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCoreApplication::sendEvent(item, &ctrlZ);
    EXPECT_FALSE(ctrlZ.isAccepted());  // left for the app's undo shortcut
    EXPECT_EQ(textOf(*doc, "b"), QStringLiteral("second line"));
}

}  // namespace

namespace document_editor_item_test {

// A focusable item inside the surface, as a header field or a table's grid
// is: it takes no key itself, so what it leaves goes on to its parent.
struct InnerField : QQuickItem {
    explicit InnerField(QQuickItem* parent) : QQuickItem(parent) {
        setFlag(ItemIsFocusScope, false);
        setAcceptedMouseButtons(Qt::LeftButton);
        setPosition(QPointF(0, 300));
        setSize(QSizeF(640, 60));
    }
    void mousePressEvent(QMouseEvent* e) override {
        forceActiveFocus(Qt::MouseFocusReason);
        e->accept();
    }
    int focusOuts = 0;
    void focusOutEvent(QFocusEvent* e) override {
        ++focusOuts;
        QQuickItem::focusOutEvent(e);
    }
};

}  // namespace document_editor_item_test

TEST_F(EditorView, AnItemInsideHoldsTheKeyboardOnlyUntilTheTextIsClicked) {
    using document_editor_item_test::InnerField;
    auto* field = new InnerField(item);
    caret("a", 2);
    const QImage withCaret = render();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(320, 330));
    ASSERT_TRUE(field->hasActiveFocus());
    // The surface is the field's focus scope, so it has active focus too, yet
    // the keyboard is the field's: no caret in the text, no keys into it.
    EXPECT_TRUE(item->hasActiveFocus());
    EXPECT_FALSE(item->hasKeyboardFocus());
    item->setFocus(false);
    const QImage unfocused = render();
    field->forceActiveFocus();
    EXPECT_TRUE(render() == unfocused) << "a caret shows while another item has the keyboard";
    EXPECT_FALSE(render() == withCaret);
    typeInto(&window, QStringLiteral("x"));
    EXPECT_EQ(textOf(*doc, "a"), QStringLiteral("Hello"));

    // A click into the text takes the keyboard back and places the caret there.
    const auto at = item->rectForPosition(DocumentPosition::text("b", 6));
    ASSERT_TRUE(at);
    QTest::mouseClick(&window, Qt::LeftButton, {}, item->documentToItem(at->center()).toPoint());
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_EQ(field->focusOuts, 2);
    EXPECT_TRUE(item->hasKeyboardFocus());
    EXPECT_EQ(composer->selection()->extent.nodeId, QStringLiteral("b"));
    typeInto(&window, QStringLiteral("y"));
    EXPECT_EQ(textOf(*doc, "b"), QStringLiteral("secondy line"));

    // Taking the keyboard by code does the same; focusing the scope alone
    // would hand it back to the field.
    field->forceActiveFocus();
    QSignalSpy own(item, &DocumentEditorItem::keyboardFocusChanged);
    item->takeKeyboardFocus();
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(item->hasKeyboardFocus());
    ASSERT_EQ(own.count(), 1);
    EXPECT_TRUE(own.at(0).at(0).toBool());
}

TEST_F(EditorView, KeysAnInnerItemLeavesReachTheTextOnlyWhenItAsks) {
    using document_editor_item_test::InnerField;
    auto* field = new InnerField(item);
    caret("a", 5);
    field->forceActiveFocus();
    typeInto(&window, QStringLiteral("x"));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(textOf(*doc, "a"), QStringLiteral("Hello"));

    DocumentEditorItem::passUnusedKeysToDocument(field);
    typeInto(&window, QStringLiteral("x"));
    EXPECT_EQ(textOf(*doc, "a"), QStringLiteral("Hellox"));
}

TEST_F(EditorView, ControlHomeAndEndGoToTheDocumentsEdgesAndShiftExtends) {
    caret("a", 2);
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 11)));
    QTest::keyClick(&window, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 0)));
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*composer->selection(), (DocumentSelection{DocumentPosition::text("a", 0), DocumentPosition::text("b", 11)}));
    // Without Control, Home and End keep to the line.
    caret("b", 4);
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(*composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 0)));
}

// The third click is timed by the events' own times, as Qt times the double
// click itself, not by when a busy view gets to it.
TEST_F(EditorView, ADoubleClickSelectsAWordAndATripleClickItsBlock) {
    item->updateLayout();
    auto pointAt = [this](const char* id, int offset) {
        const auto r = item->rectForPosition(DocumentPosition::text(id, offset));
        return item->documentToItem(QPointF(r->center().x() + 2, r->center().y())).toPoint();
    };
    // As the window system sends them, stamped with when they were made.
    const auto send = [this](QEvent::Type type, QPoint p, ulong timestamp) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, p, window.mapToGlobal(p), Qt::LeftButton, held, {});
        e.setTimestamp(timestamp);
        QCoreApplication::sendEvent(&window, &e);
    };
    const auto click = [&](QPoint p, ulong t) {
        send(QEvent::MouseButtonPress, p, t);
        send(QEvent::MouseButtonRelease, p, t);
    };
    const auto doubleClick = [&](QPoint p, ulong t) {
        click(p, t);
        send(QEvent::MouseButtonPress, p, t + 100);
        send(QEvent::MouseButtonDblClick, p, t + 100);
        send(QEvent::MouseButtonRelease, p, t + 100);
    };
    const ulong interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Inside "line" of "second line".
    const QPoint inWord = pointAt("b", 8);
    ulong t = 100'000;
    doubleClick(inWord, t);
    EXPECT_EQ(*composer->selection(), (DocumentSelection{DocumentPosition::text("b", 7), DocumentPosition::text("b", 11)}));
    click(inWord, t + 100 + interval);
    EXPECT_EQ(*composer->selection(), (DocumentSelection{DocumentPosition::text("b", 0), DocumentPosition::text("b", 11)}));

    // Later, a double click in another word selects that word alone; a press
    // made after the interval, however soon it is handled, is a new click.
    t += 10'000;
    doubleClick(pointAt("a", 2), t);
    EXPECT_EQ(*composer->selection(), (DocumentSelection{DocumentPosition::text("a", 0), DocumentPosition::text("a", 5)}));
    click(pointAt("a", 2), t + 100 + interval + 1);
    EXPECT_TRUE(composer->selection()->isCollapsed());
}

namespace {
// A text block that carries a live item, as tables and canvases do.
class LiveTextComponent : public TextComponent {
public:
    using TextComponent::TextComponent;
    QQuickItem* item() const override { return item_.get(); }

private:
    std::unique_ptr<QQuickItem> item_ = std::make_unique<QQuickItem>();
};

class LiveBlockBuilder : public ComponentBuilder {
public:
    ViewModelPtr createViewModel(const Document&, int, const NodePtr&) const override { return nullptr; }
    std::unique_ptr<Component> createComponent(const ComponentContext& ctx, const ViewModel& vm) const override {
        const auto* t = dynamic_cast<const TextViewModel*>(&vm);
        if (!t || !vm.nodeId.startsWith(u"live")) return nullptr;
        return std::make_unique<LiveTextComponent>(*t, ctx.stylesheet);
    }
};
}  // namespace

// A live item laid out once stays over its block while the view scrolls far
// from it and blocks are added or removed above it.
TEST_F(EditorView, LiveItemsOffScreenFollowTheirBlocks) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 300; ++i) {
        nodes << paragraphNode(i == 2 ? QStringLiteral("live") : QStringLiteral("p%1").arg(i),
                               QStringLiteral("Paragraph %1 of a long note").arg(i));
    }
    load(nodes);
    QList<BuilderPtr> builders{std::make_shared<LiveBlockBuilder>()};
    builders << defaultComponentBuilders();
    item->setComponentBuilders(builders);
    render();
    QQuickItem* live = item->componentForNode(QStringLiteral("live"))->item();
    ASSERT_NE(live, nullptr);
    auto expectOverItsBlock = [&](const char* when) {
        render();
        // Read first: asking for the block's rectangle places its item too.
        const qreal shownAt = live->position().y();
        const auto r = item->componentRect(QStringLiteral("live"));
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(shownAt, item->documentToItem(r->topLeft()).y()) << when;
    };
    expectOverItsBlock("first frame");
    item->setContentY(item->contentHeight() / 2);
    expectOverItsBlock("scrolled away");
    // The live block moves past every index laid out so far.
    for (int i = 0; i < 40; ++i) {
        editor->execute(request<InsertNodeAtIndexRequest>(0, paragraphNode(QStringLiteral("new%1").arg(i), "Above")));
    }
    item->setContentY(item->contentHeight() / 2 + 300);
    expectOverItsBlock("blocks inserted above");
    for (int i = 0; i < 40; ++i) editor->execute(request<DeleteNodeRequest>(QStringLiteral("new%1").arg(i)));
    editor->execute(request<DeleteNodeRequest>(QStringLiteral("p0")));
    item->setContentY(0);
    item->setContentY(item->contentHeight() - 10);
    expectOverItsBlock("blocks removed above");
}

QImage paintWhole(DocumentEditorItem& item) {
    QImage img(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(item.fillColor());
    QPainter p(&img);
    item.paint(&p);
    return img;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

TEST_F(EditorView, FramesThatRepaintOnlyWhatChangedMatchAWholeRepaint) {
    QList<NodePtr> nodes;
    const QString words = QStringLiteral("Some words on a line ");
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        AttributedText t(words.repeated(1 + i % 3));
        t.addAttribution(named(attr::kBold), 5, 10);
        if (i % 4 == 1) {
            nodes << std::make_shared<ListItemNode>(id, ListItemType::Ordered, t, i % 2);
        } else if (i % 4 == 2) {
            nodes << std::make_shared<TaskNode>(id, t, i % 8 == 2);
        } else {
            nodes << std::make_shared<ParagraphNode>(id, t);
        }
    }
    load(nodes);
    // The window's own frames repaint the item's retained image where it is
    // dirty; what they clip to is seen from an overlay.
    QList<QRectF> clips;
    item->setOverlayPainters({[&clips](QPainter* p, const QRectF&) {
        clips << (p->hasClipping() ? p->clipBoundingRect() : QRectF());
    }});
    item->setContentY(200);
    const auto mid = item->positionAt(item->itemToDocument(QPointF(100, 200)));
    ASSERT_TRUE(mid);
    const QString id = mid->nodeId;
    caret(id, 3);

    int step = 0;
    auto frame = [&](bool expectBand) {
        ++step;
        const QImage onScreen = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (expectBand) {
            EXPECT_FALSE(clips.isEmpty()) << "step " << step;
            for (const QRectF& c : std::as_const(clips)) {
                EXPECT_FALSE(c.isNull()) << "step " << step;
                EXPECT_LT(c.height(), item->height() / 2) << "step " << step;
            }
        }
        EXPECT_EQ(differingPixels(onScreen, paintWhole(*item)), 0) << "step " << step;
        clips.clear();
    };
    frame(false);  // the caret placed
    typeInto(&window, QStringLiteral("x"));
    frame(true);
    QTest::keyClick(&window, Qt::Key_Backspace);
    frame(true);
    QTest::keyClick(&window, Qt::Key_Left);
    frame(true);
    // Into the next block and back.
    QTest::keyClick(&window, Qt::Key_Down);
    frame(false);
    QTest::keyClick(&window, Qt::Key_Up);
    frame(false);
    // A selection across blocks, grown, then collapsed.
    QTest::keyClick(&window, Qt::Key_Down, Qt::ShiftModifier);
    frame(false);
    QTest::keyClick(&window, Qt::Key_Down, Qt::ShiftModifier);
    frame(false);
    QTest::keyClick(&window, Qt::Key_Left);
    frame(false);
    // An edit from outside the keys (as undo restores text), in another block.
    const QString other = doc->nodeAfter(doc->nodeAfter(id)->id())->id();
    editor->execute(request<InsertTextRequest>(DocumentPosition::text(other, 2), QStringLiteral("yz")));
    frame(false);
    editor->execute(request<DeleteContentRequest>(
        DocumentRange{DocumentPosition::text(other, 2), DocumentPosition::text(other, 4)}));
    frame(false);
    // A preedit and its commit.
    {
        QInputMethodEvent ev(QStringLiteral("pre"), {{QInputMethodEvent::Cursor, 3, 1, QVariant()}});
        QCoreApplication::sendEvent(item, &ev);
    }
    frame(true);
    {
        QInputMethodEvent ev;
        ev.setCommitString(QStringLiteral("p"));
        QCoreApplication::sendEvent(item, &ev);
    }
    frame(true);
    // Typing until the block wraps to another line moves what follows.
    const qreal heightBefore = item->componentRect(id)->height();
    int typed = 0;
    while (item->componentRect(id)->height() == heightBefore && typed < 200) {
        typeInto(&window, QStringLiteral("w"));
        ++typed;
        frame(false);
    }
    EXPECT_GT(item->componentRect(id)->height(), heightBefore);
    // A new block moves everything below it.
    QTest::keyClick(&window, Qt::Key_Return);
    frame(false);
    typeInto(&window, QStringLiteral("new"));
    frame(false);
}
