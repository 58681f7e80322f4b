// The rich editor item in a real window on the offscreen platform: a stored
// note opens, typed keys reach the owner as drafts, Ctrl+Z undoes.
#include "editor_state_fixture.h"

#include "core/doc_codec/draft_envelope.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "support/json_text.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_item_test {

using namespace editor_state_fixture;

class RichDocEditorItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(640, 400);
        item = new RichDocEditor(window.contentItem());
        item->setSize(QSizeF(640, 400));
        item->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(
            {para(QStringLiteral("a"), QStringLiteral("Hello")), para(QStringLiteral("b"), QStringLiteral("second line"))}, 1));
        p.onDraftPayloadChanged = [this](const doc_codec::DraftPayload& d) { drafts.append(d); };
        p.controller = &controller;
        item->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        item->state()->frames().runPostFrameCallbacks();
        timers->advance(0ms);  // the tasks queued by the first frame
        item->surface()->forceActiveFocus();
        ASSERT_TRUE(item->surface()->hasActiveFocus());
    }

    void type(const QString& s) {
        for (const QChar c : s) QTest::keyClick(&window, c.toLatin1());
    }
    // The text of a block in the last draft the owner received.
    QString draftedText(const QString& id) const {
        const Json& blocks = drafts.last().map()["doc"]["blocks"];
        return QString::fromStdString(blocks[id.toStdString()]["content"]["text"].get<std::string>());
    }
    QString liveText(const QString& id) const {
        return asText(item->state()->document()->nodeById(id))->text().text();
    }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    WysController controller;
    QQuickWindow window;
    RichDocEditor* item = nullptr;
    QList<doc_codec::DraftPayload> drafts;
};

TEST_F(RichDocEditorItemTest, TypedKeysBecomeDraftsAndCtrlZUndoesThem) {
    RichDocEditorState* s = item->state();
    ASSERT_EQ(item->surface()->editor(), s->editor()) << "the surface edits the installed document";
    EXPECT_EQ(controller.attachedState(), s);
    s->editor()->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("a"), 5))));

    timers->advance(3s);  // the user reads a while before typing
    type(QStringLiteral(" world"));
    EXPECT_EQ(liveText(QStringLiteral("a")), "Hello world");
    timers->advance(1s);
    ASSERT_FALSE(drafts.isEmpty());
    EXPECT_EQ(draftedText(QStringLiteral("a")), "Hello world");
    EXPECT_EQ(draftedText(QStringLiteral("b")), "second line");
    EXPECT_EQ(drafts.last().map()["doc"]["root"], parseJson(R"(["a","b"])"));
    s->frames().runPostFrameCallbacks();  // the typing snapshot
    timers->advance(1ms);        // the controller publishes in a task of its own
    EXPECT_TRUE(controller.canUndo());

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(liveText(QStringLiteral("a")), "Hello");
    s->frames().runPostFrameCallbacks();
    timers->advance(1s);
    EXPECT_EQ(draftedText(QStringLiteral("a")), "Hello") << "the undone state is saved";
    EXPECT_TRUE(controller.canRedo());

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(liveText(QStringLiteral("a")), "Hello world");
}

}  // namespace rich_doc_editor_item_test
