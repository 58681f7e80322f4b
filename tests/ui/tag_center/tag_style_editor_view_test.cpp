// The tag style editor drawn offscreen: its tabs, a slider dragged to a new
// preview, the icon selector's search and the emoji field, the compact form,
// and what Save, Cancel and a tap outside answer.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_tag_style_editor_view_test {

class TagStyleEditorViewTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        store.graph().addTag(TagNode(QStringLiteral("work"), QStringLiteral("Work")));
        runSync(store.setStyle(QStringLiteral("work"), TagStyle::fromSemantic(SemanticColor::info)));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    QCoro::Task<std::optional<bool>> open(int width = 1000, int height = 800) {
        openWindow(width, height);
        auto task = TagStyleEditor::show(page(), QStringLiteral("work"));
        shown();
        return task;
    }
    TagStyleEditorState* editor() const { return top<TagStyleEditorState>(); }
    QObject* previewModel() const {
        QQuickItem* chip = find(QStringLiteral("styleEditorPreviewChip"));
        return chip ? chip->property("model").value<QObject*>() : nullptr;
    }
    // Scrolls the Style tab so the named item is in view.
    void reveal(const QString& name) {
        QQuickItem* tab = find(QStringLiteral("styleTab"));
        QQuickItem* item = find(name);
        ASSERT_TRUE(tab && item);
        auto* content = tab->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double maxY = std::max(0.0, tab->property("contentHeight").toDouble() - tab->height());
        tab->setProperty("contentY", std::clamp(y - 40, 0.0, maxY));
        settle(30);
    }
    // Presses at one end of the item, moves across it and lets go at the other.
    void drag(QQuickItem* item, double fromFraction, double toFraction) {
        const int y = int(item->height() / 2);
        const QPoint from = itemPoint(item, item->width() * fromFraction, y);
        const QPoint to = itemPoint(item, item->width() * toFraction, y);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(window(), from + (to - from) * i / 8);
            settle(10);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, to);
        settle(30);
    }

    MemoryTagFiles files;
    TagServiceV2 store;
};

}  // namespace tessik::detail_tag_style_editor_view_test

using namespace tessik::detail_tag_style_editor_view_test;

TEST_F(TagStyleEditorViewTest, TheTabsShowTheirSectionsInBothLanguages) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        auto task = open();
        ASSERT_TRUE(editor());
        const QStringList titles = zh ? QStringList{"样式", "质感", "规则与信息"} : QStringList{"Style", "Texture", "Rules & Info"};
        const char* panes[] = {"styleTab", "textureTab", "rulesTab"};
        for (int i = 0; i < 3; ++i) {
            QQuickItem* tab = find(QStringLiteral("styleEditorTab%1").arg(i));
            ASSERT_TRUE(tab);
            EXPECT_EQ(tab->property("text").toString(), titles.at(i));
            click(tab);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(shownItem(find(QString::fromLatin1(panes[j]))), i == j) << panes[j];
            }
            keep(grab(), QStringLiteral("style_editor_tab%1_%2").arg(i).arg(zh ? "zh" : "en"));
        }
        // The preview stays above whichever tab is shown.
        EXPECT_TRUE(shownItem(find(QStringLiteral("styleEditorPreviewChip"))));
        click(find(QStringLiteral("styleEditorClose")));
        EXPECT_EQ(runSync(std::move(task)), std::optional<bool>(false));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagStyleEditor")));
    }
}

TEST_F(TagStyleEditorViewTest, DraggingASliderChangesThePreview) {
    auto task = open();
    click(find(QStringLiteral("styleEditorTab1")));
    QObject* model = previewModel();
    ASSERT_TRUE(model);
    EXPECT_DOUBLE_EQ(model->property("chipOpacity").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(model->property("glowIntensity").toDouble(), 0.0);

    QQuickItem* opacity = find(QStringLiteral("slider_opacity"));
    ASSERT_TRUE(opacity);
    drag(opacity, 0.98, 0.02);
    EXPECT_NEAR(model->property("chipOpacity").toDouble(), 0.2, 1e-9);
    EXPECT_EQ(find(QStringLiteral("sliderValue_opacity"))->property("text").toString(), QStringLiteral("20%"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("sliderReset_opacity"))));

    QQuickItem* glow = find(QStringLiteral("slider_glow"));
    drag(glow, 0.02, 0.52);
    EXPECT_NEAR(model->property("glowIntensity").toDouble(), 0.5, 1e-9);
    EXPECT_NEAR(*editor()->fields().glowIntensity, 0.5, 1e-9);
    click(find(QStringLiteral("sliderReset_opacity")));
    EXPECT_DOUBLE_EQ(model->property("chipOpacity").toDouble(), 1.0);
    EXPECT_FALSE(shownItem(find(QStringLiteral("sliderReset_opacity"))));

    click(find(QStringLiteral("styleEditorSave")));
    EXPECT_EQ(runSync(std::move(task)), std::optional<bool>(true));
    EXPECT_EQ(store.getStyle(QStringLiteral("work")).glowIntensity, std::optional<double>(0.5));
    EXPECT_FALSE(store.getStyle(QStringLiteral("work")).opacity);
}

TEST_F(TagStyleEditorViewTest, TheIconSelectorSearchesAndItsTileBecomesTheIcon) {
    auto task = open();
    reveal(QStringLiteral("styleChooseIcon"));
    click(find(QStringLiteral("styleChooseIcon")));
    shown();
    ASSERT_TRUE(find(QStringLiteral("iconSelectorDialog")));
    QQuickItem* grid = find(QStringLiteral("iconGrid"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->property("count").toInt(), 153);
    type(QStringLiteral("STAR"));
    settle(50);
    EXPECT_EQ(grid->property("count").toInt(), 1);
    keep(grab(), QStringLiteral("style_editor_icon_selector"));
    click(find(QStringLiteral("iconCategory_emoji")));
    EXPECT_EQ(grid->property("count").toInt(), 0);
    EXPECT_TRUE(shownItem(find(QStringLiteral("iconGridEmpty"))));
    click(find(QStringLiteral("iconCategory_all")));
    settle(50);
    click(find(QStringLiteral("iconTile_star")));
    EXPECT_TRUE(goneSoon(QStringLiteral("iconSelectorDialog")));
    EXPECT_EQ(editor()->fields().icon, TagIcon::material(QStringLiteral("star")));
    EXPECT_FALSE(previewModel()->property("iconGlyph").toString().isEmpty());
    EXPECT_TRUE(shownItem(find(QStringLiteral("styleIconClear"))));
    click(find(QStringLiteral("styleEditorCancel")));
    EXPECT_EQ(runSync(std::move(task)), std::optional<bool>(false));
    EXPECT_EQ(store.getStyle(QStringLiteral("work")).icon, TagIcon{}) << "Cancel saves nothing";
}

TEST_F(TagStyleEditorViewTest, TheEmojiFieldSetsTheIconAsTyped) {
    auto task = open();
    reveal(QStringLiteral("styleCustomEmoji"));
    click(find(QStringLiteral("styleCustomEmoji")));
    type(QStringLiteral("ab"));
    EXPECT_EQ(editor()->fields().icon, TagIcon::emoji(QStringLiteral("ab")));
    EXPECT_EQ(previewModel()->property("emoji").toString(), QStringLiteral("ab"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor()->fields().icon, TagIcon::emoji(QStringLiteral("ab"))) << "an emptied field leaves the icon";
    reveal(QStringLiteral("styleEmoji_1"));
    click(find(QStringLiteral("styleEmoji_1")));
    EXPECT_EQ(editor()->fields().icon, TagIcon::emoji(QStringLiteral("⭐")));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(runSync(std::move(task)), std::nullopt) << "a tap outside dismisses";
    EXPECT_EQ(store.getStyle(QStringLiteral("work")).icon, TagIcon{});
}

TEST_F(TagStyleEditorViewTest, BelowSixHundredTheEditorFillsTheWindow) {
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        auto task = open(width, 760);
        QQuickItem* panel = find(QStringLiteral("tagStyleEditorPanel"));
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_DOUBLE_EQ(panel->width(), width);
            EXPECT_DOUBLE_EQ(panel->height(), 760);
        } else {
            EXPECT_DOUBLE_EQ(panel->width(), 480);
            EXPECT_DOUBLE_EQ(panel->height(), 700);
        }
        keep(grab(), QStringLiteral("style_editor_%1").arg(width));
        key(Qt::Key_Escape);
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
        EXPECT_TRUE(goneSoon(QStringLiteral("tagStyleEditor")));
    }
}

TEST_F(TagStyleEditorViewTest, TheCustomColourDialogTakesATypedText) {
    auto task = open();
    reveal(QStringLiteral("styleCustomColor"));
    click(find(QStringLiteral("styleCustomColor")));
    shown();
    ASSERT_TRUE(find(QStringLiteral("customColorDialog")));
    QQuickItem* confirm = find(QStringLiteral("customColorConfirm"));
    EXPECT_FALSE(confirm->isEnabled());
    click(find(QStringLiteral("customColorHex")));
    type(QStringLiteral("#12ab3"));
    EXPECT_FALSE(confirm->isEnabled());
    key(Qt::Key_Return);
    EXPECT_TRUE(find(QStringLiteral("customColorDialog"))) << "Enter does nothing on an invalid text";
    type(QStringLiteral("c"));
    EXPECT_TRUE(confirm->isEnabled());
    keep(grab(), QStringLiteral("style_editor_custom_color"));
    click(confirm);
    EXPECT_TRUE(goneSoon(QStringLiteral("customColorDialog")));
    EXPECT_EQ(editor()->fields().colorHex, std::optional<QString>(QStringLiteral("#12ab3c")));
    EXPECT_FALSE(editor()->fields().semanticColor);
    EXPECT_TRUE(shownItem(find(QStringLiteral("styleCurrentColor"))));
    click(find(QStringLiteral("styleEditorSave")));
    EXPECT_EQ(runSync(std::move(task)), std::optional<bool>(true));
    EXPECT_EQ(store.getStyle(QStringLiteral("work")).colorHex, std::optional<QString>(QStringLiteral("#12ab3c")));
}
