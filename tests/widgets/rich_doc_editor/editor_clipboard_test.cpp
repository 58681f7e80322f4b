// Copy, cut and paste without a window: what goes to the clipboard, what a
// cut leaves behind, which handler of the paste chain takes which payload, and
// what the document looks like afterwards.
#include "core/doc_codec/codec_chars.h"
#include "editor_state_fixture.h"

#include "core/doc_codec/meta_values.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_edit_host.h"
#include "platform/clipboard.h"
#include "support/node_oracle.h"
#include "support/qt_printers.h"
#include "utils/coro.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>

namespace editor_clipboard_test {

using namespace editor_state_fixture;
using editor_state_fixture::para;

class ClipLayout : public EditorLayoutPort {
public:
    std::optional<QRectF> rectForPosition(const DocumentPosition&) override { return QRectF(0, 0, 1, 10); }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 800, 600); }
};

NodePtr styled(const QString& id, const QString& text, const QString& style, int start, int end) {
    AttributedText t(text);
    t.addAttribution(named(style), start, end);
    return std::make_shared<ParagraphNode>(id, t);
}

NodePtr codeBlock(const QString& id, const QString& text) {
    return std::make_shared<ParagraphNode>(
        id, AttributedText(text),
        Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                 {QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("code_block")))}});
}

NodePtr table2x2(const QString& id) {
    QList<table::CellRow> rows = {{AttributedText("a"), AttributedText("b")}, {AttributedText("c"), AttributedText("d")}};
    return std::make_shared<table::QVTableNode>(rows, id);
}

class ClipboardTest : public EditorStateTest {
protected:
    void SetUp() override {
        EditorStateTest::SetUp();
        InternalRichClipboard::clear();
        auto c = std::make_unique<MemoryClipboard>();
        clip = c.get();
        Clipboard::setInstance(std::move(c));
    }
    void TearDown() override {
        Clipboard::setInstance(nullptr);
        InternalRichClipboard::clear();
    }

    RichDocEditorState& open(QList<NodePtr> nodes, const QString& noteId = QStringLiteral("note-a")) {
        auto& s = make([this, noteId](RichDocEditorParams& p) {
            p.noteId = noteId;
            p.resolveResourceBytes = [this](QString url) -> QCoro::Task<std::optional<QByteArray>> {
                co_return resources.contains(url) ? std::optional(resources.value(url)) : std::nullopt;
            };
            p.saveImageFromUrl = [this](QString path) -> QCoro::Task<std::optional<QString>> {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                imported << qMakePair(path, f.readAll());
                co_return QStringLiteral("att://imported_%1").arg(imported.size());
            };
            p.savePastedImage = [this](QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
                pastedImages << bytes;
                co_return pastedImageAnswer;
            };
        });
        s.initEditorWithNodes(std::move(nodes));
        s.viewPorts().setLayoutPort(&layout);
        frame();
        return s;
    }
    void select(const QString& baseId, int base, const QString& extentId, int extent) {
        state->setSelection(DocumentSelection{DocumentPosition::text(baseId, base), DocumentPosition::text(extentId, extent)});
    }
    void selectPositions(DocumentPosition base, DocumentPosition extent) {
        state->setSelection(DocumentSelection{std::move(base), std::move(extent)});
    }
    // The body: every node but the virtual header and footer.
    QList<NodePtr> body() const {
        QList<NodePtr> out;
        for (const auto& n : state->document()->nodes())
            if (!blocks::isVirtualNodeId(n->id())) out << n;
        return out;
    }
    QStringList bodyTexts() const {
        QStringList out;
        for (const auto& n : body()) {
            // An empty block's U+200B is no text of its own.
            if (const auto* t = asText(n)) out << QString(t->text().text()).remove(QChar(0x200B));
            else if (const auto* i = nodeAs<ImageNode>(n)) out << QStringLiteral("[image %1]").arg(i->imageUrl());
            else out << QStringLiteral("[%1]").arg(n->kind());
        }
        return out;
    }
    void copy() { coro::waitFor(state->clipboard().copySelectionToClipboardFromContextMenu()); }
    void cut() { coro::waitFor(state->clipboard().cutSelectionToClipboardFromContextMenu()); }
    void paste() {
        coro::waitFor(state->clipboard().handleCtrlVPasteAsync());
        frame();
    }
    // Another editor on another note, for pastes that leave the note.
    void reopen(QList<NodePtr> nodes, const QString& noteId) { open(std::move(nodes), noteId); }

    MemoryClipboard* clip = nullptr;
    ClipLayout layout;
    QHash<QString, QByteArray> resources;
    QList<QPair<QString, QByteArray>> imported;
    QList<QByteArray> pastedImages;
    std::optional<QString> pastedImageAnswer = QStringLiteral("![image](att://pasted.png)");
};

// ---- Copy -------------------------------------------------------------------

TEST_F(ClipboardTest, CopyAcrossThreeParagraphsPastesBackWithFormattingInAnotherNote) {
    open({styled("a", "Hello world", "bold", 6, 10), para("b", ""), styled("c", "Tail end", "italics", 0, 3)});
    select("a", 6, "c", 4);
    copy();
    EXPECT_EQ(clip->text(), "world\n\nTail") << "an empty paragraph between gives an empty line";
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_EQ(state->toasts().toast()->message, "Copied to clipboard");

    reopen({para("x", "")}, QStringLiteral("note-b"));
    caret("x", 0);
    paste();
    ASSERT_EQ(bodyTexts(), (QStringList{"world", "", "Tail"}));
    const auto& first = asText(body()[0])->text();
    EXPECT_TRUE(first.hasAttributionIdAt(0, "bold") && first.hasAttributionIdAt(4, "bold"));
    EXPECT_TRUE(asText(body()[2])->text().hasAttributionIdAt(3, "italics"));
    EXPECT_NE(body()[0]->id(), "a") << "pasted blocks take fresh ids";
}

TEST_F(ClipboardTest, ClipboardTextEditedElsewhereNoLongerPastesRich) {
    open({styled("a", "Hello world", "bold", 0, 4), para("b", "second")});
    select("a", 0, "b", 6);
    copy();
    EXPECT_TRUE(InternalRichClipboard::matches("  Hello world\nsecond \n"));
    clip->setText("Hello world\nsecond, edited");
    caret("b", 6);
    paste();
    EXPECT_EQ(bodyTexts(), (QStringList{"Hello world", "secondHello world", "second, edited"}))
        << "plain text: the formatting of the copy does not come back";
}

TEST_F(ClipboardTest, ResourceLinesOfPicturesAndAttachments) {
    struct Case {
        std::optional<QString> name;
        QString reference;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("My Photo.png"), "att://photo.png", QStringLiteral("att://photo.png@@My%20Photo.png")},
        {QStringLiteral(" a/b "), "attachment://x", QStringLiteral("attachment://x@@a%2Fb")},
        {QStringLiteral("pic"), "https://example.com/p.png", QStringLiteral("https://example.com/p.png")},
        {std::nullopt, " att://r ", QStringLiteral("att://r")},
        {QStringLiteral("n"), "   ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorClipboard::encodeInternalResourceClipboardText(c.name, c.reference), c.expected) << c.reference.toStdString();

    Metadata asset{{QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                   {QStringLiteral("resource_id"), QStringLiteral("att://report.pdf")}};
    open({std::make_shared<ImageNode>("i", "att://photo.png"), std::make_shared<ImageNode>("w", "https://e.com/a/b.jpg"),
          std::make_shared<ParagraphNode>("f", AttributedText(QStringLiteral("Q3 report")), asset), para("p", "end")});
    auto whole = [](const QString& id) {
        return DocumentSelection{{id, NodePosition::upstream()}, {id, NodePosition::downstream()}};
    };
    EXPECT_EQ(state->clipboard().plainTextFromSelection(whole("i")), "att://photo.png@@photo.png") << "name from the host";
    EXPECT_EQ(state->clipboard().plainTextFromSelection(whole("w")), "https://e.com/a/b.jpg");
    EXPECT_EQ(state->clipboard().plainTextFromSelection(DocumentSelection{{"i", NodePosition::upstream()}, DocumentPosition::text("p", 2)}),
              "att://photo.png@@photo.png\nhttps://e.com/a/b.jpg\natt://report.pdf@@Q3%20report\nen");
}

TEST_F(ClipboardTest, TableOnlySelectionCopiesItsCellsAsTabSeparatedRows) {
    open({para("a", "before"), table2x2("t"), para("b", "after")});
    selectPositions({"t", NodePosition::upstream()}, {"t", NodePosition::downstream()});
    copy();
    EXPECT_EQ(clip->text(), "a\tb\nc\td");

    clip->setText("old");
    cut();
    EXPECT_EQ(clip->text(), "a\tb\nc\td");
    EXPECT_FALSE(state->document()->contains("t"));
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_EQ(state->toasts().toast()->message, "Cut to clipboard");
}

// ---- Cut ----------------------------------------------------------------------

TEST_F(ClipboardTest, CutWhoseClipboardWriteFailsRemovesNothing) {
    open({para("a", "Hello world"), para("b", "more")});
    select("a", 2, "b", 2);
    clip->setFailWrites(true);
    cut();
    EXPECT_EQ(bodyTexts(), (QStringList{"Hello world", "more"}));
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_NE(state->toasts().toast()->message, "Cut to clipboard");
}

TEST_F(ClipboardTest, CutRemovesExactlyTheSelection) {
    struct Case {
        const char* name;
        QList<NodePtr> nodes;
        DocumentSelection selection;
        QStringList expected;
        QString clipboard;
    };
    auto t = [](const char* id, int o) { return DocumentPosition::text(id, o); };
    const QList<Case> cases = {
        {"inside a code block only the selected code goes",
         {para("p", "x"), codeBlock("c", "int main() {}")},
         {t("c", 4), t("c", 10)},
         {"x", "int  {}"},
         "main()"},
        {"middle of one paragraph to the middle of the next joins the halves",
         {para("a", "Hello world"), para("b", "brave new")},
         {t("a", 5), t("b", 5)},
         {"Hello new"},
         " world\nbrave"},
        {"an end on a picture keeps the unselected text of the other end",
         {para("a", "Keep this"), std::make_shared<ImageNode>("i", "att://p.png"), para("z", "tail")},
         {t("a", 5), {"i", NodePosition::downstream()}},
         {"Keep ", "tail"},
         "this\natt://p.png@@p.png"},
    };
    for (const auto& c : cases) {
        open(c.nodes);
        state->setSelection(c.selection);
        cut();
        EXPECT_EQ(clip->text(), c.clipboard) << c.name;
        EXPECT_EQ(bodyTexts().mid(0, c.expected.size()), c.expected) << c.name;
    }
}

TEST_F(ClipboardTest, CutInsideAListItemKeepsItsSpansAndTypeAndPastesBackRich) {
    AttributedText text(QStringLiteral("one two three"));
    text.addAttribution(named("bold"), 8, 12);
    open({std::make_shared<ListItemNode>("l", ListItemType::Ordered, text), para("p", "")});
    select("l", 3, "l", 7);
    cut();
    const auto* item = nodeAs<ListItemNode>(state->document()->nodeById("l"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text().text(), "one three");
    EXPECT_EQ(item->type(), ListItemType::Ordered);
    EXPECT_TRUE(item->text().hasAttributionIdAt(4, "bold"));
    EXPECT_TRUE(InternalRichClipboard::matches(" two")) << "a cut keeps its rich copy too";
}

// ---- The paste chain ------------------------------------------------------------

TEST_F(ClipboardTest, TabSeparatedTextBecomesATableByItsShape) {
    struct Case {
        const char* text;
        int rows;  // 0: not a table
        int cols;
    };
    const QList<Case> cases = {
        {"a\tb\nc\td", 2, 2},
        {"a\tb\nc d", 0, 0},
        {"a\tb\tc", 0, 0},
        {"a\tb\nc\td\te\tf", 2, 4},
        {"a\tb\nc\td\te\tf\tg", 0, 0},
        {"a\tb\nc\td\n\n  \n", 2, 2},
        {"a\tb\nc\td\n\ne\tf\ng\th", 5, 2},
        {"a\tb\n\ne\tf", 0, 0},
    };
    for (const auto& c : cases) {
        open({para("x", "")});
        caret("x", 0);
        clip->setText(QString::fromUtf8(c.text));
        paste();
        const auto* table = nodeAs<table::QVTableNode>(body().value(0));
        if (c.rows == 0) {
            EXPECT_FALSE(table) << c.text;
            continue;
        }
        ASSERT_TRUE(table) << c.text;
        EXPECT_EQ(table->rowCount(), c.rows) << c.text;
        EXPECT_EQ(table->colCount(), c.cols) << c.text;
        EXPECT_TRUE(asText(body().last())) << "a line to type in follows the table";
    }
}

TEST_F(ClipboardTest, SpreadsheetRangeWithPictureAndHtmlSpansPastesAsATableWithMergedCells) {
    open({para("x", "")});
    caret("x", 0);
    clip->setText("Name\t\tTotal\nA\tB\t3\nC\tD\t4\n");
    clip->setData("image/png", QByteArray("\x89PNG fake", 9));
    clip->setData("text/html",
                  "<table><tr><td colspan=2>Name</td><td>Total</td></tr><tr><td>A</td><td>B</td><td rowspan=9>3</td>"
                  "</tr><tr><td>C</td><td>D</td></tr></table>");
    paste();
    EXPECT_TRUE(pastedImages.isEmpty()) << "the picture of the cells is not pasted";
    const auto* table = nodeAs<table::QVTableNode>(body().value(0));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cellAt(1, 2).text(), "3");
    EXPECT_EQ(json::dumpString(table->tableMetadata()),
              R"({"mergedCells":[{"startRow":0,"startCol":0,"endRow":0,"endCol":1},{"startRow":1,"startCol":2,"endRow":2,"endCol":2}]})")
        << "a rowspan past the last row ends at it";
}

TEST_F(ClipboardTest, MarkdownIsRecognisedByTwoSignsAtLeast) {
    struct Case {
        const char* text;
        bool markdown;
    };
    const QList<Case> cases = {
        {"# Heading\nplain line", false},
        {"# Heading\n- item", true},
        {"# H\n- a", false},
        {"**bold** and\n> quote", true},
        {"1. one\n2. two\n", false},
        {"| a | b |\n---\n", true},
        {"no marks at all\nhere", false},
        {"```\ncode\n```\n$$x$$", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorClipboard::looksLikeMarkdown(QString::fromUtf8(c.text)), c.markdown) << c.text;
}

// The ten signs are ECMAScript patterns; Node.js decides the same texts.
TEST_F(ClipboardTest, MarkdownSignsMatchAsECMAScriptMatchesThem) {
    const QStringList texts = {
        "# Heading\nplain line", "#\u00a0Heading\n-\u3000item", "**a\nb** and\n> q", "1.\u2003x\n>\ty\n",
        "| a | b\n***\n", "$$\nx$$ y\n- z", "```js\n[a](b)\n", "---\r\n* item\r\n", "plain\ntext only here",
    };
    const char* script = R"(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const res = [/^#{1,6}\s/m, /\*\*.*?\*\*/, /^\d+\.\s/m, /^[-*+]\s/m, /\[.*?\]\(.*?\)/, /^```/m, /^>\s/m,
               /^\|.*\|.*$/m, /\$\$.*?\$\$/m, /^---$|^\*\*\*$/m];
  const out = JSON.parse(input).map(t => t.length >= 10 && t.includes('\n') &&
                                         res.filter(r => r.test(t)).length >= 2);
  process.stdout.write(JSON.stringify(out));
});)";
    Json request = Json::array();
    for (const QString& t : texts) request.push_back(t.toStdString());
    const Json answers = askNode({QStringLiteral("-e"), QString::fromUtf8(script)}, request);
    ASSERT_TRUE(answers.is_array());
    ASSERT_EQ(answers.size(), size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(EditorClipboard::looksLikeMarkdown(texts[i]), answers[i].get<bool>()) << texts[i].toStdString();
}

TEST_F(ClipboardTest, MarkdownTextPastesAsBlocksAndPlainTextIntoCodeBlocks) {
    open({para("x", ""), codeBlock("c", "code")});
    caret("x", 0);
    clip->setText("# Title\n- item one");
    paste();
    ASSERT_GE(body().size(), 2);
    EXPECT_EQ(asText(body()[0])->text().text(), "Title");
    EXPECT_TRUE(nodeAs<ListItemNode>(body()[1]));

    caret("c", 4);
    paste();
    EXPECT_EQ(asText(state->document()->nodeById("c"))->text().text(), "code# Title\n- item one");
}

TEST_F(ClipboardTest, OneParsedParagraphMergesAtTheCaretWithBothSetsOfSpans) {
    open({styled("a", "Hello world", "bold", 0, 4)});
    caret("a", 2);
    AttributedText pasted(QStringLiteral("XY"));
    pasted.addAttribution(named("italics"), 0, 1);
    state->clipboard().insertParsedNodesAtCaret({std::make_shared<ParagraphNode>("n", pasted)});
    const auto& t = asText(state->document()->nodeById("a"))->text();
    EXPECT_EQ(t.text(), "HeXYllo world");
    EXPECT_TRUE(t.hasAttributionIdAt(6, "bold") && !t.hasAttributionIdAt(7, "bold"));
    EXPECT_TRUE(t.hasAttributionIdAt(2, "italics") && t.hasAttributionIdAt(3, "italics"));
    EXPECT_EQ(state->composer()->selection()->extent, DocumentPosition::text("a", 4));
}

TEST_F(ClipboardTest, PasteOverARangeInOneParagraphKeepsTheSpansAround) {
    open({styled("a", "Hello brave world", "bold", 12, 16)});
    select("a", 6, "a", 12);
    state->clipboard().insertParsedNodesAtCaret({para("n", "new ")});
    const auto& t = asText(state->document()->nodeById("a"))->text();
    EXPECT_EQ(t.text(), "Hello new world");
    EXPECT_TRUE(t.hasAttributionIdAt(10, "bold") && t.hasAttributionIdAt(14, "bold"));
}

TEST_F(ClipboardTest, StandaloneBlocksAndTablesGoAfterTheCaretParagraph) {
    open({para("a", "Hello")});
    caret("a", 2);
    state->clipboard().insertParsedNodesAtCaret({codeBlock("c", "x = 1")});
    EXPECT_EQ(bodyTexts().mid(0, 2), (QStringList{"Hello", "x = 1"})) << "never merged";

    caret("a", 2);
    state->clipboard().insertParsedNodesAtCaret({table2x2("t")});
    frame();
    ASSERT_EQ(body()[1]->id(), "t");
    const auto sel = state->composer()->selection();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->extent.nodeId, body()[2]->id()) << "the caret waits in the paragraph after the table";
    EXPECT_TRUE(asText(body()[2])->text().text().isEmpty());
}

TEST_F(ClipboardTest, PasteOverSeveralNodesInsertsWhereTheSelectionBegan) {
    open({para("a", "Hello world"), para("b", "second"), para("c", "third")});
    select("a", 6, "c", 2);
    state->clipboard().insertParsedNodesAtCaret({para("n1", "one"), para("n2", "two")});
    EXPECT_EQ(bodyTexts(), (QStringList{"Hello ird", "one", "two"}));
}

// ---- Rich copies and their resources --------------------------------------------

TEST_F(ClipboardTest, RichPasteReimportsResourcesInAnotherNoteAndKeepsThemInTheSame) {
    resources.insert("att://photo.png", "PNGBYTES");
    open({para("a", "Look"), std::make_shared<ImageNode>("i", "att://photo.png"), para("z", "")});
    selectPositions(DocumentPosition::text("a", 0), {"i", NodePosition::downstream()});
    copy();
    ASSERT_EQ(clip->text(), "Look\natt://photo.png@@photo.png");

    caret("z", 0);
    paste();
    EXPECT_TRUE(imported.isEmpty()) << "the same note keeps its references";
    EXPECT_EQ(bodyTexts().count("[image att://photo.png]"), 2);

    reopen({para("x", "")}, QStringLiteral("note-b"));
    caret("x", 0);
    paste();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported[0].second, "PNGBYTES");
    EXPECT_TRUE(QFileInfo(imported[0].first).fileName().startsWith("qv_paste_"));
    EXPECT_FALSE(QFile::exists(imported[0].first)) << "no temporary file is left";
    EXPECT_TRUE(bodyTexts().contains("[image att://imported_1]")) << bodyTexts().join(QLatin1Char(0x7c)).toStdString();
}

TEST_F(ClipboardTest, OneResourceLineReimportsOnlyWhileTheCopyIsOnTheClipboard) {
    resources.insert("att://report.pdf", "PDF");
    Metadata asset{{QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                   {QStringLiteral("resource_id"), QStringLiteral("att://report.pdf")}};
    open({std::make_shared<ParagraphNode>("f", AttributedText(QStringLiteral("report.pdf")), asset), para("z", "")});
    selectPositions({"f", NodePosition::upstream()}, {"f", NodePosition::downstream()});
    copy();
    reopen({para("x", "")}, QStringLiteral("note-b"));
    caret("x", 0);
    paste();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(imported[0].first.endsWith("_report.pdf"));

    clip->setText("att://photo.png@@My%20Photo.png");
    caret(body().last()->id(), 0);
    paste();
    EXPECT_EQ(imported.size(), 1) << "a line not copied here goes in as it is";
    EXPECT_TRUE(bodyTexts().contains("[image att://photo.png]")) << bodyTexts().join(QLatin1Char(0x7c)).toStdString();
}

TEST_F(ClipboardTest, TextMixedWithResourceLinesPastesAsParagraphsPicturesAndFiles) {
    open({para("x", "")});
    caret("x", 0);
    clip->setText("word\natt://a.png\natt://report.pdf");
    paste();
    const auto nodes = body();
    ASSERT_GE(nodes.size(), 4);
    EXPECT_EQ(asText(nodes[0])->text().text(), "word");
    EXPECT_EQ(nodeAs<ImageNode>(nodes[1])->imageUrl(), "att://a.png");
    EXPECT_EQ(nodes[2]->meta("qvBlockType").toString(), "image_caption");
    EXPECT_EQ(nodes[2]->meta("_captionFor").toString(), nodes[1]->id());
    EXPECT_EQ(nodes[3]->meta("mime").toString(), "application/pdf");
    EXPECT_EQ(asText(nodes[3])->text().text(), "report.pdf");
}

TEST_F(ClipboardTest, CanvasClipboardTextBecomesACanvasBlock) {
    struct Case {
        const char* text;
        bool taken;
    };
    const QList<Case> cases = {
        {R"({"v":1,"qv_block":"canvas","data":{"nodes":[]}})", true},
        {R"({"v":2,"qv_block":"canvas","data":{"nodes":[]}})", false},
        {R"({"qv_block":"canvas"})", false},
        {R"({"v":1,"qv_block":"canvas","data":[]})", false},
    };
    for (const auto& c : cases) {
        open({para("x", "")});
        caret("x", 0);
        clip->setText(QString::fromUtf8(c.text));
        paste();
        EXPECT_EQ(body()[0]->meta("qvBlockType").toString() == "canvas", c.taken) << c.text;
    }
}

TEST_F(ClipboardTest, PicturePasteStoresThroughTheOwnerAndSaysSoWhenThatFails) {
    open({para("x", "")});
    caret("x", 0);
    clip->setText("");
    clip->setData("image/png", "PNG1");
    paste();
    ASSERT_EQ(pastedImages, QList<QByteArray>{"PNG1"});
    EXPECT_TRUE(bodyTexts().contains("[image att://pasted.png]"));

    pastedImageAnswer.reset();
    const QStringList before = bodyTexts();
    paste();
    EXPECT_EQ(bodyTexts(), before) << "nothing inserted, no text pasted";
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_EQ(state->toasts().toast()->message, "Could not save the pasted image");
}

// With the caret on a table whose cell is active, a pasted picture goes into
// that cell; with the caret elsewhere it is a block of its own.
TEST_F(ClipboardTest, PicturePastedOnATableGoesIntoItsActiveCell) {
    open({table2x2("t"), para("x", "")});
    state->tables().tableEditHost()->activeCell = table::TableActiveCell{1, 0, QStringLiteral("t")};
    selectPositions({"t", NodePosition::upstream()}, {"t", NodePosition::upstream()});
    clip->setText("");
    clip->setData("image/png", "PNG1");
    paste();
    auto table = [this] { return nodeAs<table::QVTableNode>(state->document()->nodeById("t")); };
    ASSERT_TRUE(table());
    EXPECT_EQ(table()->cellImageAt(1, 0), std::optional(QStringLiteral("att://pasted.png")));
    EXPECT_FALSE(bodyTexts().contains("[image att://pasted.png]"));

    pastedImageAnswer = QStringLiteral("![image](att://second.png)");
    caret("x", 0);
    paste();
    EXPECT_TRUE(bodyTexts().contains("[image att://second.png]"));
    EXPECT_EQ(table()->cellImageAt(1, 0), std::optional(QStringLiteral("att://pasted.png")));
}

TEST_F(ClipboardTest, FilePathsOnTheClipboardBecomeAttachments) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("notes.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pdf");
    f.close();
    open({para("x", "")});
    caret("x", 0);
    clip->setText(QStringLiteral("\"%1\"").arg(pdf));
    paste();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported[0].first, pdf);
    const QList<NodePtr> nodes = body();
    EXPECT_TRUE(std::any_of(nodes.cbegin(), nodes.cend(), [](const NodePtr& n) {
        return n->meta("resource_id").toString() == "att://imported_1";
    }));

    clip->setText(dir.filePath("missing.pdf"));
    caret(body().last()->id(), 0);
    paste();
    EXPECT_EQ(imported.size(), 1);
    EXPECT_TRUE(bodyTexts().contains(dir.filePath("missing.pdf")))
        << "no file: pasted as text " << bodyTexts().join(QLatin1Char(0x7c)).toStdString();
}

TEST_F(ClipboardTest, PictureAddressDownloadsOrFallsBackToText) {
    open({para("x", "")});
    std::optional<QByteArray> answer = QByteArray("JPEG");
    QList<QUrl> asked;
    state->clipboard().urlDownloader = [&](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
        asked << url;
        co_return answer;
    };
    caret("x", 0);
    clip->setText("https://example.com/pics/cat.jpg?size=2");
    paste();
    ASSERT_EQ(asked.size(), 1);
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(QFileInfo(imported[0].first).fileName(), "cat.jpg");
    EXPECT_FALSE(QFile::exists(imported[0].first));
    EXPECT_TRUE(bodyTexts().contains("[image att://imported_1]"));

    answer.reset();
    caret(body().last()->id(), 0);
    paste();
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_EQ(state->toasts().toast()->message, "Image download failed");
    EXPECT_TRUE(bodyTexts().contains("https://example.com/pics/cat.jpg?size=2"))
        << bodyTexts().join(QLatin1Char(0x7c)).toStdString();

    clip->setText("https://example.com/page?x=.png");
    paste();
    EXPECT_EQ(asked.size(), 2) << "a picture ending only in the query is no picture";
}

// ---- Flows that overlap ---------------------------------------------------------

TEST_F(ClipboardTest, AnEarlierCopyStillReadingPicturesNeverReplacesALaterOne) {
    resources.insert("att://photo.png", "PNGBYTES");
    QTimer gate;  // held shut until started again with no delay
    gate.setSingleShot(true);
    gate.start(3'600'000);
    auto& s = make([this, &gate](RichDocEditorParams& p) {
        p.noteId = QStringLiteral("note-a");
        p.resolveResourceBytes = [this, &gate](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            co_await gate;  // the picture is slow to read
            co_return resources.value(url);
        };
    });
    s.initEditorWithNodes({para("a", "Look"), std::make_shared<ImageNode>("i", "att://photo.png"), para("b", "Later")});
    s.viewPorts().setLayoutPort(&layout);
    frame();

    selectPositions(DocumentPosition::text("a", 0), {"i", NodePosition::downstream()});
    auto first = state->clipboard().copySelectionToClipboardFromContextMenu();
    select("b", 0, "b", 5);
    copy();
    ASSERT_EQ(clip->text(), "Later");
    ASSERT_TRUE(InternalRichClipboard::matches("Later"));

    gate.start(0);
    coro::waitFor(std::move(first));
    EXPECT_TRUE(InternalRichClipboard::matches("Later")) << "the later copy stays the rich one";
    EXPECT_FALSE(InternalRichClipboard::matches("Look\natt://photo.png@@photo.png"));
    const auto doc = InternalRichClipboard::getDraftDoc("Later");
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ((*doc)["root"].size(), 1u);
}

TEST_F(ClipboardTest, APasteWhileAnotherRunsIsDroppedAndTheNextOneRuns) {
    open({para("x", "")});
    QTimer gate;  // held shut until started again with no delay
    gate.setSingleShot(true);
    gate.start(3'600'000);
    int asked = 0;
    state->clipboard().urlDownloader = [&](QUrl) -> QCoro::Task<std::optional<QByteArray>> {
        ++asked;
        co_await gate;  // a slow download
        co_return QByteArray("JPEG");
    };
    caret("x", 0);
    clip->setText("https://example.com/cat.jpg");
    auto first = state->clipboard().handleCtrlVPasteAsync();
    paste();  // Ctrl+V again before the download ends
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(imported.size(), 0);

    gate.start(0);
    coro::waitFor(std::move(first));
    frame();
    EXPECT_EQ(imported.size(), 1);
    EXPECT_EQ(bodyTexts().count("[image att://imported_1]"), 1) << bodyTexts().join(QLatin1Char(0x7c)).toStdString();

    paste();  // the gate is open now
    EXPECT_EQ(asked, 2) << "the flag is cleared once a paste ends";
    EXPECT_EQ(imported.size(), 2);
}

TEST_F(ClipboardTest, HtmlWithRichTagsPastesFormattedAndPlainHtmlIsLeftAlone) {
    open({para("x", "")});
    caret("x", 0);
    clip->setText("bold and plain");
    clip->setData("text/html", "<p><b>bold</b> and plain</p>");
    paste();
    // Read as a note's own Markdown is: the styled run keeps its invisible
    // marks in the editor's text, and only the word is bold.
    const auto visible = [](const QString& s) {
        QString out;
        for (const QChar c : s) {
            if (!doc_codec::isStyleSentinel(c)) out += c;
        }
        return out;
    };
    const auto& t = asText(body()[0])->text();
    EXPECT_EQ(visible(t.text()), "bold and plain");
    const int word = int(t.text().indexOf(QStringLiteral("bold")));
    const int plain = int(t.text().indexOf(QStringLiteral("and")));
    EXPECT_TRUE(t.hasAttributionIdAt(word, "bold") && !t.hasAttributionIdAt(plain, "bold"));
    // The marks never reach the draft.
    state->drafts().emitDraftNowFromDoc(QStringLiteral("test"));
    ASSERT_FALSE(drafts.isEmpty());
    const QString draft = QString::fromUtf8(drafts.last().json());
    EXPECT_TRUE(draft.contains(QStringLiteral("bold")));
    EXPECT_FALSE(draft.contains(QChar(0x2061)) || draft.contains(QStringLiteral("\\u2061"))) << draft.toStdString();

    clip->setText("just text");
    clip->setData("text/html", "<div><p>just text</p></div>");
    caret(body().last()->id(), asText(body().last())->text().length());
    paste();
    EXPECT_EQ(visible(asText(body().last())->text().text()), "bold and plainjust text");
}

}  // namespace editor_clipboard_test
