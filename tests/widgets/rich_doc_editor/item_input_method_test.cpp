#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/framework/item_input_method.h"

#include <QtGui/QInputMethodEvent>
#include <gtest/gtest.h>

using namespace docedit;

namespace {

struct Fixture {
    Fixture() : doc({std::make_shared<ParagraphNode>("p", AttributedText(QStringLiteral("Hello world")))}),
                editor(&doc, &composer) {
        im.setEditor(&editor);
    }
    void select(int base, int extent) {
        editor.execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text("p", base), DocumentPosition::text("p", extent)}));
    }
    QString text() const { return asText(doc.nodeById("p"))->text().text(); }

    DocumentComposer composer;
    Document doc;
    Editor editor;
    ItemInputMethod im;
};

}  // namespace

TEST(ItemInputMethodTest, WithoutAnEditorNothingIsTakenAndTheQueriesSayNotEnabled) {
    ItemInputMethod im;
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("x"));
    EXPECT_EQ(im.inputMethodEvent(commit), ItemInputMethod::Applied::NoEditor);
    EXPECT_EQ(im.inputMethodQuery(Qt::ImEnabled, [] { return QRectF(); }), QVariant(false));
    EXPECT_EQ(im.inputMethodQuery(Qt::ImSurroundingText, [] { return QRectF(); }), QVariant(QString()));
    EXPECT_EQ(im.client(), nullptr);

    // Dropping the editor drops the client with it.
    Fixture f;
    ASSERT_NE(f.im.client(), nullptr);
    f.im.setEditor(nullptr);
    EXPECT_EQ(f.im.client(), nullptr);
    EXPECT_EQ(f.im.inputMethodEvent(commit), ItemInputMethod::Applied::NoEditor);
    EXPECT_EQ(f.text(), QStringLiteral("Hello world"));
}

TEST(ItemInputMethodTest, QueriesAnswerTheEditingValueAndAskTheCaretBoxOnlyForRectangles) {
    Fixture f;
    f.select(6, 2);  // backwards: the anchor after the cursor
    int boxAsked = 0;
    const auto box = [&] {
        ++boxAsked;
        return QRectF(10, 20, 2, 18);
    };
    const struct {
        Qt::InputMethodQuery query;
        QVariant expected;
    } rows[] = {
        {Qt::ImEnabled, true},
        {Qt::ImCursorPosition, 2},
        {Qt::ImAbsolutePosition, 2},
        {Qt::ImAnchorPosition, 6},
        {Qt::ImSurroundingText, QStringLiteral("Hello world")},
        {Qt::ImCurrentSelection, QStringLiteral("llo ")},
        {Qt::ImHints, int(Qt::ImhMultiLine)},
    };
    for (const auto& row : rows) {
        const auto answer = f.im.inputMethodQuery(row.query, box);
        ASSERT_TRUE(answer.has_value()) << int(row.query);
        EXPECT_EQ(*answer, row.expected) << int(row.query);
    }
    EXPECT_EQ(boxAsked, 0);
    EXPECT_EQ(f.im.inputMethodQuery(Qt::ImCursorRectangle, box), QVariant(QRectF(10, 20, 2, 18)));
    EXPECT_EQ(f.im.inputMethodQuery(Qt::ImAnchorRectangle, box), QVariant(QRectF(10, 20, 2, 18)));
    EXPECT_EQ(boxAsked, 2);
    // What the surface answers itself (the font) or leaves to Qt.
    EXPECT_FALSE(f.im.inputMethodQuery(Qt::ImFont, box).has_value());
    EXPECT_FALSE(f.im.inputMethodQuery(Qt::ImMaximumTextLength, box).has_value());
}

TEST(ItemInputMethodTest, PreeditReplacesTheSelectionAndAnEmptyEventEndsIt) {
    Fixture f;
    f.select(6, 11);
    QInputMethodEvent attributesOnly(QString(), {});
    EXPECT_EQ(f.im.inputMethodEvent(attributesOnly), ItemInputMethod::Applied::Nothing);
    EXPECT_EQ(f.text(), QStringLiteral("Hello world"));

    QInputMethodEvent preedit(QStringLiteral("shi"), {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
    EXPECT_EQ(f.im.inputMethodEvent(preedit), ItemInputMethod::Applied::Changed);
    EXPECT_EQ(f.text(), QStringLiteral("Hello shi"));
    ASSERT_TRUE(f.composer.composingRegion());
    EXPECT_EQ(f.composer.selection()->extent.position.offset, 8) << "the caret stands where the event put it";

    // While composing an event without text still goes through: it clears the preedit.
    QInputMethodEvent cancel(QString(), {});
    EXPECT_EQ(f.im.inputMethodEvent(cancel), ItemInputMethod::Applied::Changed);
    EXPECT_EQ(f.text(), QStringLiteral("Hello "));
    EXPECT_FALSE(f.composer.composingRegion());

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("世界"));
    EXPECT_EQ(f.im.inputMethodEvent(commit), ItemInputMethod::Applied::Changed);
    EXPECT_EQ(f.text(), QString::fromUtf8("Hello 世界"));
}
