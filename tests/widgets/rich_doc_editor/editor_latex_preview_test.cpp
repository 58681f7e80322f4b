// The LaTeX preview on a state without a window: which formula the caret
// stands in, one show per frame, the panel's place, pin, drag and zoom.
#include "editor_state_fixture.h"

#include "support/helpers.h"
#include "support/node_oracle.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

namespace editor_latex_preview_test {

using namespace editor_state_fixture;

class LatexTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make();
        // Typed source as it stands: no load-time turning of "$x$" into inline formulas.
        s.initEditorWithNodes(std::move(nodes), false, false, true);
        for (int i = 0; i < 10 && (advance(0ms), s.frames().hasPendingFrameCallbacks()); ++i) frame();
        QObject::connect(&s.latexPreview(), &EditorLatexPreview::latexPanelChanged, [this] { ++panelChanges; });
        return s;
    }
    void select(const QString& id, int base, int extent) {
        state->editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text(id, base), DocumentPosition::text(id, extent)}));
    }
    std::optional<QString> sourceAt(const QString& id, int base, int extent) {
        select(id, base, extent);
        const auto found = state->latexPreview().findLatexAtSelection();
        return found ? std::optional<QString>(found->source + (found->isBlock ? " [block]" : "")) : std::nullopt;
    }
    int panelChanges = 0;
};

NodePtr latexLine(const QString& id, const QString& text) {
    AttributedText t(text);
    if (!text.isEmpty()) t.addAttribution(named("latex_block"), 0, int(text.size()) - 1);
    return std::make_shared<ParagraphNode>(id, t);
}

TEST_F(LatexTest, FormulaUnderTheCaret) {
    AttributedText mathInline(QStringLiteral("x ab y"));
    mathInline.addAttribution(std::make_shared<QvMathInlineAttribution>(QStringLiteral("ab")), 2, 3);
    AttributedText placeholder(QStringLiteral("x \uFFFC y"));
    placeholder.addAttribution(std::make_shared<QvMathInlineAttribution>(QStringLiteral("q")), 2, 2);
    open({para("d", "$$E=mc^2$$"), para("i", "a $x$ and $y+1$ b"), para("blank", "a $ $ b"),
          std::make_shared<ParagraphNode>("mi", mathInline), std::make_shared<ParagraphNode>("ph", placeholder),
          para("mb", "$x$", {{"qvBlockType", "math_block"}}), latexLine("f1", "$$"), latexLine("l1", "a = b"),
          latexLine("l2", "+ c"), latexLine("f2", "$$"), para("other", "$z$")});
    struct Case {
        const char* name;
        QString id;
        int base;
        int extent;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"after the opening pair", "d", 2, 2, QString("E=mc^2 [block]")},
        {"between the opening signs", "d", 1, 1, std::nullopt},
        {"second inline, after its opening sign", "i", 11, 11, QString("y+1")},
        {"right before a closing sign", "i", 14, 14, QString("y+1")},
        {"right after a closing sign", "i", 15, 15, QString("y+1")},
        {"first inline", "i", 3, 3, QString("x")},
        {"outside every formula", "i", 7, 7, std::nullopt},
        {"range over the second", "i", 12, 13, QString("y+1")},
        {"blank formula", "blank", 3, 3, std::nullopt},
        {"inside math_inline", "mi", 3, 3, std::nullopt},
        {"before a formula placeholder", "ph", 2, 2, std::nullopt},
        {"math block", "mb", 1, 1, std::nullopt},
        {"fence line", "f1", 1, 1, std::nullopt},
        {"block line", "l1", 2, 2, QString("a = b\n+ c [block]")},
        {"other block line", "l2", 0, 0, QString("a = b\n+ c [block]")},
    };
    for (const Case& c : cases) EXPECT_EQ(sourceAt(c.id, c.base, c.extent), c.expected) << c.name;

    // Across two paragraphs: nothing.
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text("i", 3), DocumentPosition::text("other", 1)}));
    EXPECT_FALSE(state->latexPreview().findLatexAtSelection());
}

TEST_F(LatexTest, FormulaPatternsMatchEcmaScript) {
    const QStringList texts{"$$a$$ and $b$",  "$a$$b$",        "x $$ y $ z",  "$ $",          "$$a\rb$$",
                            "$$a\u2028b$$",   "$a\nb$",         "$$$x$$$",     "1$ and 2$",   "$$ $x$ $$ $y$",
                            "\\$5 and $6$",   "$x$$$y$$",       ""};
    Json request = Json::object();
    request["texts"] = Json::array();
    for (const QString& t : texts) request["texts"].push_back(t.toStdString());
    const char* script = R"(
let input = ''; process.stdin.on('data', d => input += d); process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const out = req.texts.map(t => [/\$\$(.+?)\$\$/g, /(?<!\$)\$(?!\$)([^\$]+?)\$(?!\$)/g].map(re =>
    [...t.matchAll(re)].map(m => [m.index, m.index + m[0].length, m[1]])));
  process.stdout.write(JSON.stringify(out));
});)";
    const Json answer = askNode({QStringLiteral("-e"), QString::fromUtf8(script)}, request);
    ASSERT_TRUE(answer.is_array());
    for (int i = 0; i < texts.size(); ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            const auto got = EditorLatexPreview::latexFormulaMatches(texts[i], kind == 0);
            const Json& expected = answer[i][kind];
            ASSERT_EQ(got.size(), int(expected.size())) << texts[i].toStdString() << " kind " << kind;
            for (int k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].start, expected[k][0].get<int>()) << texts[i].toStdString();
                EXPECT_EQ(got[k].end, expected[k][1].get<int>()) << texts[i].toStdString();
                EXPECT_EQ(got[k].source.toStdString(), expected[k][2].get<std::string>()) << texts[i].toStdString();
            }
        }
    }
}

TEST_F(LatexTest, ShowsOncePerFrameAndClosesUnpinnedOnly) {
    auto& s = open({para("i", "a $x$ and $y$ b"), para("p", "plain")});
    select("i", 3, 3);
    EXPECT_TRUE(s.latexPreview().maybeShowLatexPreview(QRectF(10, 10, 2, 20)));
    select("i", 11, 11);
    EXPECT_TRUE(s.latexPreview().maybeShowLatexPreview(QRectF(50, 10, 2, 20)));
    EXPECT_FALSE(s.latexPreview().latexPanel()) << "after the frame";
    frame();
    ASSERT_TRUE(s.latexPreview().latexPanel());
    EXPECT_EQ(s.latexPreview().latexPanel()->source, "y") << "the last request of the frame";
    EXPECT_EQ(s.latexPreview().latexPanel()->caretRect.left(), 50);
    EXPECT_EQ(panelChanges, 1);

    // Leaving every formula closes an unpinned panel.
    select("p", 1, 1);
    EXPECT_FALSE(s.latexPreview().maybeShowLatexPreview(QRectF(0, 0, 2, 20)));
    EXPECT_FALSE(s.latexPreview().latexPanel());

    // Pinned: it stays where it was pinned and shows the next formula.
    select("i", 3, 3);
    s.latexPreview().maybeShowLatexPreview(QRectF(10, 10, 2, 20));
    frame();
    const QSizeF window(1000, 800);
    const QPointF unpinnedAt = s.latexPreview().latexPanelBox(window).topLeft();
    s.latexPreview().toggleLatexPin(window);
    EXPECT_TRUE(s.latexPreview().latexPreviewPinned());
    EXPECT_EQ(s.latexPreview().latexPanelBox(window).topLeft(), unpinnedAt);
    select("p", 1, 1);
    EXPECT_FALSE(s.latexPreview().maybeShowLatexPreview(QRectF(0, 0, 2, 20)));
    ASSERT_TRUE(s.latexPreview().latexPanel());
    select("i", 11, 11);
    s.latexPreview().maybeShowLatexPreview(QRectF(600, 400, 2, 20));
    frame();
    EXPECT_EQ(s.latexPreview().latexPanel()->source, "y");
    EXPECT_EQ(s.latexPreview().latexPanelBox(window).topLeft(), unpinnedAt);
    // A drag moves a pinned panel; the close button unpins and forgets the place.
    s.latexPreview().dragLatexPanel(QPointF(-30, 15));
    EXPECT_EQ(s.latexPreview().latexPanelBox(window).topLeft(), unpinnedAt + QPointF(-30, 15));
    s.latexPreview().closeLatexPanel();
    EXPECT_FALSE(s.latexPreview().latexPanel());
    EXPECT_FALSE(s.latexPreview().latexPreviewPinned());
    EXPECT_EQ(s.latexPreview().latexPreviewPosition(), QPointF(-1, -1));

    // Escape closes an unpinned panel.
    select("i", 3, 3);
    s.latexPreview().maybeShowLatexPreview(QRectF(10, 10, 2, 20));
    frame();
    ASSERT_TRUE(s.latexPreview().latexPanel());
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Escape));
    EXPECT_FALSE(s.latexPreview().latexPanel());
}

TEST_F(LatexTest, ZoomStopsAtItsBoundsAndResetsOnClose) {
    auto& s = open({para("i", "a $x$ b")});
    select("i", 3, 3);
    s.latexPreview().maybeShowLatexPreview(QRectF(10, 10, 2, 20));
    frame();
    for (int i = 0; i < 40; ++i) s.latexPreview().zoomLatexByWheel(-1);
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 4.0);
    for (int i = 0; i < 40; ++i) s.latexPreview().zoomLatexByWheel(1);
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 0.6);
    s.latexPreview().zoomLatexByScale(1.004);
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 0.6) << "under the pinch threshold";
    s.latexPreview().zoomLatexByScale(2);
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 1.2);
    // A new formula keeps the zoom; closing resets it.
    s.latexPreview().showLatexOverlay(QRectF(), "z", false);
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 1.2);
    s.latexPreview().closeLatexPanel();
    EXPECT_DOUBLE_EQ(s.latexPreview().latexPreviewScale(), 1.0);
}

TEST_F(LatexTest, PanelPlacementKeepsInsideAndSurvivesTinyWindows) {
    auto& s = open({para("i", "a $x$ b")});
    s.latexPreview().showLatexOverlay(QRectF(900, 700, 2, 20), "x", false);
    struct Case {
        QSizeF window;
        QRectF expected;
    };
    const QList<Case> cases{
        // Width 0.42 W within 280..520, height 0.35 H within 120..220; kept 12 inside.
        {QSizeF(1000, 800), QRectF(1000 - 420 - 12, 800 - 220 - 12, 420, 220)},
        {QSizeF(2000, 2000), QRectF(900, 768, 520, 220)},
        // Smaller than the panel: the empty ranges keep the low end, never undefined.
        {QSizeF(200, 100), QRectF(12, 12, 280, 120)},
    };
    for (const Case& c : cases) EXPECT_EQ(s.latexPreview().latexPanelBox(c.window), c.expected) << c.window.width();
    // Pinned before being placed: near the top right.
    s.latexPreview().setLatexPreviewPinned(true);
    EXPECT_EQ(s.latexPreview().latexPanelBox(QSizeF(1000, 800)).topLeft(), QPointF(1000 - 420 - 24, 80));
}

}  // namespace editor_latex_preview_test
