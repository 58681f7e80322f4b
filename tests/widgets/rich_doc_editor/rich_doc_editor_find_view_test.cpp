// The find panel of the editor item in a window on the offscreen platform:
// real keys through the editor and the panel, the counter the panel shows,
// and the single panel across two editors.
#include "editor_state_fixture.h"

#include "widgets/blocks/qvnote_list_task_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "utils/bilingual.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_find_view_test {

using namespace editor_state_fixture;

class RichDocEditorFindViewTest : public ::testing::Test {
protected:
    RichDocEditor* makeEditor(const QString& noteId, const QString& markdown, qreal x, bool visible = true) {
        auto* item = new RichDocEditor(window.contentItem());
        item->setVisible(visible);
        item->setPosition(QPointF(x, 0));
        item->setSize(QSizeF(700, 500));
        item->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = noteId;
        p.initialMarkdown = markdown;
        item->setParams(std::move(p));
        return item;
    }
    void SetUp() override {
        window.resize(1400, 500);
        first = makeEditor(QStringLiteral("note-a"),
                           QStringLiteral("cat one\n\ncat two\n\nthe cat and a cat\n\nlast cat"), 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        first->surface()->forceActiveFocus();
        frames();
    }
    // What a test closed (the find panel) is deleted later: while the window
    // it was shown in is still there, not after the fixture has freed it.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void frames() {
        for (int round = 0; round < 3; ++round) {
            for (RichDocEditor* e : {first, second}) {
                for (int i = 0; e && i < 5 && e->state()->frames().hasPendingFrameCallbacks(); ++i) e->state()->frames().runPostFrameCallbacks();
            }
            timers->advance(0ms);
            QCoreApplication::processEvents();
        }
    }
    QString counter(RichDocEditor* e) const {
        if (!e->findPanel()) return QStringLiteral("(no panel)");
        auto* c = e->findPanel()->findChild<QQuickItem*>(QStringLiteral("findCounter"));
        return c ? c->property("text").toString() : QStringLiteral("(no counter)");
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&window, Qt::Key(k), mods);
        frames();
    }

    QQuickWindow window;
    RichDocEditor* first = nullptr;
    RichDocEditor* second = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

TEST_F(RichDocEditorFindViewTest, ControlFPresetsTheSelectionAndF3StepsWithWrapAround) {
    RichDocEditorState* s = first->state();
    // "cat" selected in the first paragraph.
    QString firstId;
    for (const auto& n : s->document()->nodes()) {
        if (const auto* t = asText(n); t && t->text().text().startsWith(QStringLiteral("cat one"))) firstId = n->id();
    }
    ASSERT_FALSE(firstId.isEmpty());
    s->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(firstId, 0), DocumentPosition::text(firstId, 3)}));

    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(first->findPanel()) << "Control+F shows the panel";
    EXPECT_TRUE(first->findPanel()->isVisible());
    auto* field = first->findPanel()->findChild<QQuickItem*>(QStringLiteral("findField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("cat"));
    EXPECT_TRUE(field->hasActiveFocus()) << "the find field takes the keyboard";
    EXPECT_EQ(counter(first), QStringLiteral("1/5"));

    key(Qt::Key_F3);
    EXPECT_EQ(counter(first), QStringLiteral("2/5"));
    EXPECT_EQ(s->composer()->selection()->base, DocumentPosition::text(s->find().matches().at(1).base.nodeId, 0));
    for (int i = 0; i < 4; ++i) key(Qt::Key_F3);
    EXPECT_EQ(counter(first), QStringLiteral("1/5")) << "F3 on the last match goes back to the first";
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(counter(first), QStringLiteral("5/5")) << "Shift+F3 on the first goes to the last";

    // The field's text is selected: typing replaces the query.
    for (const char c : std::string("zebra")) QTest::keyClick(&window, c);
    frames();
    EXPECT_EQ(s->find().findText(), QStringLiteral("zebra"));
    EXPECT_EQ(counter(first), QStringLiteral("0/0"));

    key(Qt::Key_Escape);
    EXPECT_FALSE(first->findPanel()) << "Escape in the panel closes it";
    EXPECT_EQ(s->find().findText(), QStringLiteral("zebra")) << "and keeps the fields";
    EXPECT_TRUE(first->surface()->hasActiveFocus()) << "and gives the keyboard back to the note";

    // The close button does the same.
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(first->findPanel());
    auto* close = first->findPanel()->findChild<QQuickItem*>(QStringLiteral("findCloseButton"));
    ASSERT_TRUE(close);
    // The new panel's row places its buttons at the window's next polish,
    // which the render loop's frame brings: drawn first, as a user sees it.
    (void)window.grabWindow();
    QTest::mouseClick(&window, Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    frames();
    EXPECT_FALSE(first->findPanel());
    EXPECT_TRUE(first->surface()->hasActiveFocus()) << "the close button gives the keyboard back too";
}

TEST_F(RichDocEditorFindViewTest, ControlHOpensReplaceWhileControlShiftHGoesOnToThePage) {
    // The page's command for that key is the note's version history.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(first->surface(), &shifted);
    frames();
    EXPECT_FALSE(first->findPanel());
    EXPECT_FALSE(shifted.isAccepted());

    key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(first->findPanel());
    EXPECT_TRUE(first->findPanel()->findChild<QQuickItem*>(QStringLiteral("replaceField"))->isVisible());
}

TEST_F(RichDocEditorFindViewTest, ASecondEditorClosesTheFirstEditorsPanel) {
    first->state()->find().openFindPanel(true, QStringLiteral("cat"));
    frames();
    ASSERT_TRUE(first->findPanel());
    EXPECT_TRUE(first->findPanel()->findChild<QQuickItem*>(QStringLiteral("replaceField"))->isVisible());

    // A hidden editor (another tab) rebuilding for new parameters leaves it.
    second = makeEditor(QStringLiteral("note-b"), QStringLiteral("dog"), 700, /*visible=*/false);
    frames();
    RichDocEditorParams p = second->state()->params();
    p.paperColorHex = QStringLiteral("#FFF8E1");
    second->setParams(std::move(p));
    frames();
    ASSERT_TRUE(first->findPanel()) << "a hidden editor's build does not take the panel";
    EXPECT_EQ(first->state()->find().findText(), QStringLiteral("cat"));
    delete second;
    second = nullptr;

    second = makeEditor(QStringLiteral("note-b"), QStringLiteral("dog"), 700);
    frames();
    EXPECT_FALSE(first->findPanel()) << "the second editor's first build closes it";
    EXPECT_TRUE(first->state()->find().findText().isEmpty());

    first->state()->find().openFindPanel(true, QStringLiteral("cat"));
    frames();
    ASSERT_TRUE(first->findPanel());
    second->surface()->forceActiveFocus();
    key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(second->findPanel());
    EXPECT_FALSE(first->findPanel());
    EXPECT_TRUE(first->state()->find().findText().isEmpty());
    EXPECT_EQ(EditorFind::activeFindEditor(), &second->state()->find());
    // Over the top right corner of its own editor.
    const QRectF box = second->findPanel()->mapRectToItem(second, second->findPanel()->boundingRect());
    EXPECT_NEAR(box.right(), second->width() - 24, 0.5);
    EXPECT_NEAR(box.top(), 10, 0.5);
}

TEST_F(RichDocEditorFindViewTest, TheReplacePanelShowsARegexErrorInEitherLanguage) {
    const QByteArray saveTo = qgetenv("TESSIK_SAVE_GRABS");
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        setInterfaceChinese(chinese);
        RichDocEditorState* s = first->state();
        s->find().setOption(EditorFind::FindOption::useRegex, true);
        s->find().openFindPanel(true, QStringLiteral("cat("));
        frames();
        ASSERT_TRUE(first->findPanel());
        auto* error = first->findPanel()->findChild<QQuickItem*>(QStringLiteral("findError"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(error->property("text").toString().startsWith(QStringLiteral("Regex error: ")));
        EXPECT_TRUE(first->findPanel()->findChild<QQuickItem*>(QStringLiteral("replaceField"))->isVisible());
        auto* wholeWord = first->findPanel()->findChild<QQuickItem*>(QStringLiteral("findWholeWordChip"));
        ASSERT_TRUE(wholeWord);
        EXPECT_EQ(wholeWord->property("label").toString(),
                  chinese ? QStringLiteral("全词匹配") : QStringLiteral("Whole Word"));
        EXPECT_EQ(counter(first), QStringLiteral("0/0"));
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        if (!saveTo.isEmpty()) {
            image.save(QDir(QString::fromLocal8Bit(saveTo))
                           .filePath(QStringLiteral("find-panel-regex-error-%1.png").arg(chinese ? "zh" : "en")));
        }
        s->find().dismissFindPanel(true);
        s->find().setOption(EditorFind::FindOption::useRegex, false);
        frames();
    }
    setInterfaceChinese(false);
}

TEST_F(RichDocEditorFindViewTest, TasksInTheEditorOfferTheDueDateControl) {
    second = makeEditor(QStringLiteral("note-c"), QStringLiteral("- [ ] call the bank"), 700);
    frames();
    second->surface()->updateLayout();
    QString taskId;
    for (const auto& n : second->state()->document()->nodes()) {
        if (nodeAs<TaskNode>(n)) taskId = n->id();
    }
    ASSERT_FALSE(taskId.isEmpty());
    auto* row = dynamic_cast<blocks::MarkedItemComponent*>(second->surface()->componentForNode(taskId));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->dueChipRect().isEmpty());
}

}  // namespace rich_doc_editor_find_view_test
