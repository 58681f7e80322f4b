#pragma once
// Node builders and the documents the codec tests write and read.
#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "core/links/link_syntax.h"
#include "core/table/qv_table_node.h"
#include "models/ink/ink_canvas_attrs.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <QtCore/QFile>

namespace codec_fixtures {

using namespace docedit;

inline AttributionPtr nm(const QString& id) { return named(id); }

struct Mark {
    AttributionPtr a;
    int start;
    int end;
};

inline AttributedText at(const QString& text, const QList<Mark>& marks = {}) {
    AttributedText t(text);
    for (const Mark& m : marks) t.addAttribution(m.a, m.start, m.end);
    return t;
}

inline NodePtr para(const QString& id, const AttributedText& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, text, std::move(meta));
}
inline NodePtr para(const QString& id, const QString& text, Metadata meta = {}) {
    return para(id, AttributedText(text), std::move(meta));
}

inline QVariant attrVar(const QString& id) { return QVariant::fromValue(named(id)); }

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QString sourcePath(const QString& rel) { return testSourcePath(QStringLiteral("core/doc_codec/") + rel); }

// Ids like the editor's, from a counter, so reads are repeatable.
inline doc_codec::BlockReadContext readContext(int* counter, std::function<QList<NodePtr>(const QString&)> md = {}) {
    doc_codec::BlockReadContext ctx;
    ctx.nid = [counter]() { return QStringLiteral("n_1_%1").arg((*counter)++); };
    ctx.markdownToNodes = std::move(md);
    return ctx;
}

// A draft around block records given as a JSON object text {id: record}.
inline Json draftOf(const Json& root, const Json& blocks) {
    Json d = Json::object();
    d["format"] = "qvnote.draft";
    d["schema_version"] = 1;
    d["payload_kind"] = "blocks_v1_sub";
    d["updated_at"] = 0;
    Json doc = Json::object();
    doc["root"] = root;
    doc["blocks"] = blocks;
    d["doc"] = doc;
    return d;
}

// One node of every kind the writer knows, and every span kind.
inline QList<NodePtr> everyBlockDocument() {
    blocks::qvClearAllTaskReminders();
    QList<NodePtr> nodes;
    nodes << para(blocks::kVirtualHeaderId, QStringLiteral("Header"));

    nodes << para(QStringLiteral("h1"), at(QStringLiteral("Title"), {{nm("h2_body"), 0, 4}}),
                  {{QStringLiteral("qvHeadingLevel"), 2}, {QStringLiteral("textAlign"), QStringLiteral("center")}});

    // Every inline mark; the wiki link keeps its hidden brackets, the formula
    // placeholder sits at offset 2 and a surrogate pair shifts nothing.
    AttributedText rich(QStringLiteral("ab cd ef gh ij kl mn op [[Note|qr]] st uv wx yz 😀!"));
    rich.addAttribution(nm(attr::kBold), 0, 1);
    rich.addAttribution(nm(attr::kItalics), 0, 4);
    rich.addAttribution(nm(attr::kUnderline), 3, 4);
    rich.addAttribution(nm(attr::kStrikethrough), 6, 7);
    rich.addAttribution(nm(attr::kSuperscript), 9, 10);
    rich.addAttribution(nm(attr::kSubscript), 12, 13);
    rich.addAttribution(nm(attr::kCode), 15, 16);
    rich.addAttribution(nm(QStringLiteral("math_inline")), 18, 19);
    rich.addAttribution(std::make_shared<QvMathInlineAttribution>(QStringLiteral("x^2")), 21, 22);
    rich.addAttribution(links::sharedWikiSyntax(), 24, 30);
    rich.addAttribution(links::sharedWikiSyntax(), 33, 34);
    rich.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Note")), 31, 32);
    rich.addAttribution(std::make_shared<LinkAttribution>(QStringLiteral("https://e.org/a?b=\"c\"")), 36, 37);
    rich.addAttribution(std::make_shared<QvHighlightAttribution>(QStringLiteral("FFEB3B")), 39, 40);
    rich.addAttribution(std::make_shared<QvTextColorAttribution>(QStringLiteral("F44336")), 42, 43);
    rich.addAttribution(std::make_shared<QvFontSizeAttribution>(2.0), 45, 49);
    rich.insertPlaceholder(2, std::make_shared<InlineMathPlaceholder>(QStringLiteral("\\frac{1}{2}")));
    nodes << para(QStringLiteral("p1"), rich);
    nodes << para(QStringLiteral("p2"), QStringLiteral("Centred"), {{QStringLiteral("textAlign"), QStringLiteral("center")}});
    nodes << para(QStringLiteral("q1"), QStringLiteral("Quoted"), {{QStringLiteral("blockType"), attrVar(QStringLiteral("blockquote"))}});

    nodes << std::make_shared<ListItemNode>(QStringLiteral("l1"), ListItemType::Ordered,
                                            at(QStringLiteral("\u2061first\u2061"),
                                               {{nm(QStringLiteral("inline_code_marker")), 0, 0},
                                                {nm(attr::kBold), 1, 5},
                                                {nm(QStringLiteral("inline_code_marker")), 6, 6}}),
                                            1);
    blocks::qvSetListStartNumber(QStringLiteral("l1"), 4);
    nodes << std::make_shared<ListItemNode>(QStringLiteral("l2"), ListItemType::Unordered, AttributedText(QStringLiteral("second")));
    nodes << std::make_shared<TaskNode>(QStringLiteral("t1"), AttributedText(QStringLiteral("due")), true, 2);
    blocks::qvSetTaskReminder(QStringLiteral("t1"), blocks::TaskReminderData{1767225600000, 30});
    nodes << para(QStringLiteral("lp1"), at(QStringLiteral("marked item"), {{nm(QStringLiteral("list_ol")), 0, 10}}));
    nodes << para(QStringLiteral("tp1"), at(QStringLiteral("marked task"), {{nm(QStringLiteral("todo_unchecked")), 0, 10}}));
    nodes << para(QStringLiteral("typed1"), QStringLiteral("  3) word"));
    nodes << para(QStringLiteral("typed2"), QStringLiteral("\u2611 done"));
    nodes << para(QStringLiteral("typed3"), QStringLiteral("\u2022 bullet"));

    nodes << para(QStringLiteral("c1"), at(QStringLiteral("let x = 1;"), {{nm(QStringLiteral("code_block")), 0, 9}}),
                  {{QStringLiteral("blockType"), attrVar(QStringLiteral("code_block"))},
                   {QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                   {QStringLiteral("language"), QStringLiteral(" js ")}});
    nodes << para(QStringLiteral("c2"), QStringLiteral("\u200B"), {{QStringLiteral("qvBlockType"), QStringLiteral("code_block")}});
    nodes << para(QStringLiteral("m1"), QStringLiteral("e^{i\\pi}+1=0"),
                  {{QStringLiteral("blockType"), attrVar(QStringLiteral("math_block"))}, {QStringLiteral("qvBlockType"), QStringLiteral("math_block")}});
    nodes << para(QStringLiteral("d1"), QStringLiteral("graph TD; A-->B"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("diagram")},
                   {QStringLiteral("diagramLanguage"), QStringLiteral("mermaid")},
                   {QStringLiteral("diagramOptions"), doc_codec::jsonVariant(parseJson(R"({"theme":"dark","scale":1})"))},
                   {QStringLiteral("diagramWidth"), 480.5},
                   {QStringLiteral("diagramRenderWidth"), QVariant::fromValue<qlonglong>(960)},
                   {QStringLiteral("diagramAlign"), QStringLiteral("left")}});
    nodes << para(QStringLiteral("a1"), QStringLiteral("report.pdf"),
                  {{QStringLiteral("blockType"), attrVar(QStringLiteral("asset_block"))},
                   {QStringLiteral("resource_id"), QStringLiteral("res-1")},
                   {QStringLiteral("mime"), QStringLiteral("application/pdf")},
                   {QStringLiteral("size_bytes"), 2048.7}});
    nodes << para(QStringLiteral("r1"), QStringLiteral("see there"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("ref_block")},
                   {QStringLiteral("target_title"), QStringLiteral("There")},
                   {QStringLiteral("ref_id"), QStringLiteral("ref_9")},
                   {QStringLiteral("target_note_id"), QStringLiteral("note-2")}});
    nodes << para(QStringLiteral("cv1"), QStringLiteral("\u200B"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                   {QStringLiteral("canvasData"), doc_codec::jsonVariant(parseJson(R"({"nodes":[{"id":"a","type":"text","text":"hi"}],"edges":[]})"))}});
    nodes << para(QStringLiteral("dk1"), QStringLiteral("\u200B"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("deck")},
                   {QStringLiteral("deckData"), doc_codec::jsonVariant(parseJson(R"({"title":"Deck","slides":[]})"))}});
    InkCanvasAttrs ink;
    ink.height = 900;
    ink.strokeBlobId = QStringLiteral("blob-1");
    ink.strokeCount = 12;
    ink.snapToGrid = true;
    nodes << para(QStringLiteral("ink1"), QStringLiteral("\u200B"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")},
                   {QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(ink)}});
    nodes << std::make_shared<ImageNode>(QStringLiteral("img1"), QStringLiteral("att://my%20photo.png"), QString(),
                                         Metadata{{QStringLiteral("width"), 320}, {QStringLiteral("align"), QStringLiteral("center")}});
    nodes << para(QStringLiteral("cap1"), QStringLiteral("A photo"),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}, {QStringLiteral("_captionFor"), QStringLiteral("img1")}});
    nodes << para(QStringLiteral("hr1"), at(QString(7, QChar(0x2015)), {{nm(QStringLiteral("hr_line")), 0, 6}}),
                  {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}});
    nodes << para(QStringLiteral("e1"), QStringLiteral("![[Other]]"), {{QStringLiteral("embedTarget"), QStringLiteral("Other")}});

    QList<table::CellRow> cells = {{at(QStringLiteral("a"), {{nm(attr::kBold), 0, 0}}), AttributedText(QStringLiteral("b|c"))},
                                   {AttributedText(), AttributedText(QStringLiteral("d"))}};
    QList<table::CellImageRow> images = {{std::nullopt, std::nullopt}, {QStringLiteral("img-res"), std::nullopt}};
    nodes << std::make_shared<table::QVTableNode>(
        cells, QStringLiteral("tb1"), images,
        parseJson(R"({"frameWidth":1.5,"cellAligns":[["left","right"],["center","left"]],"blockType":"table","columnWidths":[120,80],"mergedCells":null,"rowHeights":[30,30]})"));
    nodes << std::make_shared<blocks::QVCollapsibleBlockNode>(at(QStringLiteral("hidden body"), {{nm(attr::kItalics), 0, 5}}),
                                                              QStringLiteral("col1"), true, AttributedText(QStringLiteral("Details")));
    nodes << para(blocks::kVirtualFooterId, QStringLiteral("Footer"));
    return nodes;
}

}  // namespace codec_fixtures
