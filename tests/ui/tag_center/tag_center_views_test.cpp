// The tag center as drawn offscreen: the frame at the widths where its form
// changes, the drag strip's bounds, the keys, and the card view's rename in
// place; screenshots kept on request.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "widgets/frosted_menu.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tessik::detail_tag_center_views_test {

class TagCenterViewTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"work", "home", "ideas", "reading"}) {
            store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        }
        store.graph().addParent(QStringLiteral("reading"), QStringLiteral("ideas"));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    TagCenterPage* open(int width, int height, bool dark = false) {
        openWindow(width, height, dark);
        QList<TaggedNote> notes;
        notes << TaggedNote{QStringLiteral("a.md"), [] { return QStringList{QStringLiteral("work")}; }};
        notes << TaggedNote{QStringLiteral("b.md"), [] { return QStringList{QStringLiteral("work"), QStringLiteral("home")}; }};
        auto* page = new TagCenterPage(notes, &store);
        DialogPresentation how;
        how.barrier = QColor(0, 0, 0, 77);
        EXPECT_TRUE(presentDialog(this->page(), page, QStringLiteral("ui/tag_center/TagCenterPanel.qml"), how));
        shown();
        // The panel grows into place; on a slow run its entry outlasts the
        // settle above, so the form is measured once it has stopped moving.
        QRectF before;
        for (int i = 0; i < 60 && sceneRect("tagCenterFrame") != before; ++i) {
            before = sceneRect("tagCenterFrame");
            settle(50);
        }
        return page;
    }
    bool visible(const char* name) { return shownItem(find(QString::fromLatin1(name))); }
    QRectF sceneRect(const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name));
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    MemoryTagFiles files;
    TagServiceV2 store;
};

}  // namespace tessik::detail_tag_center_views_test

using namespace tessik::detail_tag_center_views_test;

TEST_F(TagCenterViewTest, TheFormFollowsTheWidth) {
    struct Case {
        int width;
        bool sidebar;
        double insetH;
        double insetV;
    };
    const Case cases[] = {{599, false, 16, 24}, {600, true, 16, 24}, {800, true, 16, 24}, {801, true, 0.08 * 801, 0.05 * 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TagCenterPage* page = open(c.width, 700);
        ASSERT_TRUE(page);
        EXPECT_EQ(visible("tagCenterSidebar"), c.sidebar);
        EXPECT_EQ(visible("tagCenterViewMenu"), !c.sidebar);
        const QString hint = find(QStringLiteral("tagCenterSearch"))->property("placeholderText").toString();
        EXPECT_EQ(hint.endsWith(QStringLiteral("  (Ctrl+F)")), c.sidebar) << hint.toStdString();
        const QRectF frame = sceneRect("tagCenterFrame");
        EXPECT_NEAR(frame.left(), c.insetH, 0.5);
        EXPECT_NEAR(frame.top(), c.insetV, 0.5);
        EXPECT_NEAR(frame.width(), c.width - 2 * c.insetH, 0.5);
        keep(grab(), QStringLiteral("tag_center_%1").arg(c.width));
        page->close();
        ASSERT_TRUE(goneSoon(QStringLiteral("tagCenter")));
    }
}

TEST_F(TagCenterViewTest, TheStripDragsWithinBoundsAndADoubleClickRecentres) {
    TagCenterPage* page = open(1000, 700);
    QQuickItem* strip = find(QStringLiteral("tagCenterDragStrip"));
    ASSERT_TRUE(strip);
    const QPoint start = itemPoint(strip, strip->width() / 2, 11);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(window(), start + QPoint(60 * i, -40 * i));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(600, -400));
    settle(50);
    // Each axis stops at 40 % of the window on its own.
    EXPECT_DOUBLE_EQ(page->offsetX(), 400);
    EXPECT_DOUBLE_EQ(page->offsetY(), -280);
    EXPECT_NEAR(sceneRect("tagCenterFrame").left(), 0.08 * 1000 + 400, 0.5);
    const QPoint now = itemPoint(strip, strip->width() / 2, 11);
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, now);
    settle(50);
    EXPECT_DOUBLE_EQ(page->offsetX(), 0);
    EXPECT_DOUBLE_EQ(page->offsetY(), 0);
}

TEST_F(TagCenterViewTest, KeysOfThePage) {
    TagCenterPage* page = open(1000, 700);
    page->setViewMode(QStringLiteral("list"));
    settle(250);
    click(find(QStringLiteral("tagListRow_home")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("home"));
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find(QStringLiteral("tagCenterSearch"))->hasActiveFocus());
    type(QStringLiteral("o"));
    EXPECT_EQ(page->searchQuery(), QStringLiteral("o"));
    key(Qt::Key_Escape);
    EXPECT_EQ(page->searchQuery(), QString());
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("home"));
    key(Qt::Key_Escape);
    EXPECT_EQ(page->selectedTagId(), QString());

    click(find(QStringLiteral("tagListRow_work")));
    key(Qt::Key_F2);
    ASSERT_EQ(page->prompt(), QStringLiteral("rename"));
    QQuickItem* field = find(QStringLiteral("tagCenterRenameField"));
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("work"));
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("job"));
    // The snack goes after 2.5 s, which a held-up process may have let pass
    // by the time it looks: what its text item said is read as it was shown.
    QStringList snacks;
    QQuickItem* snack = find(QStringLiteral("tagCenterSnackText"));
    ASSERT_TRUE(snack);
    QObject::connect(page, &TagCenterPage::snackChanged, snack, [&snacks, snack] {
        if (const QString text = snack->property("text").toString(); !text.isEmpty()) snacks << text;
    });
    key(Qt::Key_Return);
    settle(150);
    EXPECT_EQ(page->prompt(), QString());
    EXPECT_TRUE(store.graph().tagIds().contains(QStringLiteral("job")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("job"));
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last(), QStringLiteral("Rename: work → job"));
    // Focus is back on the page: Delete asks about the current tag.
    key(Qt::Key_Delete);
    EXPECT_EQ(page->prompt(), QStringLiteral("delete"));
    click(find(QStringLiteral("tagCenterPromptOk")));
    settle(150);
    EXPECT_FALSE(store.graph().tagIds().contains(QStringLiteral("job")));
    keep(grab(), QStringLiteral("tag_center_list_after_delete"));
}

TEST_F(TagCenterViewTest, ACardRenamesOnEnterAndOnLosingFocus) {
    TagCenterPage* page = open(1000, 700);
    click(find(QStringLiteral("tagCenterMode_card")));
    settle(250);
    EXPECT_EQ(page->viewMode(), QStringLiteral("card"));
    ASSERT_TRUE(visible("tagCardGrid"));
    // The grid builds its cards afresh on every change: look them up each time.
    const auto cardPoint = [this](const char* id) {
        QQuickItem* card = find(QStringLiteral("tagCard_") + QString::fromLatin1(id));
        EXPECT_TRUE(card);
        return card ? itemPoint(card, card->width() - 30, card->height() / 2) : QPoint();
    };
    EXPECT_EQ(find(QStringLiteral("tagCardNotes_work"))->property("text").toString(), QStringLiteral("2"));

    // Control-click marks, a second one unmarks; a plain click makes it current.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::ControlModifier, cardPoint("home"));
    settle(30);
    EXPECT_EQ(page->selectedTagIds(), QStringList{QStringLiteral("home")});
    EXPECT_TRUE(visible("tagCenterMultiBar"));
    keep(grab(), QStringLiteral("tag_center_cards_marked"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::ControlModifier, cardPoint("home"));
    settle(30);
    EXPECT_TRUE(page->selectedTagIds().isEmpty());

    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, cardPoint("home"));
    settle(50);
    QQuickItem* field = find(QStringLiteral("tagCardRename_home"));
    ASSERT_TRUE(shownItem(field));
    EXPECT_TRUE(field->hasActiveFocus());
    type(QStringLiteral("house"));
    key(Qt::Key_Return);
    settle(200);
    EXPECT_TRUE(store.graph().tagIds().contains(QStringLiteral("house")));
    EXPECT_FALSE(store.graph().tagIds().contains(QStringLiteral("home")));
    EXPECT_EQ(find(QStringLiteral("tagCenterSnackText"))->property("text").toString(), QStringLiteral("Rename: home → house"));

    // Escape keeps the name; a click elsewhere submits what was typed.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, cardPoint("ideas"));
    settle(50);
    type(QStringLiteral("x"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(shownItem(find(QStringLiteral("tagCardRename_ideas"))));
    EXPECT_TRUE(store.graph().tagIds().contains(QStringLiteral("ideas")));
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, cardPoint("ideas"));
    settle(50);
    type(QStringLiteral("thoughts"));
    click(find(QStringLiteral("tagCenterSearch")));
    settle(200);
    EXPECT_TRUE(store.graph().tagIds().contains(QStringLiteral("thoughts")));
    EXPECT_EQ(store.graph().getNode(QStringLiteral("reading"))->parents, QStringList{QStringLiteral("thoughts")});
}

TEST_F(TagCenterViewTest, CloudAndChineseTexts) {
    setInterfaceChinese(true);
    TagCenterPage* page = open(1000, 700, true);
    click(find(QStringLiteral("tagCenterMode_cloud")));
    settle(250);
    ASSERT_TRUE(visible("tagCloud"));
    // work is on two notes: the heaviest, the largest chip.
    EXPECT_GT(find(QStringLiteral("tagCloudChip_work"))->height(), find(QStringLiteral("tagCloudChip_reading"))->height());
    // The chips of a line sit in the middle of the cloud.
    QQuickItem* cloud = find(QStringLiteral("tagCloud"));
    double left = cloud->width();
    double right = 0;
    for (QQuickItem* chip : cloud->childItems()) {
        if (!chip->isVisible() || chip->width() <= 0) continue;
        left = std::min(left, chip->x());
        right = std::max(right, chip->x() + chip->width());
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR(left, cloud->width() - right, 1.0) << "chips span " << left << " to " << right << " of " << cloud->width();
    EXPECT_GT(left, 100.0) << "a few chips leave room on both sides";
    EXPECT_EQ(find(QStringLiteral("tagCenterTitle"))->property("text").toString(), QStringLiteral("标签管理中心"));
    keep(grab(), QStringLiteral("tag_center_cloud_zh_dark"));
    page->close();
}

// Enter on the selected tag, the list row's palette button and a click on a
// cloud chip each open that tag's style editor over the tag center.
TEST_F(TagCenterViewTest, TheStyleEditorOpensFromEnterTheListAndTheCloud) {
    TagCenterPage* page = open(1000, 700);
    page->setViewMode(QStringLiteral("list"));
    settle(250);
    const auto opened = [this](const char* tagId) {
        settle(300);
        auto* editor = top<TagStyleEditorState>();
        if (!editor) return QStringLiteral("none");
        const QString id = editor->tagId();
        editor->cancel();
        EXPECT_TRUE(goneSoon(QStringLiteral("tagStyleEditor")));
        EXPECT_EQ(id, QString::fromLatin1(tagId));
        return id;
    };
    click(find(QStringLiteral("tagListRow_home")));
    key(Qt::Key_Return);
    opened("home");
    EXPECT_TRUE(store.getTag(QStringLiteral("home"))->lastUsedAt) << "opening the editor marks the tag used";
    click(find(QStringLiteral("tagListStyle_work")));
    opened("work");
    page->setViewMode(QStringLiteral("cloud"));
    settle(250);
    EXPECT_TRUE(visible("tagCloudHint"));
    click(find(QStringLiteral("tagCloudChip_reading")));
    opened("reading");
    EXPECT_TRUE(page->isOpen());
    page->close();
}

// A tag's menu stays open while the view's rows are built again beneath it
// (a tag was added): its rename still asks about the tag it was opened on.
TEST_F(TagCenterViewTest, ATagsMenuStillActsAfterItsRowIsBuiltAgain) {
    TagCenterPage* page = open(1000, 700);
    struct Case {
        const char* mode;
        const char* row;
    };
    for (const Case& c : {Case{"list", "tagListRow_home"}, Case{"cloud", "tagCloudChip_home"}, Case{"card", "tagCard_home"}}) {
        SCOPED_TRACE(c.mode);
        page->setViewMode(QString::fromLatin1(c.mode));
        settle(250);
        QPointer<QQuickItem> clicked = find(QString::fromLatin1(c.row));
        ASSERT_TRUE(shownItem(clicked));
        QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier,
                          itemPoint(clicked, clicked->width() / 2, clicked->height() / 2));
        settle(100);
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_TRUE(menu);

        const QString added = QStringLiteral("new_%1").arg(QString::fromLatin1(c.mode));
        store.graph().addTag(TagNode(added, added));
        page->refreshFromView();
        settle(100);
        ASSERT_NE(find(QString::fromLatin1(c.row)), clicked.data()) << "the view kept the row the menu was opened on";
        ASSERT_EQ(FrostedMenuController::openMenu(), menu);

        menu->select(int(tag_center::TagContextAction::rename));
        ASSERT_TRUE(shownSoon(QStringLiteral("tagActionDialog"))) << "the rename asked nothing";
        EXPECT_EQ(find(QStringLiteral("tagActionField"))->property("text").toString(), "home");
        click(find(QStringLiteral("tagActionCancel")));
        ASSERT_TRUE(goneSoon(QStringLiteral("tagActionDialog")));
    }
    EXPECT_TRUE(page->isOpen());
    page->close();
}

TEST_F(TagCenterViewTest, NewTagProposesExistingTagsAndEscapeHidesThemFirst) {
    TagCenterPage* page = open(1000, 700);
    click(find(QStringLiteral("tagCenterNewTag")));
    settle(100);
    ASSERT_EQ(page->prompt(), QStringLiteral("create"));
    type(QStringLiteral("rea"));
    settle(300);
    ASSERT_TRUE(shownItem(find(QStringLiteral("smartTagMatch_reading"))));
    keep(grab(), QStringLiteral("tag_center_new_tag_matches"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(shownItem(find(QStringLiteral("smartTagMatch_reading"))));
    EXPECT_EQ(page->prompt(), QStringLiteral("create"));
    // Enter still takes the highlighted proposal: the existing tag, nothing made.
    key(Qt::Key_Return);
    settle(100);
    EXPECT_EQ(page->prompt(), QString());
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("reading"));
    EXPECT_EQ(store.graph().nodes().size(), 4);

    click(find(QStringLiteral("tagCenterNewTag")));
    settle(100);
    type(QStringLiteral(" garden "));
    settle(300);
    key(Qt::Key_Return);
    settle(150);
    EXPECT_TRUE(store.graph().tagIds().contains(QStringLiteral("garden")));
    EXPECT_EQ(page->selectedTagId(), QStringLiteral("garden"));
}
