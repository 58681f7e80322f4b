// The note header in a window: keys between title and body, commits, the
// date title's one-time selection, fades, the field menu, disposal and the
// builder's registration, the kind menu and the cover's two-click removal.
#include "note_header_scene.h"

#include "platform/clipboard.h"
#include "utils/coro.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"
#include "widgets/virtual_blocks/note_header_export_visual.h"

namespace note_header_view_test {

using namespace note_header_scene;
using namespace std::chrono_literals;

blocks::NoteHeaderFields fieldsOf(HeaderStyle style, const QString& title = QStringLiteral("Plan")) {
    blocks::NoteHeaderFields f;
    f.noteId = QStringLiteral("n1");
    f.title = title;
    f.headerStyle = style;
    f.tags = {QStringLiteral("work"), QStringLiteral("ideas"), QStringLiteral("home"), QStringLiteral("road"),
              QStringLiteral("misc")};
    f.createdMs = 1'709'600'000'000;
    return f;
}

class NoteHeaderViewTest : public HeaderScene {};

TEST_F(NoteHeaderViewTest, ArrowDownAndEnterLeaveTheTitleForTheBody) {
    show(fieldsOf(HeaderStyle::defaultStyle));
    QQuickItem* title = part("titleField");
    ASSERT_TRUE(title);
    click(title);
    ASSERT_TRUE(title->hasActiveFocus());
    EXPECT_GT(editingStarted, 0);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(log, QStringList{"requestEditorFocus"});

    // A line feed after the caret keeps Arrow Down inside the title.
    log.clear();
    title->setProperty("text", QStringLiteral("one\ntwo"));
    title->setProperty("cursorPosition", 1);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_TRUE(log.isEmpty());

    title->setProperty("text", QStringLiteral("  Renamed "));
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(log, (QStringList{"title:Renamed", "requestEditorFocus"}));
}

TEST_F(NoteHeaderViewTest, EnterCommitsTheSubtitleButBreaksALineInTheAbstract) {
    show(fieldsOf(HeaderStyle::academic));
    QQuickItem* subtitle = part("subtitleField");
    QQuickItem* abstract = part("abstractField");
    ASSERT_TRUE(subtitle && abstract);
    click(part("subtitleHit"));
    ASSERT_TRUE(subtitle->hasActiveFocus());
    type(" Sub ");
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(log, (QStringList{"subtitle:Sub", "requestEditorFocus"}));
    // The pane hands the committed value back, so leaving the field sends nothing more.
    NoteHeaderViewModel vm = controller->viewModel();
    vm.fields.subtitle = QStringLiteral("Sub");
    controller->update(builder.get(), vm);

    log.clear();
    click(abstract);
    ASSERT_TRUE(abstract->hasActiveFocus());
    type("a");
    QTest::keyClick(window(), Qt::Key_Return);
    type("b");
    settle();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(abstract->property("text").toString(), QStringLiteral("a\nb"));
    // Leaving the field commits it.
    click(part("titleField"));
    EXPECT_EQ(log, QStringList{"abstract:a\nb"});
}

TEST_F(NoteHeaderViewTest, FirstTapSelectsADateTitleOnce) {
    show(fieldsOf(HeaderStyle::defaultStyle, QStringLiteral("March 5, 2024 2:30 PM")));
    QQuickItem* title = part("titleField");
    EXPECT_TRUE(controller->titleDimmed());
    click(title);
    EXPECT_FALSE(controller->titleDimmed());  // drawn at full strength while edited
    EXPECT_EQ(title->property("selectedText").toString(), QStringLiteral("March 5, 2024 2:30 PM"));
    click(title);
    EXPECT_TRUE(title->property("selectedText").toString().isEmpty());

    // Keys handled before the selection's turn stay the title.
    show(fieldsOf(HeaderStyle::defaultStyle, QStringLiteral("March 5, 2024 2:30 PM")));
    title = part("titleField");
    title->forceActiveFocus();
    controller->fieldTapped(0);
    title->setProperty("text", QStringLiteral("D"));
    settle();
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("D"));
    EXPECT_TRUE(title->property("selectedText").toString().isEmpty());
}

TEST_F(NoteHeaderViewTest, EmptyAuthorFadesInWithThePointer) {
    show(fieldsOf(HeaderStyle::academic));
    QQuickItem* author = part("authorField");
    ASSERT_TRUE(author);
    hover(QPoint(790, 690));
    settle(300);
    EXPECT_DOUBLE_EQ(author->opacity(), 0.0);
    hover(centre(part("titleField")));
    EXPECT_TRUE(controller->hovering());
    settle(300);
    EXPECT_DOUBLE_EQ(author->opacity(), 1.0);
    // Still tappable while faded out: a press in its row focuses it.
    hover(QPoint(790, 690));
    settle(300);
    click(part("authorHit"));
    EXPECT_TRUE(author->hasActiveFocus());
}

TEST_F(NoteHeaderViewTest, SecondaryPressFindsOnlyTheFourFields) {
    show(fieldsOf(HeaderStyle::magazine), [](auto& b) { b.headerMetaPinned = true; });
    QQuickItem* chip = part("tagChip_0");
    ASSERT_TRUE(chip);
    EXPECT_FALSE(builder->focusHeaderFieldAt(global(chip)));
    EXPECT_FALSE(controller->activeField());
    EXPECT_TRUE(builder->focusHeaderFieldAt(global(part("subtitleHit"))));
    EXPECT_EQ(controller->activeField(), NoteHeaderField::subtitle);
    EXPECT_TRUE(builder->focusHeaderFieldAt(global(part("titleField"))));
    EXPECT_EQ(controller->activeField(), NoteHeaderField::title);
}

TEST_F(NoteHeaderViewTest, FieldMenuOperations) {
    auto clip = std::make_unique<MemoryClipboard>();
    MemoryClipboard* clipboard = clip.get();
    Clipboard::setInstance(std::move(clip));
    show(fieldsOf(HeaderStyle::academic, QStringLiteral("Hello world")));
    EXPECT_FALSE(builder->headerFieldHasSelection());  // no active field yet

    ASSERT_TRUE(builder->focusHeaderFieldAt(global(part("titleField"))));
    settle();
    builder->headerFieldSelectAll();
    EXPECT_TRUE(builder->headerFieldHasSelection());
    waitFor(builder->headerFieldCopy());
    EXPECT_EQ(clipboard->text(), QStringLiteral("Hello world"));

    QQuickItem* title = part("titleField");
    QMetaObject::invokeMethod(title, "select", Q_ARG(int, 5), Q_ARG(int, 11));
    waitFor(builder->headerFieldCut());
    EXPECT_EQ(clipboard->text(), QStringLiteral(" world"));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Hello"));
    EXPECT_EQ(log, QStringList{"title:Hello"});

    // Line breaks become one space in the title, stay in the abstract.
    clipboard->setText(QStringLiteral("a\n\nb"));
    waitFor(builder->headerFieldPaste());
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Helloa b"));
    ASSERT_TRUE(builder->focusHeaderFieldAt(global(part("abstractField"))));
    waitFor(builder->headerFieldPaste());
    EXPECT_EQ(part("abstractField")->property("text").toString(), QStringLiteral("a\n\nb"));
    EXPECT_EQ(log.last(), QStringLiteral("abstract:a\n\nb"));
    Clipboard::setInstance(nullptr);
}

TEST_F(NoteHeaderViewTest, DisposeCommitsTheFocusedFieldAndKeepsANewerRegistration) {
    show(fieldsOf(HeaderStyle::academic));
    click(part("authorHit"));
    settle();
    type("Ada");
    EXPECT_EQ(builder->state(), controller.data());

    // A newer header registers with the same builder before the old one goes.
    blocks::NoteHeaderFields f = fieldsOf(HeaderStyle::academic);
    NoteHeaderViewModel vm;
    vm.fields = f;
    auto* newer = new NoteHeaderController(builder.get(), vm);
    EXPECT_EQ(builder->state(), newer);
    controller->dispose();
    EXPECT_EQ(log, QStringList{"author:Ada"});
    EXPECT_EQ(builder->state(), newer);
    delete newer;
    EXPECT_EQ(builder->state(), nullptr);
    // With no live header every operation answers false or none.
    EXPECT_FALSE(builder->focusHeaderFieldAt(QPointF(10, 10)));
    EXPECT_EQ(builder->getActiveFieldController(), nullptr);
    EXPECT_EQ(builder->getTitleRenderBox(), nullptr);
}

TEST_F(NoteHeaderViewTest, UnfocusedFieldsFollowTheNoteFocusedOnesKeepTyping) {
    show(fieldsOf(HeaderStyle::academic));
    click(part("titleField"));
    part("titleField")->setProperty("text", QStringLiteral("Typing"));
    NoteHeaderViewModel vm = controller->viewModel();
    vm.fields.title = QStringLiteral("From elsewhere");
    vm.fields.subtitle = QStringLiteral("New subtitle");
    controller->update(builder.get(), vm);
    EXPECT_EQ(part("titleField")->property("text").toString(), QStringLiteral("Typing"));
    EXPECT_EQ(part("subtitleField")->property("text").toString(), QStringLiteral("New subtitle"));
}

TEST_F(NoteHeaderViewTest, KindMenuCallsOnlyForAnotherKind) {
    show(fieldsOf(HeaderStyle::defaultStyle), [](auto& b) { b.headerMetaPinned = true; });
    QQuickItem* kind = part("kindIcon");
    ASSERT_TRUE(kind);
    click(kind);
    ASSERT_TRUE(FrostedMenuController::openMenu());
    EXPECT_EQ(FrostedMenuController::openMenu()->entries().size(), 6);
    FrostedMenuController::openMenu()->select(QStringLiteral("note"));  // the current kind
    settle();
    click(kind);
    ASSERT_TRUE(FrostedMenuController::openMenu());
    FrostedMenuController::openMenu()->dismiss();
    settle();
    EXPECT_TRUE(log.isEmpty());
    click(kind);
    FrostedMenuController::openMenu()->select(QStringLiteral("journal"));
    settle();
    EXPECT_EQ(log, QStringList{"kind:journal"});
}

TEST_F(NoteHeaderViewTest, MetadataLineShowsWithThePointerAndTagsOverflow) {
    show(fieldsOf(HeaderStyle::defaultStyle));
    QQuickItem* row = part("metadataRow");
    ASSERT_TRUE(row);
    hover(QPoint(790, 690));
    settle(300);
    EXPECT_DOUBLE_EQ(row->opacity(), 0.0);
    EXPECT_FALSE(row->isEnabled());
    hover(centre(part("titleField")));
    settle(300);
    EXPECT_DOUBLE_EQ(row->opacity(), 1.0);
    QQuickItem* overflow = part("overflowChip");
    ASSERT_TRUE(overflow);
    EXPECT_EQ(controller->overflowTooltip(), QStringLiteral("road, misc"));
    click(overflow);
    EXPECT_EQ(controller->shownTags().size(), 5);
    EXPECT_FALSE(overflow->isVisible());
    click(part("tagChip_4"));
    EXPECT_EQ(log, QStringList{"tags"});
}

TEST_F(NoteHeaderViewTest, CoverIsRemovedByTwoClicksWithinTwoSeconds) {
    coverBytes = QByteArray();  // the picture never loads; the buttons still show over the placeholder
    blocks::NoteHeaderFields f = fieldsOf(HeaderStyle::magazine);
    f.coverImageId = QStringLiteral("att_1");
    show(f);
    QQuickItem* cover = part("coverArea");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->height(), 200);
    hover(centre(cover));
    QQuickItem* remove = part("coverRemove");
    ASSERT_TRUE(remove && remove->isVisible());
    click(remove);
    EXPECT_TRUE(controller->confirmRemoveCover());
    timers->advance(2001ms);
    EXPECT_FALSE(controller->confirmRemoveCover());
    EXPECT_TRUE(log.filter("coverRemove").isEmpty());
    click(remove);
    timers->advance(1500ms);
    click(remove);
    EXPECT_EQ(log.filter("coverRemove").size(), 1);
    // Leaving the cover forgets a first click.
    click(remove);
    hover(QPoint(790, 690));
    EXPECT_FALSE(controller->confirmRemoveCover());
}

TEST_F(NoteHeaderViewTest, ExportHeaderIsReadOnlyAndShowsNoStates) {
    show(fieldsOf(HeaderStyle::defaultStyle));  // a window and engine to draw in
    NoteHeaderExportVisual visual(find(QStringLiteral("host")));
    visual.setWidth(600);
    NoteHeaderExportVisual::Fields f;
    f.title = QStringLiteral("Printed");
    f.tags = {QStringLiteral("work")};
    f.paperColorHex = QStringLiteral("#FFFFFF");
    f.createdMs = 1'709'600'000'000;
    f.headerStyle = HeaderStyle::academic;
    f.abstractText = QStringLiteral("Summary");
    visual.setFields(f, &engine_);
    settle();
    NoteHeaderController* c = visual.controller();
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->interactive());
    EXPECT_TRUE(c->showMetadata());
    EXPECT_EQ(c->kindIcon(), QStringLiteral("article"));
    EXPECT_TRUE(c->actions().isEmpty());  // no badge, no markers, no date
    EXPECT_GT(visual.implicitHeight(), 100);
    QQuickItem* kind = findItem(&visual, QStringLiteral("kindIcon"));
    ASSERT_TRUE(kind);
    click(kind);
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_EQ(findItem(&visual, QStringLiteral("abstractField"))->property("text").toString(), QStringLiteral("Summary"));
}

TEST_F(NoteHeaderViewTest, TagChipsWrapWithinTheHeaderOnceAllAreShown) {
    blocks::NoteHeaderFields f = fieldsOf(HeaderStyle::defaultStyle);
    for (QString& tag : f.tags) tag = tag.repeated(12);
    show(f, [](auto& b) { b.headerMetaPinned = true; });
    click(part("overflowChip"));
    ASSERT_EQ(controller->shownTags().size(), 5);
    settle();
    QQuickItem* first = part("tagChip_0");
    QQuickItem* last = part("tagChip_4");
    ASSERT_TRUE(first && last);
    const double headerRight = header->mapToScene(QPointF(header->width(), 0)).x();
    for (int i = 0; i < 5; ++i) {
        QQuickItem* chip = part(QStringLiteral("tagChip_%1").arg(i));
        ASSERT_TRUE(chip);
        EXPECT_LE(chip->mapToScene(QPointF(chip->width(), 0)).x(), headerRight) << i;
    }
    EXPECT_GT(last->mapToScene(QPointF()).y(), first->mapToScene(QPointF()).y()) << "the chips take a second line";
}

TEST_F(NoteHeaderViewTest, TheAddTagButtonShowsOnlyWhereTheHostEditsTags) {
    blocks::NoteHeaderFields untagged = fieldsOf(HeaderStyle::defaultStyle);
    untagged.tags.clear();
    show(untagged);
    hover(centre(part("titleField")));
    ASSERT_TRUE(part("emptyTags"));
    EXPECT_TRUE(part("emptyTags")->isVisible());
    click(part("emptyTags"));
    EXPECT_EQ(log, QStringList{"tags"});
    log.clear();
    // A host without a tag editor offers no button that does nothing.
    show(untagged, [](NoteHeaderComponentBuilder& b) { b.callbacks.onTagsClicked = nullptr; });
    hover(centre(part("titleField")));
    EXPECT_FALSE(controller->tagsEditable());
    EXPECT_FALSE(part("emptyTags")->isVisible());
}

}  // namespace note_header_view_test
