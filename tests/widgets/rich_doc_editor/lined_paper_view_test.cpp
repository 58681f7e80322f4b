// Lined paper in a shown editor: every line of text takes exactly one rule,
// whatever font draws its glyphs, so text after a line of Chinese still sits
// on the rules.
#include "editor_window_fixture.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include "core/doc_codec/draft_envelope.h"

#include <cmath>

namespace lined_paper_view_test {

using namespace editor_state_fixture;
using namespace editor_window_fixture;

class LinedPaperViewTest : public EditorWindowTest {};

TEST_F(LinedPaperViewTest, LinesOfAnyScriptTakeOneRuleEach) {
    const QString wrapped = QStringLiteral("中文的句子和 Latin words 在同一段里，").repeated(8);
    struct Case {
        const char* id;
        QString text;
    } cases[] = {
        {"latin", QStringLiteral("Plain Latin words")},
        {"chinese", QStringLiteral("中文的一行字")},
        {"mixed", QStringLiteral("Latin and 中文 on one line")},
        {"after", QStringLiteral("Latin again, after the Chinese")},
        {"wrapped", wrapped},
        {"last", QStringLiteral("The last line")},
    };
    for (const char* family : {"Noto Sans", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        delete editor;
        editor = nullptr;
        QList<NodePtr> nodes;
        for (const Case& c : cases) nodes << para(QString::fromLatin1(c.id), c.text);
        RichDocEditorParams p;
        p.fontFamily = QString::fromLatin1(family);
        p.lined = true;
        p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(nodes, 1));
        openEditor({700, 900}, std::move(p), false);
        const double unit = editor->state()->styles().typography().ruleUnitPx;
        ASSERT_GT(unit, 10);
        docedit::DocumentEditorItem* surface = editor->surface();
        const std::optional<QRectF> first = surface->componentRect(QStringLiteral("latin"));
        ASSERT_TRUE(first);
        for (const Case& c : cases) {
            const std::optional<QRectF> r = surface->componentRect(QString::fromLatin1(c.id));
            ASSERT_TRUE(r) << c.id;
            const double lines = r->height() / unit;
            EXPECT_NEAR(lines, std::round(lines), 1e-6) << c.id << ": " << r->height() << " for a rule of " << unit;
            const double offset = (r->top() - first->top()) / unit;
            EXPECT_NEAR(offset, std::round(offset), 1e-6) << c.id << " starts off the rules";
        }
        EXPECT_GE(surface->componentRect(QStringLiteral("wrapped"))->height(), 3 * unit) << "the long paragraph wraps";
    }
}

}  // namespace lined_paper_view_test
