// The quick tag palette: its entries and their order, substring filtering,
// the wrapping arrows and Enter, and, drawn offscreen, its keys from the
// search field through to a new tag.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "ui/tag_center/widgets/tag_action_dialog.h"
#include "ui/tag_center/widgets/tag_palette.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace tessik::detail_tag_palette_test {

class TagPaletteTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        for (const char* id : {"Beta", "alpha", "Gamma"}) store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        store.graph().addParent(QStringLiteral("alpha"), QStringLiteral("Beta"));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    static QStringList ids(const QList<TagPaletteItem>& items) {
        QStringList out;
        for (const TagPaletteItem& i : items) out << i.id;
        return out;
    }
    MemoryTagFiles files;
    TagServiceV2 store;
};

}  // namespace tessik::detail_tag_palette_test

using namespace tessik::detail_tag_palette_test;

TEST_F(TagPaletteTest, EntriesFilteringAndTheArrows) {
    const QList<TagPaletteItem> all = TagPaletteState::buildItems(store, true);
    EXPECT_EQ(ids(all), (QStringList{"action:open_center", "action:create_tag", "tag:Beta", "tag:Gamma", "tag:alpha"}));
    EXPECT_EQ(all.at(4).subtitle, QStringLiteral("→ Beta"));
    EXPECT_EQ(ids(TagPaletteState::buildItems(store, false)), (QStringList{"action:open_center", "action:create_tag"}));
    const struct {
        const char* query;
        QStringList kept;
    } filters[] = {
        {"tree", {"action:open_center"}},
        {"BET", {"tag:Beta", "tag:alpha"}},  // alpha by its parent's id
        {"a", {"action:open_center", "action:create_tag", "tag:Beta", "tag:Gamma", "tag:alpha"}},
        {"x", {}},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.query);
        EXPECT_EQ(ids(TagPaletteState::filterItems(all, QString::fromLatin1(f.query))), f.kept);
    }

    TagPaletteState palette(all);
    EXPECT_EQ(palette.selectedIndex(), 0);
    EXPECT_TRUE(palette.handleKey(Qt::Key_Up));
    EXPECT_EQ(palette.selectedIndex(), 4) << "up on the first wraps to the last";
    EXPECT_TRUE(palette.handleKey(Qt::Key_Down));
    EXPECT_EQ(palette.selectedIndex(), 0) << "down on the last wraps to the first";
    palette.handleKey(Qt::Key_Down);
    palette.setQuery(QStringLiteral("x"));
    EXPECT_TRUE(palette.filtered().isEmpty());
    palette.handleKey(Qt::Key_Down);
    palette.handleKey(Qt::Key_Return);
    EXPECT_TRUE(palette.isOpen()) << "nothing to choose";
    EXPECT_EQ(palette.selectedIndex(), 0);
    palette.setQuery(QString());
    EXPECT_EQ(palette.filtered().size(), 5);
    EXPECT_EQ(palette.selectedIndex(), 0);
    EXPECT_FALSE(palette.handleKey(Qt::Key_A)) << "left to the field";
    palette.handleKey(Qt::Key_Return);
    EXPECT_FALSE(palette.isOpen());
    ASSERT_TRUE(palette.result());
    EXPECT_EQ(palette.result()->action, TagPaletteAction::openTagCenter);
}

TEST_F(TagPaletteTest, KeysOpenTheCenterOrCreateATagAndABinnedIdIsReplaced) {
    openWindow(900, 650);
    int centers = 0;
    std::function<QCoro::Task<void>()> openCenter = [&centers]() -> QCoro::Task<void> {
        ++centers;
        co_return;
    };
    auto first = TagPalette::show(page(), openCenter);
    shown();
    QQuickItem* field = find(QStringLiteral("tagPaletteSearch"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(find(QStringLiteral("tagPaletteItem_action:open_center"))->property("color") !=
                find(QStringLiteral("tagPaletteItem_action:create_tag"))->property("color"))
        << "the first entry is highlighted";
    key(Qt::Key_Return);
    runSync(std::move(first));
    EXPECT_EQ(centers, 1);
    EXPECT_TRUE(goneSoon(QStringLiteral("tagPalette")));

    ASSERT_TRUE(runSync(store.deleteTag(QStringLiteral("Gamma"))));
    for (const char* name : {"Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        auto showing = TagPalette::show(page(), openCenter);
        shown();
        type(QStringLiteral("new"));
        key(Qt::Key_Down);  // wraps past the only match... and back
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        settle(300);
        auto* dialog = top<TagActionDialogState>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), QStringLiteral("New Tag"));
        type(QString::fromLatin1(name));
        key(Qt::Key_Return);
        shown();
        // The created (or existing) tag's style editor follows.
        auto* editor = top<TagStyleEditorState>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->tagId(), QString::fromLatin1(name));
        editor->cancel();
        runSync(std::move(showing));
        settle(300);
    }
    EXPECT_EQ(centers, 1);
    EXPECT_FALSE(store.graph().getNode(QStringLiteral("Beta"))->createdAt) << "a live id: nothing created";
    const TagNodePtr gamma = store.graph().getNode(QStringLiteral("Gamma"));
    EXPECT_FALSE(gamma->isDeleted()) << "the binned tag is replaced";
    EXPECT_TRUE(gamma->createdAt);
}
