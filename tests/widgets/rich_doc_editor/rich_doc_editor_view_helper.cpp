// Shows the rich editor on a fixture note in a real window, with callbacks
// that print what the editor hands its owner. Arguments: "lined" (default),
// "plain" or "loading" (a large note held behind the loading card), and
// optionally "dark" for dark paper and "empty" for a blank note to type in.
// "blocks" shows a note with every block kind of the app instead ("zh" in
// Chinese; "dropcap" and "indent" turn on the drop cap and first-line indents).
// "find" opens the find panel in replace mode on a pattern that does not
// compile ("zh" for the Chinese interface). "due" gives the first task of
// the note a due date a day ago. "table" shows a note with a table in use:
// header row, zebra rows, a merged region, tick boxes, formulas, inline
// maths, an image cell, colours, the headers and a selection. With
// "cellmenu", "tablemenu" or "colmenu" that menu opens over the table;
// "popup" edits a formula with the function list shown. "latex" shows a
// pinned, zoomed LaTeX preview.
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/edit_requests.h"
#include "core/blocks/block_side_data.h"
#include <QtCore/QBuffer>
#include <QtGui/QPainter>
#include "core/table/qv_table_node.h"
#include "widgets/table/qv_table_grid_item.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_commands.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/embed_content.h"
#include "widgets/blocks/image_lightbox_view.h"
#include "widgets/blocks/qvnote_image_view.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDateTime>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace {

const char* kFixtureNote = R"(# Field notes

A paragraph of body text that runs long enough to wrap across the page, with **bold**, *italic* and `inline code`, and a link to [[Known note]] beside one to [[Missing note]].

## Second heading

> A quoted line that stands apart from the text around it.

```
let answer = 42;
```

- a bullet item
- another item

### Third heading

Closing text under the last heading.
)";

using docedit::AttributedText;

docedit::AttributionPtr blockType(const QString& id) { return docedit::named(id); }

std::shared_ptr<docedit::ParagraphNode> para(const QString& id, AttributedText text, docedit::Metadata meta = {}) {
    return std::make_shared<docedit::ParagraphNode>(id, std::move(text), std::move(meta));
}

// Every block kind of the app in one note, as the stored draft of a note.
Json blocksFixture(bool zh) {
    auto t = [zh](const char* en, const char* cn) { return QString::fromUtf8(zh ? cn : en); };
    QList<docedit::NodePtr> nodes;
    AttributedText opening(t("Every block kind of the editor on one page, with red and highlighted words, "
                             "x2 and H2O, and the formula @ inline.",
                             "编辑器的每一种块都在这一页上：红色和高亮的文字、x2 与 H2O，以及行内公式 @。"));
    auto mark = [&opening](const QString& word, const docedit::AttributionPtr& a, int from = 0, int len = -1) {
        const int at = int(opening.text().indexOf(word));
        if (at < 0) return;
        opening.addAttribution(a, at + from, at + from + (len < 0 ? int(word.size()) : len) - 1);
    };
    mark(t("red", "红色"), std::make_shared<docedit::QvTextColorAttribution>(QStringLiteral("F44336")));
    mark(t("highlighted", "高亮"), std::make_shared<docedit::QvHighlightAttribution>(QStringLiteral("FFEB3B")));
    mark(QStringLiteral("x2"), docedit::named(docedit::attr::kSuperscript), 1, 1);
    mark(QStringLiteral("H2O"), docedit::named(docedit::attr::kSubscript), 1, 1);
    const int formulaAt = int(opening.text().indexOf(QChar(u'@')));
    opening.remove(formulaAt, formulaAt + 1);
    opening.insertPlaceholder(formulaAt, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("e^{i\\pi}+1=0")));
    nodes << para(QStringLiteral("p-open"), opening);
    AttributedText heading(t("Lists and tasks", "列表与任务"));
    heading.addAttribution(docedit::named(QStringLiteral("h2_body")), 0, heading.length() - 1);
    nodes << para(QStringLiteral("h-lists"), heading, {{QStringLiteral("qvHeadingLevel"), 2}});
    const char* ordered[][2] = {{"First step", "第一步"}, {"Second step", "第二步"}, {"Third step", "第三步"}};
    int n = 0;
    for (const auto& o : ordered) {
        nodes << std::make_shared<docedit::ListItemNode>(QStringLiteral("ol%1").arg(n), docedit::ListItemType::Ordered,
                                                         AttributedText(t(o[0], o[1])), n == 1 ? 0 : (n == 2 ? 1 : 0));
        ++n;
    }
    for (int depth = 0; depth < 5; ++depth) {
        nodes << std::make_shared<docedit::ListItemNode>(
            QStringLiteral("ul%1").arg(depth), docedit::ListItemType::Unordered,
            AttributedText(t("Bullet at depth ", "层级 ") + QString::number(depth)), depth);
    }
    nodes << std::make_shared<docedit::TaskNode>(QStringLiteral("t0"), AttributedText(t("Write the outline", "写好提纲")), true);
    nodes << std::make_shared<docedit::TaskNode>(QStringLiteral("t1"), AttributedText(t("Check the sources", "核对来源")), false);
    nodes << para(QStringLiteral("hr0"), AttributedText(QStringLiteral("---")));
    AttributedText code(QStringLiteral("def answer():\n    return 42"));
    code.addAttribution(docedit::named(QStringLiteral("code_block")), 0, code.length() - 1);
    nodes << para(QStringLiteral("code0"), code,
                  {{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("code_block")))},
                   {QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                   {QStringLiteral("language"), QStringLiteral(" python ")}});
    nodes << para(QStringLiteral("quote0"),
                  AttributedText(t("A quoted line that stands apart from the text around it.", "一段引文，与周围的文字分开。")),
                  {{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("blockquote")))}});
    nodes << para(QStringLiteral("asset0"), AttributedText(t("Quarterly report.pdf", "季度报告.pdf")),
                  {{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("asset_block")))},
                   {QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                   {QStringLiteral("resource_id"), QStringLiteral("att://report.pdf")},
                   {QStringLiteral("mime"), QStringLiteral("application/pdf")},
                   {QStringLiteral("size_bytes"), 1572864}});
    nodes << para(QStringLiteral("asset1"), AttributedText(t("field-recording.m4a", "现场录音.m4a")),
                  {{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("asset_block")))},
                   {QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                   {QStringLiteral("resource_id"), QStringLiteral("att://field.m4a")},
                   {QStringLiteral("size_bytes"), 2048}});
    nodes << std::make_shared<docedit::ImageNode>(QStringLiteral("img0"), QStringLiteral("att://harbour.png"),
                                                  QString(), docedit::Metadata{{QStringLiteral("width"), 320.0}});
    nodes << para(QStringLiteral("cap0"), AttributedText(t("The harbour at dawn", "黎明时的港口")),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                   {QStringLiteral("_captionFor"), QStringLiteral("img0")}});
    nodes << std::make_shared<blocks::QVCollapsibleBlockNode>(
        AttributedText(t("The body folds away under its title.", "正文收在标题下面。")), QStringLiteral("fold0"), true,
        AttributedText(t("An open fold", "展开的折叠块")));
    nodes << std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(t("Hidden", "隐藏")), QStringLiteral("fold1"),
                                                              false, AttributedText(t("A closed fold", "收起的折叠块")));
    auto math = [](const QString& id, const QString& latex) {
        return para(id, AttributedText(latex),
                    {{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("math_block")))},
                     {QStringLiteral("qvBlockType"), QStringLiteral("math_block")}});
    };
    nodes << math(QStringLiteral("math0"), QStringLiteral("\\int_0^1 x^2\\,dx = \\frac{1}{3}"));
    nodes << math(QStringLiteral("math1"), QString(QChar(0x200B)));
    nodes << math(QStringLiteral("math2"), QStringLiteral("\\frac{a}{b"));
    auto embed = [](const QString& id, const QString& target) {
        return para(id, AttributedText("![[" + target + "]]"), {{QStringLiteral("embedTarget"), target}});
    };
    nodes << embed(QStringLiteral("embed0"), t("Harbour log", "港口日志"));
    nodes << embed(QStringLiteral("embed1"), t("Private diary", "私人日记"));
    nodes << embed(QStringLiteral("embed2"), t("Lost page", "丢失的页面"));
    auto ref = [](const QString& id, const QString& title, const char* mode, const char* preview, const char* block) {
        docedit::Metadata m{{QStringLiteral("blockType"), QVariant::fromValue(blockType(QStringLiteral("ref_block")))},
                            {QStringLiteral("qvBlockType"), QStringLiteral("ref_block")},
                            {QStringLiteral("ref_id"), id},
                            {QStringLiteral("ref_mode"), QString::fromLatin1(mode)},
                            {QStringLiteral("ref_preview"), QString::fromLatin1(preview)},
                            {QStringLiteral("target_note_id"), title},
                            {QStringLiteral("target_title"), title}};
        if (block) m.insert(QStringLiteral("target_block_id"), QString::fromLatin1(block));
        return para(id, AttributedText(title), m);
    };
    nodes << ref(QStringLiteral("ref0"), t("Harbour log", "港口日志"), "reference", "snippet", "b7f3");
    nodes << ref(QStringLiteral("ref1"), t("Harbour log", "港口日志"), "embed", "full", nullptr);
    nodes << para(QStringLiteral("p-close"), AttributedText(t("Closing text after the blocks, long enough to wrap across the "
                                                             "page so the first line indent shows.",
                                                             "块之后的结尾文字，足够长，可以在页面上换行，以便看到首行缩进的效果。")));
    Json root = Json::array();
    Json blocksMap = Json::object();
    for (const auto& node : nodes) {
        if (auto block = doc_codec::serializeNodeToBlock(node)) {
            root.push_back(json::toStd(node->id()));
            blocksMap[json::toStd(node->id())] = *block;
        }
    }
    Json draft = Json::object();
    draft["format"] = "qvnote.draft";
    draft["schema_version"] = 1;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["updated_at"] = 0;
    draft["doc"] = Json::object();
    draft["doc"]["root"] = root;
    draft["doc"]["blocks"] = blocksMap;
    return draft;
}

Json tableFixture() {
    using docedit::AttributedText;
    QList<docedit::NodePtr> nodes;
    nodes << std::make_shared<docedit::ParagraphNode>(QStringLiteral("p-intro"),
                                                      AttributedText(QStringLiteral("Market list for the week.")));
    auto text = [](const QString& s) { return AttributedText(s); };
    AttributedText area(QStringLiteral("Area "));
    area.insertPlaceholder(area.length(), std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("\\pi r^2")));
    QList<table::CellRow> cells{
        {text("Item"), text("Done"), text("Qty"), text("Price"), text("Total")},
        {text("Apples"), text("[x] picked"), text("3"), text("1.5"), text("=C2*D2")},
        {text("Pears `ripe`"), text("[ ] "), text("2"), text("2.25"), text("=C3*D3")},
        {area, text("**Bold** note"), text("4"), text("0.5"), text("=C4*D4")},
        {text("Harbour"), text(""), text(""), text(""), text("=SUM(E2:E4)")},
        {text("Sum"), text("see https://example.org"), text(""), text(""), text("$x^2$")},
    };
    QList<table::CellImageRow> images(cells.size(), table::CellImageRow(5));
    images[4][0] = QStringLiteral("att://harbour.png");
    Json meta = Json::object();
    meta["cellColors"] = Json::object({{"1,0", "#fde2e2"}, {"3,4", "#e3f2e1"}});
    meta["cellFontColors"] = Json::object({{"2,0", "#1565c0"}});
    meta["mergedCells"] = Json::array({Json::object({{"startRow", 4}, {"startCol", 1}, {"endRow", 4}, {"endCol", 3}})});
    meta["columnAligns"] = Json::array({"left", "left", "right", "right", "right"});
    nodes << std::make_shared<table::QVTableNode>(cells, QStringLiteral("t-market"), images, meta);
    nodes << std::make_shared<docedit::ParagraphNode>(QStringLiteral("p-after"),
                                                      AttributedText(QStringLiteral("Prices from the Saturday stall.")));
    Json root = Json::array();
    Json blocksMap = Json::object();
    for (const auto& node : nodes) {
        if (auto block = doc_codec::serializeNodeToBlock(node)) {
            root.push_back(json::toStd(node->id()));
            blocksMap[json::toStd(node->id())] = *block;
        }
    }
    Json draft = Json::object();
    draft["format"] = "qvnote.draft";
    draft["schema_version"] = 1;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["updated_at"] = 0;
    draft["doc"] = Json::object();
    draft["doc"]["root"] = root;
    draft["doc"]["blocks"] = blocksMap;
    return draft;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("zh"))) setInterfaceChinese(true);
    const bool loading = args.contains(QStringLiteral("loading"));
    const bool dark = args.contains(QStringLiteral("dark"));
    const bool empty = args.contains(QStringLiteral("empty"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    // "tall" shows the whole block fixture at once.
    window.resize(1000, args.contains(QStringLiteral("tall")) ? 2300 : 720);
    window.setColor(Qt::white);
    // Live block items (folds) are made in the engine of an item above the editor.
    QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
    WysController controller;
    auto* editor = new RichDocEditor(window.contentItem());
    editor->setSize(window.size());
    QObject::connect(&window, &QWindow::widthChanged, editor, [&] { editor->setSize(window.size()); });
    QObject::connect(&window, &QWindow::heightChanged, editor, [&] { editor->setSize(window.size()); });
    // A large note keeps its loading card: the timers that would finish the
    // load are never driven.
    std::shared_ptr<ManualTimerSource> held;
    if (loading) {
        held = std::make_shared<ManualTimerSource>();
        editor->setTimerSource(held, held->clock());
    }

    QTextStream out(stdout);
    RichDocEditorParams p;
    p.noteId = QStringLiteral("fixture");
    p.noteTitle = QStringLiteral("Field notes");
    p.initialMarkdown = empty     ? QString()
                        : loading ? QString::fromUtf8(kFixtureNote).repeated(40)
                                  : QString::fromUtf8(kFixtureNote);
    p.existingNoteTitles = {QStringLiteral("Known note")};
    p.fontSize = 17;
    p.lineHeight = 1.6;
    p.lined = !args.contains(QStringLiteral("plain"));
    p.lineColor = dark ? QStringLiteral("#3A4A5A") : QStringLiteral("#C9D6E3");
    p.paperColorHex = dark ? QStringLiteral("#1E2328") : QStringLiteral("#FBF8F1");
    p.fontColorHex = dark ? QStringLiteral("#E8E6E1") : QStringLiteral("#2B2B2B");
    p.controller = &controller;
    if (args.contains(QStringLiteral("blocks"))) {
        const bool zh = args.contains(QStringLiteral("zh"));
        p.initialDraftMap = blocksFixture(zh);
        p.noteTitle = zh ? QStringLiteral("块的样子") : QStringLiteral("Block kinds");
        p.dropCapEnabled = args.contains(QStringLiteral("dropcap"));
        p.firstLineIndent = args.contains(QStringLiteral("indent"));
        // The cards' loader: one note found, one locked, anything else missing.
        p.getEmbedContent = [zh](QString target) -> QCoro::Task<std::optional<blocks::EmbedContent>> {
            const QString found = zh ? QStringLiteral("港口日志") : QStringLiteral("Harbour log");
            const QString locked = zh ? QStringLiteral("私人日记") : QStringLiteral("Private diary");
            if (target == found) {
                co_return blocks::EmbedContent{found,
                                               zh ? QStringLiteral("清晨六点，三条渔船进港。风从东北方向吹来，海面平静。"
                                                                   "码头上的工人开始卸货，海鸥在桅杆之间盘旋。")
                                                  : QStringLiteral("Six in the morning: three fishing boats came in. The wind "
                                                                   "was from the north-east and the sea was calm. Workers on "
                                                                   "the quay began to unload while gulls circled the masts."),
                                               false};
            }
            if (target == locked) co_return blocks::EmbedContent{locked, QString(), true};
            co_return std::nullopt;
        };
        p.onLinkClick = [&out](const QString& link) {
            out << "link " << link << "\n";
            out.flush();
        };
        p.openAttachment = [&out](QString url, QString, std::optional<QString>) -> QCoro::Task<> {
            out << "open " << url << "\n";
            out.flush();
            co_return;
        };
    }
    // "images": a note with a picture, a missing one and a plain path;
    // "lightbox" then opens the picture turned and straightened, "menu" its menu.
    const bool imageNote = args.contains(QStringLiteral("images"));
    if (imageNote) {
        const bool zh = args.contains(QStringLiteral("zh"));
        p.noteTitle = zh ? QStringLiteral("图片") : QStringLiteral("Pictures");
        p.initialMarkdown = zh ? QStringLiteral("清晨的港口。\n\n![港口](att://harbour.png)\n\n![缺失](att://missing.png)\n\n"
                                                "![本地](/home/me/boat.png)\n\n结尾。\n")
                               : QStringLiteral("The harbour at dawn.\n\n![harbour](att://harbour.png)\n\n"
                                                "![missing](att://missing.png)\n\n![local](/home/me/boat.png)\n\nThe end.\n");
        p.resolveResourceBytes = [](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            if (url != QLatin1String("att://harbour.png")) co_return std::nullopt;
            QImage picture(640, 400, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 0, 400);
            sky.setColorAt(0, QColor("#F6C177"));
            sky.setColorAt(1, QColor("#3E6D9C"));
            painter.fillRect(picture.rect(), sky);
            painter.setBrush(QColor("#FFF3D6"));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(470, 150), 60, 60);
            painter.setBrush(QColor("#1D3557"));
            painter.drawRect(0, 300, 640, 100);
            painter.setBrush(QColor("#E63946"));
            painter.drawPolygon(QPolygonF({QPointF(120, 300), QPointF(260, 300), QPointF(240, 330), QPointF(140, 330)}));
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            co_return bytes;
        };
    }
    const bool tableNote = args.contains(QStringLiteral("table"));
    if (tableNote) {
        p.initialDraftMap = tableFixture();
        p.noteTitle = QStringLiteral("Market list");
    }
    p.onDraftPayloadChanged = [&out, editor](const doc_codec::DraftPayload& d) {
        out << "draft " << d.json().size() << " bytes\n";
        if (editor->state()) out << editor->state()->markdown().exportMarkdown() << "\n----\n";
        out.flush();
    };
    p.onFooterWordCountChanged = [&out](int words) {
        out << "words " << words << "\n";
        out.flush();
    };
    editor->setParams(std::move(p));
    window.show();
    if (args.contains(QStringLiteral("due"))) {
        QTimer::singleShot(600, editor, [editor] {
            RichDocEditorState* s = editor->state();
            for (const auto& n : s->document()->nodes()) {
                if (!docedit::nodeAs<docedit::TaskNode>(n)) continue;
                const qint64 due = QDateTime::currentDateTime().addDays(-1).toMSecsSinceEpoch();
                s->sideTables().setTaskReminder(n->id(), blocks::TaskReminderData{due, 30});
                break;
            }
            editor->surface()->setComponentBuilders(editor->surface()->componentBuilders());
            Q_EMIT s->rebuildRequested();
        });
    }
    if (args.contains(QStringLiteral("find"))) {
        QTimer::singleShot(800, editor, [editor] {
            RichDocEditorState* s = editor->state();
            s->find().setOption(EditorFind::FindOption::useRegex, true);
            s->find().setReplaceText(QStringLiteral("notes"));
            s->find().openFindPanel(true, QStringLiteral("field(s"));
        });
    }
    if (tableNote) {
        // In use: selected, with a rectangle over quantities and prices.
        QTimer::singleShot(1500, editor, [editor, args] {
            for (QQuickItem* child : editor->surface()->childItems()) {
                auto* grid = qobject_cast<QVTableGridItem*>(child);
                if (!grid || !grid->isVisible()) continue;
                QVTableComponentState* s = grid->state();
                s->selectThisNode();
                s->selection().rangeAnchorRow_ = 1;
                s->selection().rangeAnchorCol_ = 2;
                s->selection().activeRow_ = 2;
                s->selection().activeCol_ = 3;
                grid->rebuild();
                const QPointF at = grid->mapToGlobal(grid->cellRect(2, 3).center());
                const QPointF header = grid->mapToGlobal(grid->columnHeaderRect(1).center());
                if (args.contains(QStringLiteral("cellmenu"))) s->commands().showCellContextMenu(at);
                if (args.contains(QStringLiteral("tablemenu"))) s->commands().showTableGlobalContextMenu(at);
                if (args.contains(QStringLiteral("colmenu"))) s->selectWholeColumn(1, false, header);
                if (args.contains(QStringLiteral("popup"))) {
                    s->cellEditor().beginInlineCellEdit(5, 2, false);
                    s->cellEditor().setInlineEditText(QStringLiteral("=SUM(C2:C4)*su"));
                    s->formulas().updateAutocomplete();
                }
            }
        });
    }
    // "latex" puts the caret in a formula written as source, pins its
    // preview and zooms it in.
    if (args.contains(QStringLiteral("latex"))) {
        QTimer::singleShot(800, editor, [editor] {
            RichDocEditorState* s = editor->state();
            auto line = para(QStringLiteral("latex-line"), AttributedText(QStringLiteral("Area of a circle: $A = \\pi r^2$ on paper.")));
            s->editor()->execute(docedit::request<docedit::InsertNodeAtIndexRequest>(2, line));
            s->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(line->id(), 22)));
            s->selectionReport().computeAndReportSelectionRect();
        });
        QTimer::singleShot(1300, editor, [editor, &window] {
            RichDocEditorState* s = editor->state();
            s->latexPreview().toggleLatexPin(window.size());
            for (int i = 0; i < 5; ++i) s->latexPreview().zoomLatexByWheel(-1);
        });
    }
    if (imageNote && (args.contains(QStringLiteral("lightbox")) || args.contains(QStringLiteral("menu")))) {
        const bool box = args.contains(QStringLiteral("lightbox"));
        QTimer::singleShot(2500, editor, [editor, box] {
            for (QQuickItem* child : editor->surface()->childItems()) {
                auto* view = qobject_cast<EncryptedImageViewController*>(child->parent());
                if (!view || view->display() != QLatin1String("shown")) continue;
                if (!box) {
                    view->showContextMenu(view->item()->mapToGlobal(QPointF(120, 80)));
                    break;
                }
                view->showLightbox();
                QTimer::singleShot(600, editor, [] {
                    auto* lightbox = qobject_cast<ImageLightboxController*>(DialogController::topDialog());
                    if (!lightbox) return;
                    lightbox->rotateRight();
                    lightbox->setSliderAngle(10);
                });
                break;
            }
        });
    }
    // "bottom" shows the end of the note once it has loaded.
    if (args.contains(QStringLiteral("bottom"))) {
        // Twice: the first jump lays out the end, which replaces its estimated height.
        QTimer::singleShot(1000, editor, [editor] { editor->surface()->setContentY(1e9); });
        QTimer::singleShot(1500, editor, [editor] { editor->surface()->setContentY(1e9); });
    }
    return app.exec();
}
