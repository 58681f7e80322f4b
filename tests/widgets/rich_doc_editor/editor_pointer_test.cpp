// The pointer over the editor body on a state without a window: link
// tooltips and previews on the driven clock, the pointer shape, Control
// clicks on links, secondary clicks and zoom gestures.
#include "editor_state_fixture.h"

#include "core/links/link_hover.h"
#include "platform/url_launcher.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/link_preview_text.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/framework/content_cursor_delegate.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QCoro/QCoroTask>

namespace editor_pointer_test {

using namespace editor_state_fixture;

// Each node a line 20 high from y = 200, one character 8 wide from x = 100.
class LineLayout : public EditorLayoutPort {
public:
    explicit LineLayout(RichDocEditorState& s) : s_(s) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(p.position.isText() ? 8 * p.position.offset : 0, 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(100, 200, 600, 400); }
    std::optional<DocumentPosition> positionAtGlobal(const QPointF& g) override {
        const int i = int((g.y() - 200) / 20);
        if (g.y() < 200 || i >= s_.document()->nodeCount()) return std::nullopt;
        const NodePtr n = s_.document()->nodeAt(i);
        if (const auto* t = asText(n)) return DocumentPosition::text(n->id(), std::clamp(int((g.x() - 100) / 8), 0, t->text().length()));
        return DocumentPosition{n->id(), NodePosition::upstream()};
    }
    std::optional<QRectF> nodeGlobalRect(const QString& id) override {
        const int i = s_.document()->indexOf(id);
        if (i < 0) return std::nullopt;
        return QRectF(100, 200 + 20 * i, 600, 20);
    }

private:
    RichDocEditorState& s_;
};

// Global point over character `offset` of line `line`.
QPointF at(int line, int offset) { return QPointF(100 + 8 * offset + 4, 200 + 20 * line + 10); }

NodePtr linked(const QString& id) {
    // "see Alpha and example.com here"
    AttributedText t(QStringLiteral("see Alpha and example.com here"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Alpha")), 4, 8);
    t.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://example.com")), 14, 24);
    return std::make_shared<ParagraphNode>(id, t);
}

NodePtr twoWiki(const QString& id) {
    AttributedText t(QStringLiteral("Alpha Beta"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Alpha")), 0, 4);
    t.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Beta")), 6, 9);
    return std::make_shared<ParagraphNode>(id, t);
}

class HeaderFields : public NoteHeaderComponentBuilder {
public:
    bool focusHeaderFieldAt(const QPointF& p) override { return p.y() < 210; }
};

class PointerTest : public EditorStateTest {
protected:
    void SetUp() override {
        EditorStateTest::SetUp();
        setInterfaceChinese(false);
        auto launcher = std::make_unique<MemoryUrlLauncher>();
        urls = launcher.get();
        UrlLauncher::setInstance(std::move(launcher));
    }
    void TearDown() override {
        UrlLauncher::setInstance(std::make_unique<MemoryUrlLauncher>());
    }

    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make([this, adjust](RichDocEditorParams& p) {
            p.queryNoteContentForPreview = [this](QString title) -> QCoro::Task<std::optional<QString>> {
                queried << title;
                co_return previews.contains(title) ? std::optional<QString>(previews.value(title)) : std::nullopt;
            };
            p.queryNoteTagsForPreview = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{"tag"}; };
            p.onLinkClick = [this](const QString& target) { calls << "wiki:" + target; };
            p.openAttachment = [this](QString id, QString, std::optional<QString>) -> QCoro::Task<> {
                calls << "attachment:" + id;
                co_return;
            };
            p.onPageZoomStep = [this](double d) { calls << QStringLiteral("zoom:%1").arg(d); };
            p.onPagePinchStart = [this] { calls << "pinchStart"; };
            p.onPagePinchUpdate = [this](double s) { calls << QStringLiteral("pinch:%1").arg(s); };
            p.onPagePinchEnd = [this] { calls << "pinchEnd"; };
            if (adjust) adjust(p);
        });
        s.initEditorWithNodes(std::move(nodes));
        layout = std::make_unique<LineLayout>(s);
        s.viewPorts().setLayoutPort(layout.get());
        s.overlay().setOverlayGeometry(QRectF(0, 0, 1200, 900));
        QObject::connect(&s, &RichDocEditorState::mouseCursorChanged, [this] { ++cursorChanges; });
        settle();
        return s;
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            advance(0ms);
            if (!state->frames().hasPendingFrameCallbacks()) break;
            frame();
        }
    }
    int lineOf(const QString& id) const { return state->document()->indexOf(id); }

    MemoryUrlLauncher* urls = nullptr;
    std::unique_ptr<LineLayout> layout;
    QHash<QString, QString> previews;
    QStringList queried;
    QStringList calls;
    int cursorChanges = 0;
};

TEST_F(PointerTest, WikiPreviewAfter600MsAndWebTooltipAfter350Ms) {
    auto& s = open({linked("a")});
    previews.insert("Alpha", "Alpha's body");
    const int line = lineOf("a");
    s.pointer().onContentHover(at(line, 5));
    advance(599ms);
    EXPECT_FALSE(s.links().linkCard());
    EXPECT_TRUE(queried.isEmpty());
    advance(1ms);
    ASSERT_TRUE(s.links().linkCard());
    EXPECT_TRUE(s.links().linkCard()->preview);
    EXPECT_EQ(s.links().linkCard()->target, "Alpha");
    EXPECT_EQ(s.links().linkCard()->content, "Alpha's body");
    EXPECT_EQ(s.links().linkCard()->tags, QStringList{"tag"});

    // Off every link: dismissed at once; the web link's tooltip after 350 ms.
    s.pointer().onContentHover(at(line, 1));
    EXPECT_FALSE(s.links().linkCard());
    s.pointer().onContentHover(at(line, 16));
    advance(349ms);
    EXPECT_FALSE(s.links().linkCard());
    advance(1ms);
    ASSERT_TRUE(s.links().linkCard());
    EXPECT_FALSE(s.links().linkCard()->preview);
    EXPECT_EQ(s.links().linkCard()->label, "Link: example.com\nURL: https://example.com");
    EXPECT_EQ(s.links().linkCard()->icon, "open_in_new");

    // Escape closes it through the key handler.
    EXPECT_TRUE(s.typing().processKey(KeyEventInfo::down(Qt::Key_Escape)));
    EXPECT_FALSE(s.links().linkCard());
}

TEST_F(PointerTest, WikiLinkWithoutPreviewTextShowsTheTooltip) {
    auto& s = open({linked("a")});
    s.pointer().onContentHover(at(lineOf("a"), 6));
    advance(600ms);
    ASSERT_TRUE(s.links().linkCard());
    EXPECT_FALSE(s.links().linkCard()->preview);
    EXPECT_EQ(s.links().linkCard()->label, "Wikilink: Alpha");
    EXPECT_EQ(s.links().linkCard()->icon, "account_tree");
    setInterfaceChinese(true);
    EXPECT_EQ(links::buildHoverLinkTooltipLabel("label", "Alpha", "wiki"), "双链：label\n目标：Alpha");
    setInterfaceChinese(false);
}

TEST_F(PointerTest, MovingBetweenLinksRestartsTheDelayMovingWithinOneDoesNot) {
    auto& s = open({twoWiki("a")});
    const int line = lineOf("a");
    s.pointer().onContentHover(at(line, 1));
    advance(400ms);
    s.pointer().onContentHover(at(line, 3));  // same link: the delay runs on
    advance(200ms);
    ASSERT_TRUE(s.links().linkCard());
    EXPECT_EQ(s.links().linkCard()->label, "Wikilink: Alpha");

    s.pointer().onContentHover(at(line, 7));  // the next link: 600 ms from now
    advance(599ms);
    EXPECT_EQ(s.links().linkCard()->label, "Wikilink: Alpha") << "the old card stays until the new one shows";
    advance(1ms);
    ASSERT_TRUE(s.links().linkCard());
    EXPECT_EQ(s.links().linkCard()->label, "Wikilink: Beta");
}

TEST_F(PointerTest, PreviewOfALinkLeftMeanwhileIsNotShown) {
    auto& s = open({linked("a"), para("b", "plain")});
    s.pointer().onContentHover(at(lineOf("a"), 5));
    s.pointer().onContentHover(at(lineOf("b"), 1));
    advance(1000ms);
    EXPECT_FALSE(s.links().linkCard());
    // A link menu open: hovering changes nothing, not even the pointer shape.
    ASSERT_TRUE(s.links().openLinkMenuAt(at(lineOf("a"), 16)));
    s.formatPainter().toggleFormatPainter(false);
    s.pointer().onContentHover(at(lineOf("a"), 5));
    advance(1000ms);
    frame();
    EXPECT_FALSE(s.links().linkCard());
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::IBeamCursor);
    s.links().closeLinkMenu();
}

TEST_F(PointerTest, CursorKindsAppliedOncePerFrame) {
    auto& s = open({linked("a")}, [](RichDocEditorParams& p) { p.headerNode = std::make_shared<blocks::NoteHeaderNode>(); });
    const int line = lineOf("a");
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::IBeamCursor);
    // Over the header: the arrow, only after the frame.
    s.pointer().onContentHover(at(0, 1));
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::IBeamCursor);
    frame();
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::ArrowCursor);
    EXPECT_EQ(cursorChanges, 1);

    // Many hovers in one frame: one change, the last shape.
    s.pointer().onContentHover(at(line, 1));
    s.pointer().onContentHover(at(0, 1));
    s.pointer().onContentHover(at(line, 2));
    frame();
    EXPECT_EQ(cursorChanges, 2);
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::IBeamCursor);

    // Command held over a link: the hand at once from the key, text again on release.
    s.pointer().onContentHover(at(line, 5));
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Meta));
    frame();
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::PointingHandCursor);
    s.typing().processKey(KeyEventInfo{KeyEventInfo::Type::Up, Qt::Key_Meta, {}, {}, false});
    frame();
    EXPECT_EQ(s.pointer().mouseCursor(), Qt::IBeamCursor);

    // The painter armed: the crosshair over links, text and header alike.
    s.formatPainter().toggleFormatPainter(false);
    for (const QPointF& p : {at(line, 5), at(line, 1), at(0, 1)}) {
        s.pointer().onContentHover(p);
        frame();
        EXPECT_EQ(s.pointer().mouseCursor(), Qt::CrossCursor);
    }
    // The content handlers: the painter's first, the header's over the header.
    const auto delegates = s.pointer().contentCursorDelegates();
    ASSERT_EQ(delegates.size(), 3);
    const auto header = DocumentPosition{blocks::kVirtualHeaderId, NodePosition::upstream()};
    EXPECT_EQ(delegates[0]->cursorForContentHover(*s.document(), DocumentPosition::text("a", 0)), Qt::CrossCursor);
    s.layers().disarmFormatPainter();
    EXPECT_EQ(delegates[0]->cursorForContentHover(*s.document(), DocumentPosition::text("a", 0)), std::nullopt);
    EXPECT_EQ(delegates[1]->cursorForContentHover(*s.document(), header), std::nullopt);
    EXPECT_EQ(delegates[2]->cursorForContentHover(*s.document(), header), Qt::ArrowCursor);
    EXPECT_EQ(delegates[2]->cursorForContentHover(*s.document(), DocumentPosition::text("a", 0)), std::nullopt);
}

TEST_F(PointerTest, ControlClickOpensOnlyWebMailAndVaultAddresses) {
    struct Case {
        QString url;
        QString opened;      // what the desktop was asked to open, or empty
        QString attachment;  // the resource the attachment opener got, or empty
    };
    const QList<Case> cases{
        {"https://example.com", "https://example.com", ""},
        {"http://example.com/a", "http://example.com/a", ""},
        {"mailto:a@b.c", "mailto:a@b.c", ""},
        {"att://res1", "", "res1"},
        {"qv://asset/res2", "", "qv://asset/res2"},
        {"file:///etc/passwd", "", ""},
        {"myapp://run?x=1", "", ""},
        {"javascript:alert(1)", "", ""},
    };
    for (const Case& c : cases) {
        AttributedText t(QStringLiteral("open this"));
        t.addAttribution(std::make_shared<LinkAttribution>(c.url), 5, 8);
        auto& s = open({std::make_shared<ParagraphNode>("a", t)});
        UrlLauncher::setInstance(std::make_unique<MemoryUrlLauncher>());
        auto* launcher = static_cast<MemoryUrlLauncher*>(&UrlLauncher::instance());
        calls.clear();
        // Without Control nothing opens.
        s.pointer().onContentPointerUp(at(lineOf("a"), 6), Qt::NoModifier);
        EXPECT_TRUE(launcher->opened().isEmpty()) << c.url.toStdString();
        s.pointer().onContentPointerUp(at(lineOf("a"), 6), Qt::ControlModifier);
        EXPECT_EQ(launcher->opened().isEmpty() ? QString() : launcher->opened().first().toString(), c.opened)
            << c.url.toStdString();
        EXPECT_EQ(calls.isEmpty() ? QString() : calls.first(), c.attachment.isEmpty() ? QString() : "attachment:" + c.attachment)
            << c.url.toStdString();
    }
}

TEST_F(PointerTest, CommandClickOnWikiLinkGoesToTheHostAndDismissesThePreview) {
    auto& s = open({linked("a")});
    s.pointer().onContentHover(at(lineOf("a"), 5));
    advance(600ms);
    ASSERT_TRUE(s.links().linkCard());
    // Command was down at the click and is up again by the time the release is read.
    s.pointer().onContentPointerUp(at(lineOf("a"), 5), Qt::MetaModifier);
    EXPECT_EQ(calls, QStringList{"wiki:Alpha"});
    EXPECT_FALSE(s.links().linkCard());
    // The selection is reported after the frame.
    EXPECT_TRUE(s.frames().hasPendingFrameCallbacks());
}

TEST_F(PointerTest, WheelWithControlZoomsAndPinchesNeedHalfAPercent) {
    auto& s = open({para("a", "text")});
    EXPECT_FALSE(s.pointer().onPointerScrollSignal(30, Qt::NoModifier)) << "a plain wheel scrolls";
    EXPECT_FALSE(s.pointer().onPointerScrollSignal(30, Qt::ShiftModifier));
    EXPECT_TRUE(s.pointer().onPointerScrollSignal(30, Qt::ControlModifier));
    EXPECT_TRUE(s.pointer().onPointerScrollSignal(-30, Qt::MetaModifier));
    EXPECT_EQ(calls, (QStringList{"zoom:30", "zoom:-30"}));
    calls.clear();

    struct Step {
        double scale;
        bool passes;
    };
    for (const Step& st : {Step{1.004, false}, Step{0.996, false}, Step{1.005, true}, Step{0.995, true}, Step{1.3, true}}) {
        calls.clear();
        EXPECT_EQ(s.pointer().onPointerScaleSignal(st.scale), st.passes) << st.scale;
        s.pointer().onPanZoomUpdate(st.scale);
        EXPECT_EQ(calls.size(), st.passes ? 2 : 0) << st.scale;
    }
    calls.clear();
    s.pointer().onPanZoomStart();
    s.pointer().onPanZoomEnd();
    EXPECT_EQ(calls, (QStringList{"pinchStart", "pinchEnd"}));
}

TEST_F(PointerTest, SecondaryClicksRouteToEmbeddedHeaderLinkOrEditorMenu) {
    HeaderFields header;
    auto& s = open({linked("a"), para("b", "plain")});
    s.virtualHeader().setHeaderBuilder(&header);
    s.viewPorts().setEditorFocused(true);

    // An embedded block claimed it: no menu of the editor's; the next one on text shows it.
    s.pointer().blockHandledSecondaryClick_ = true;
    s.pointer().onContentSecondaryClick(at(lineOf("b"), 2));
    EXPECT_FALSE(s.pointer().blockHandledSecondaryClick_);
    EXPECT_FALSE(s.menus().contextMenu());
    s.pointer().onContentSecondaryClick(at(lineOf("b"), 2));
    EXPECT_TRUE(s.menus().contextMenu());
    EXPECT_TRUE(s.selectionReport().contextMenuOpen_);
    advance(500ms);
    EXPECT_FALSE(s.selectionReport().contextMenuOpen_);
    s.menus().closeAllContextMenus();

    // A header field: its own menu.
    s.pointer().onContentSecondaryClick(at(0, 2) - QPointF(0, 4));
    EXPECT_TRUE(s.menus().headerFieldMenu());
    EXPECT_FALSE(s.menus().contextMenu());
    s.menus().hideHeaderFieldMenu();

    // Links: their menus, not the editor's.
    s.pointer().onContentSecondaryClick(at(lineOf("a"), 5));
    ASSERT_TRUE(s.links().linkMenu());
    EXPECT_FALSE(s.links().linkMenu()->web);
    EXPECT_EQ(s.links().linkMenu()->link, "Alpha");
    s.links().closeLinkMenu();
    s.pointer().onContentSecondaryClick(at(lineOf("a"), 16));
    ASSERT_TRUE(s.links().linkMenu());
    EXPECT_TRUE(s.links().linkMenu()->web);
    EXPECT_EQ(s.links().linkMenu()->link, "https://example.com");
    EXPECT_FALSE(s.menus().contextMenu());
    s.links().closeLinkMenu();
}

TEST_F(PointerTest, HeaderOutsideItsFieldsShowsNothing) {
    HeaderFields header;
    auto& s = open({para("a", "x")}, [](RichDocEditorParams& p) { p.headerNode = std::make_shared<blocks::NoteHeaderNode>(); });
    s.virtualHeader().setHeaderBuilder(&header);
    // Line 0 is the header; its lower half is outside the fields.
    s.pointer().onContentSecondaryClick(at(0, 2) + QPointF(0, 5));
    EXPECT_FALSE(s.menus().headerFieldMenu());
    EXPECT_FALSE(s.menus().contextMenu());
    EXPECT_TRUE(s.pointer().isPositionOverHeaderNode(at(0, 2)));
    EXPECT_FALSE(s.pointer().isPositionOverHeaderNode(at(lineOf("a"), 0)));
}

TEST_F(PointerTest, PointerDownAsksForFocusUnlessClaimed) {
    auto& s = open({para("a", "x")});
    int requests = 0;
    QObject::connect(&s, &RichDocEditorState::focusRequested, [&] { ++requests; });
    s.pointer().onContentPointerDown();
    EXPECT_EQ(requests, 1);
    s.pointer().blockHandledSecondaryClick_ = true;
    s.pointer().onContentPointerDown();
    EXPECT_EQ(requests, 1);
}

// The preview card's body: Qt's Markdown reader, and no picture is ever
// fetched (a note's image address is outside input).
TEST(LinkPreviewText, ImagesBecomeAPlaceholderInBothLanguages) {
    const QString markdown = QStringLiteral("# Plan\n\nSteps ![shot](https://example.com/x.png) and `code`\n\n![pic](att://r1)\n\n> quoted");
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        const QString html = linkPreviewRichText(markdown, Qt::black, Qt::black);
        EXPECT_FALSE(html.contains("<img")) << html.toStdString();
        EXPECT_FALSE(html.contains("x.png"));
        EXPECT_FALSE(html.contains("att://"));
        EXPECT_EQ(html.count(chinese ? QStringLiteral("[图片]") : QStringLiteral("[Image]")), 2) << html.toStdString();
        for (const char* kept : {"Plan", "Steps", "code", "quoted"}) EXPECT_TRUE(html.contains(kept)) << kept;
    }
    setInterfaceChinese(false);
    // Emphasis (also with "_", which the reader would underline) and headings
    // survive as rich text, not as Markdown signs.
    const QString html = linkPreviewRichText(QStringLiteral("## Sub\n\n_(empty note)_"), Qt::black, Qt::black);
    EXPECT_FALSE(html.contains("##"));
    EXPECT_FALSE(html.contains("_(empty"));
    EXPECT_TRUE(html.contains("font-style:italic"));
    EXPECT_FALSE(html.contains("underline"));
    EXPECT_TRUE(html.contains("font-weight:700"));
}

}  // namespace editor_pointer_test
