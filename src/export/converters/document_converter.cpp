#include "export/converters/document_converter.h"

#include "core/table/qv_table_node.h"
#include "export/models/export_json_reads.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace export_marks {

bool FontSize::equals(const docedit::Attribution& other) const {
    const auto* o = dynamic_cast<const FontSize*>(&other);
    return o && typeid(*o) == typeid(FontSize) && !std::isnan(scale_) && scale_ == o->scale_;
}

bool Valued::equals(const docedit::Attribution& other) const {
    const auto* o = dynamic_cast<const Valued*>(&other);
    return o && typeid(*o) == typeid(Valued) && id() == o->id() && value() == o->value();
}

}  // namespace export_marks

namespace tessik::detail_document_converter {

using docedit::AttributedText;
using docedit::Metadata;

QString text(const Json& attrs, const char* key) { return export_json::text(attrs, key).value_or(QString()); }

// A non-empty text value, or none.
std::optional<QString> nonEmpty(const std::optional<QString>& v) {
    return v && !v->isEmpty() ? v : std::nullopt;
}

QVariant blockType(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

std::shared_ptr<const docedit::ParagraphNode> paragraph(const QString& id, AttributedText t, Metadata m = {}) {
    return std::make_shared<docedit::ParagraphNode>(id, std::move(t), std::move(m));
}

}  // namespace tessik::detail_document_converter

namespace ddc = tessik::detail_document_converter;

docedit::AttributionPtr DocumentConverter::spanTypeToAttribution(const ExportSpan& span) const {
    switch (span.type) {
    case ExportSpanType::bold: return docedit::named(QStringLiteral("bold"));
    case ExportSpanType::italic: return docedit::named(QStringLiteral("italics"));
    case ExportSpanType::underline: return docedit::named(QStringLiteral("underline"));
    case ExportSpanType::strikethrough: return docedit::named(QStringLiteral("strikethrough"));
    case ExportSpanType::code: return docedit::named(QStringLiteral("code"));
    case ExportSpanType::superscript: return docedit::named(QStringLiteral("superscript"));
    case ExportSpanType::subscript: return docedit::named(QStringLiteral("subscript"));
    case ExportSpanType::link:
        if (const auto url = ddc::nonEmpty(span.url())) return std::make_shared<docedit::LinkAttribution>(*url);
        return nullptr;
    case ExportSpanType::wikilink:
        if (const auto t = ddc::nonEmpty(span.wikiTarget())) return std::make_shared<export_marks::Valued>(QStringLiteral("wikilink"), *t);
        return nullptr;
    case ExportSpanType::mathInline:
        if (const auto t = ddc::nonEmpty(span.latex())) return std::make_shared<export_marks::Valued>(QStringLiteral("math_inline"), *t);
        return nullptr;
    case ExportSpanType::highlight:
        if (const auto t = ddc::nonEmpty(span.highlightColor())) return std::make_shared<export_marks::Valued>(QStringLiteral("highlight"), *t);
        return nullptr;
    case ExportSpanType::textColor:
        if (const auto t = ddc::nonEmpty(span.textColor())) return std::make_shared<export_marks::Valued>(QStringLiteral("text_color"), *t);
        return nullptr;
    case ExportSpanType::fontSize:
        if (const auto s = span.fontScale()) return std::make_shared<export_marks::FontSize>(*s);
        return nullptr;
    }
    return nullptr;
}

docedit::AttributedText DocumentConverter::buildAttributedText(const ExportTextRun& run) const {
    docedit::AttributedText out(run.text);
    const int length = out.length();
    for (const ExportSpan& span : run.spans) {
        if (span.end < span.start) continue;
        const int end = std::clamp(span.end, 0, std::max(0, length - 1));
        if (end < span.start || length == 0 || span.start < 0) continue;
        const docedit::AttributionPtr a = spanTypeToAttribution(span);
        if (!a) continue;
        // Characters a disagreeing mark of this kind already holds stay its.
        int from = -1;
        for (int i = span.start; i <= end + 1; ++i) {
            bool taken = i > end;
            if (!taken) {
                for (const docedit::AttributionPtr& b : out.attributionsAt(i)) {
                    if (b->id() == a->id() && !b->equals(*a) && !a->canCoexistWith(*b)) taken = true;
                }
            }
            if (!taken && from < 0) from = i;
            if (taken && from >= 0) {
                out.addAttribution(a, from, i - 1);
                from = -1;
            }
        }
    }
    return out;
}

docedit::NodePtr DocumentConverter::convertBlock(const ExportBlock& block) const {
    using docedit::Metadata;
    const Json& attrs = block.attrs;
    const QString& id = block.id;
    switch (block.type) {
    case ExportBlockType::paragraph: return ddc::paragraph(id, buildAttributedText(block.run));
    case ExportBlockType::heading: {
        const int level = block.headingLevel();
        docedit::AttributedText t = buildAttributedText(block.run);
        const bool known = level >= 1 && level <= 6;
        if (known && !t.isEmpty()) t.addAttribution(docedit::named(QStringLiteral("h%1_body").arg(level)), 0, t.length() - 1);
        return ddc::paragraph(id, std::move(t),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("header%1").arg(known ? level : 1))},
                               {QStringLiteral("qvHeadingLevel"), level}});
    }
    case ExportBlockType::codeBlock:
        return ddc::paragraph(id, docedit::AttributedText(block.run.text),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("code_block"))},
                               {QStringLiteral("language"), ddc::text(attrs, "language")}});
    case ExportBlockType::mathBlock:
        return ddc::paragraph(id, docedit::AttributedText(export_json::text(attrs, "latex").value_or(block.run.text)),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("math_block"))}});
    case ExportBlockType::blockquote:
        return ddc::paragraph(id, buildAttributedText(block.run),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("blockquote"))}});
    case ExportBlockType::listItem:
        return std::make_shared<docedit::ListItemNode>(
            id, ddc::text(attrs, "listType") == QLatin1String("ordered") ? docedit::ListItemType::Ordered : docedit::ListItemType::Unordered,
            buildAttributedText(block.run), block.level);
    case ExportBlockType::todoItem:
        return std::make_shared<docedit::TaskNode>(id, buildAttributedText(block.run), block.isChecked());
    case ExportBlockType::table: {
        QList<table::CellRow> rows;
        if (const auto cells = block.tableCells()) {
            for (const QList<ExportTableCell>& row : *cells) {
                table::CellRow r;
                for (const ExportTableCell& c : row) r << buildAttributedText(c.run);
                rows << r;
            }
        } else {
            const int cols = std::max(0, block.tableColCount());
            for (int i = 0; i < block.tableRowCount(); ++i) rows << table::CellRow(cols);
        }
        Metadata m;
        if (const auto widths = block.columnWidths(); widths && !widths->isEmpty()) {
            QVariantList w;
            for (double v : *widths) w << v;
            m.insert(QStringLiteral("columnWidths"), w);
        }
        return std::make_shared<table::QVTableNode>(rows, id, QList<table::CellImageRow>{}, Json::object(), m);
    }
    case ExportBlockType::asset: {
        Metadata m{{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("qvAssetBlock"))},
                   {QStringLiteral("resource_id"), ddc::text(attrs, "resourceId")},
                   {QStringLiteral("mime"), block.mimeType().value_or(QStringLiteral("application/octet-stream"))}};
        if (const auto w = block.imageWidth(); w && *w > 0) m.insert(QStringLiteral("width"), *w);
        if (const auto align = ddc::nonEmpty(export_json::text(attrs, "align"))) m.insert(QStringLiteral("align"), *align);
        const QString shown = block.run.text.isEmpty() ? ddc::text(attrs, "resourceId") : block.run.text;
        return ddc::paragraph(id, docedit::AttributedText(shown), m);
    }
    case ExportBlockType::hr:
        return ddc::paragraph(id, docedit::AttributedText(QStringLiteral("---")),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("horizontalRule"))}});
    case ExportBlockType::collapsible: {
        const std::optional<ExportTextRun> title = block.collapsibleTitle();
        return ddc::paragraph(id, docedit::AttributedText((title ? title->text : QStringLiteral("Details")) + u'\n' + block.run.text),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("collapsible"))},
                               {QStringLiteral("expanded"), block.isExpanded()}});
    }
    case ExportBlockType::embed: {
        const QString target = ddc::text(attrs, "target");
        return ddc::paragraph(id, docedit::AttributedText(QStringLiteral("![[") + target + QStringLiteral("]]")),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("embed"))},
                               {QStringLiteral("target"), target}});
    }
    case ExportBlockType::refBlock: {
        Metadata m{{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("qvRefBlock"))}};
        auto put = [&m](const char* key, const std::optional<QString>& v) {
            m.insert(QString::fromLatin1(key), v ? QVariant(*v) : QVariant());
        };
        put("ref_id", export_json::text(attrs, "refId"));
        put("ref_mode", export_json::text(attrs, "refMode"));
        put("target_note_id", block.refTargetNoteId());
        put("target_block_id", export_json::text(attrs, "targetBlockId"));
        return ddc::paragraph(id, docedit::AttributedText(export_json::text(attrs, "refPreview").value_or(block.run.text)), m);
    }
    case ExportBlockType::raw:
        return ddc::paragraph(id, docedit::AttributedText(export_json::text(attrs, "raw").value_or(block.run.text)));
    case ExportBlockType::diagram:
        return ddc::paragraph(id, docedit::AttributedText(export_json::text(attrs, "code").value_or(block.run.text)),
                              {{QStringLiteral("blockType"), ddc::blockType(QStringLiteral("diagram"))}});
    case ExportBlockType::image:
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas: break;
    }
    const std::optional<QString> resource = ddc::nonEmpty(export_json::text(attrs, "resourceId"));
    const QString url = resource ? QStringLiteral("qv://asset/") + *resource : ddc::text(attrs, "url");
    docedit::Metadata m;
    if (const auto w = block.imageWidth(); w && *w > 0) m.insert(QStringLiteral("width"), *w);
    if (const auto align = ddc::nonEmpty(export_json::text(attrs, "align"))) m.insert(QStringLiteral("align"), *align);
    return std::make_shared<docedit::ImageNode>(id, url, ddc::text(attrs, "alt"), m);
}

QList<docedit::NodePtr> DocumentConverter::convert(const ExportDocument& document) const {
    QList<docedit::NodePtr> out;
    for (const ExportBlock& b : document.blocks) {
        if (docedit::NodePtr n = convertBlock(b)) out << n;
    }
    if (out.isEmpty()) {
        out << ddc::paragraph(QStringLiteral("empty-") + QString::number(QDateTime::currentMSecsSinceEpoch()),
                              docedit::AttributedText());
    }
    return out;
}
