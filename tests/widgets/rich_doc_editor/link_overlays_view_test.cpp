// The link dialog, the wiki link list and the hover cards drawn by QML, in
// English and Chinese: what shows, and that only Insert confirms the dialog.
#include "../quick_fixture.h"

#include "core/doc_editor/edit_requests.h"
#include "core/links/link_hover.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/editor_menus_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/universal_link_dialog.h"
#include "widgets/rich_doc_editor/wiki_completion_list_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

#include <QtCore/QScopeGuard>
#include <QtQml/QQmlContext>
#include <QtTest/QTest>

namespace link_overlays_view_test {

using namespace docedit;

class ListLayout : public EditorLayoutPort {
public:
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        return QRectF(40 + 8 * p.position.offset, 60, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 520, 640); }
};

class LinkOverlaysView : public QuickFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        QuickFixture::SetUp();
        setInterfaceChinese(GetParam());
    }
    void TearDown() override { setInterfaceChinese(false); }
    QString lang() const { return GetParam() ? QStringLiteral("zh") : QStringLiteral("en"); }

    // The scene binds to objects on the test's stack: it must go before they do,
    // or its bindings run against freed models while the window tears down.
    auto sceneGoesFirst() {
        return qScopeGuard([this] { root_.reset(); });
    }
};

TEST_P(LinkOverlaysView, DialogWithBlockListAndOnlyInsertConfirms) {
    UniversalLinkDialogState::Sources sources;
    sources.queryWikiLinks = [](const QString&) { return QStringList{}; };
    sources.fetchNoteBlocks = [](QString) -> QCoro::Task<QList<links::NoteBlockInfo>> {
        co_return QList<links::NoteBlockInfo>{{"h1", "Introduction", "heading1", QStringLiteral("Introduction")},
                                              {"h2", "Goals for the quarter", "heading2", QStringLiteral("Goals")},
                                              {"p3", "We start with the smallest useful step.", "paragraph", std::nullopt}};
    };
    UniversalLinkDialogState dialog(QStringLiteral("plan"), QStringLiteral("Plan"), std::nullopt, sources);
    coro::waitFor(dialog.loadBlocks());
    dialog.clickBlock(1);
    engine_.rootContext()->setContextProperty(QStringLiteral("linkDialog"), &dialog);
    const auto sceneFirst = sceneGoesFirst();
    QQuickWindow* w = load(R"(
        import QtQuick
        import Tessik
        Window {
            width: 520; height: 680; color: "#efe9dd"
            UniversalLinkDialog { dialog: linkDialog; paper: "#fbf8f2"; ink: "#262320" }
        })");
    ASSERT_TRUE(w);
    settle(200);
    auto* title = find(QStringLiteral("linkDialogTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), bilingual("Insert WikiLink", "插入双链"));
    auto* blockList = find(QStringLiteral("linkBlockList"));
    ASSERT_TRUE(blockList);
    EXPECT_TRUE(blockList->isVisible());
    EXPECT_EQ(blockList->height(), 116) << "3 rows × 36 + 8";
    keep(grab(), "link_dialog_" + lang());

    auto* field = find(QStringLiteral("linkTargetField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    QTest::keyClick(w, Qt::Key_Return);
    settle();
    EXPECT_FALSE(dialog.closed()) << "Enter does not confirm";

    auto* insert = find(QStringLiteral("linkInsert"));
    ASSERT_TRUE(insert);
    QTest::mouseClick(w, Qt::LeftButton, {}, itemPoint(insert, insert->width() / 2, insert->height() / 2));
    settle();
    ASSERT_TRUE(dialog.closed());
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->target, QStringLiteral("Plan#Goals"));
    EXPECT_EQ(dialog.result()->text, QStringLiteral("plan"));
}

TEST_P(LinkOverlaysView, CompletionListUnderTheCaret) {
    RichDocEditorParams params;
    params.queryWikiLinks = [](const QString&) {
        return QStringList{"Plan", "Planning notes", "Plants of the balcony"};
    };
    params.paperColorHex = "#fbf8f2";
    auto timers = std::make_shared<ManualTimerSource>();
    RichDocEditorState state(params, timers, timers->clock());
    state.initEditorWithNodes({std::make_shared<ParagraphNode>("p", AttributedText(QStringLiteral("see ")))});
    state.frames().runPostFrameCallbacks();
    ListLayout layout;
    state.viewPorts().setLayoutPort(&layout);
    state.overlay().setOverlayGeometry(QRectF(0, 0, 520, 400));
    state.editor()->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("p", 4))));
    state.editor()->execute(request<InsertTextRequest>(DocumentPosition::text("p", 4), QStringLiteral("[[Pl")));
    ASSERT_TRUE(state.links().wikiCompletion().showing);
    state.typing().processKey(KeyEventInfo::down(Qt::Key_Down));

    WikiCompletionListModel model(&state);
    engine_.rootContext()->setContextProperty(QStringLiteral("listModel"), &model);
    const auto sceneFirst = sceneGoesFirst();
    QQuickWindow* w = load(R"(
        import QtQuick
        import Tessik
        Window {
            width: 520; height: 400; color: "#fbf8f2"
            Text { x: 40; y: 60; text: "see [[Pl"; font.pixelSize: 15; color: "#262320" }
            WikiCompletionList { model: listModel }
        })");
    ASSERT_TRUE(w);
    settle(200);
    auto* list = find(QStringLiteral("wikiCompletionList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->y(), 88) << "8 below the caret line";
    EXPECT_EQ(list->height(), 168) << "three rows of 56";
    EXPECT_EQ(model.selected(), 1);
    keep(grab(), "wiki_completion_" + lang());
    state.viewPorts().setLayoutPort(nullptr);
    state.dispose();
}

TEST_P(LinkOverlaysView, PreviewCardWithTagsAndWebTooltip) {
    RichDocEditorParams params;
    params.paperColorHex = "#fbf8f2";
    params.fontColorHex = "#262320";
    auto timers = std::make_shared<ManualTimerSource>();
    RichDocEditorState state(params, timers, timers->clock());
    state.initEditorWithNodes({std::make_shared<ParagraphNode>("p", AttributedText(QStringLiteral("see Plan")))});
    state.frames().runPostFrameCallbacks();
    state.overlay().setOverlayGeometry(QRectF(0, 0, 640, 420));

    EditorMenusModel model(&state);
    engine_.rootContext()->setContextProperty(QStringLiteral("menusModel"), &model);
    const auto sceneFirst = sceneGoesFirst();
    QQuickWindow* w = load(R"(
        import QtQuick
        import Tessik
        Window {
            width: 640; height: 420; color: "#fbf8f2"
            Text { x: 40; y: 40; text: "see Plan and the site"; font.pixelSize: 15; color: "#262320" }
            EditorMenusOverlay { model: menusModel }
        })");
    ASSERT_TRUE(w);
    state.links().showLinkPreviewOverlay(QStringLiteral("Plan"), QPointF(80, 60),
                                 QStringLiteral("# Plan\n\nSteps for the *quarter*, with `make` and ![chart](att://c1).\n\n"
                                                "> Keep it short.\n\n- first\n- second"),
                                 {QStringLiteral("work"), QStringLiteral("q3")});
    settle(200);
    auto* card = find(QStringLiteral("linkCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->position(), QPointF(96, 76)) << "16 right of and below the pointer";
    EXPECT_EQ(card->width(), 320);
    EXPECT_LE(card->height(), 200);
    EXPECT_TRUE(find(QStringLiteral("linkPreview"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("linkTooltip"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("linkPreviewTags"))->childItems().size(), 3) << "two chips and the repeater";
    const QString content = find(QStringLiteral("linkPreviewContent"))->property("text").toString();
    EXPECT_TRUE(content.contains(GetParam() ? QStringLiteral("[图片]") : QStringLiteral("[Image]")));
    EXPECT_FALSE(content.contains(QStringLiteral("att://")));
    keep(grab(), "link_preview_" + lang());

    // A web link's tooltip near the window's right edge stays inside it.
    state.links().showLinkTooltipOverlay(links::buildHoverLinkTooltipLabel("the site", "https://example.com/guide", "web"),
                                 QPointF(600, 60), QStringLiteral("open_in_new"));
    settle(200);
    EXPECT_TRUE(find(QStringLiteral("linkTooltip"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("linkPreview"))->isVisible());
    EXPECT_EQ(card->x(), 640 - 380 - 12);
    EXPECT_LE(card->x() + card->width(), 640 - 12);
    EXPECT_EQ(find(QStringLiteral("linkTooltipLabel"))->property("text").toString(),
              GetParam() ? QStringLiteral("链接：the site\nURL：https://example.com/guide")
                         : QStringLiteral("Link: the site\nURL: https://example.com/guide"));
    keep(grab(), "link_tooltip_" + lang());

    state.layers().dismissLinkPreview();
    settle(50);
    EXPECT_FALSE(card->isVisible());
    state.dispose();
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkOverlaysView, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Chinese") : std::string("English"); });

}  // namespace link_overlays_view_test
