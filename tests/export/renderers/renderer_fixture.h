#pragma once
// Small documents for the writers' tests: blocks and spans by hand, and the
// context of a run with chosen options.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "utils/json.h"

#include <QtCore/QString>

#include <initializer_list>
#include <optional>

namespace renderer_fixture {

inline ExportSpan span(ExportSpanType type, int start, int end, std::optional<Json> data = std::nullopt) {
    ExportSpan s;
    s.type = type;
    s.start = start;
    s.end = end;
    s.data = std::move(data);
    return s;
}

inline ExportBlock block(ExportBlockType type, const QString& text = {}, QList<ExportSpan> spans = {},
                         Json attrs = Json::object(), int level = 0) {
    ExportBlock b;
    static int seq = 0;
    b.id = QStringLiteral("b%1").arg(++seq);
    b.type = type;
    b.run.text = text;
    b.run.spans = std::move(spans);
    b.attrs = std::move(attrs);
    b.level = level;
    return b;
}

inline ExportBlock para(const QString& text, QList<ExportSpan> spans = {}) {
    return block(ExportBlockType::paragraph, text, std::move(spans));
}

inline ExportBlock item(const QString& text, int level, std::optional<int> number = std::nullopt) {
    Json attrs = Json::object();
    if (number) attrs["listType"] = "ordered";
    ExportBlock b = block(ExportBlockType::listItem, text, {}, attrs, level);
    b.listNumber = number;
    return b;
}

inline ExportDocument document(QList<ExportBlock> blocks, const QString& title = QStringLiteral("Note")) {
    ExportDocument d;
    d.noteId = QStringLiteral("n1");
    d.metadata.title = title;
    d.metadata.created = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30));
    d.metadata.updated = QDateTime(QDate(2024, 3, 7), QTime(9, 0));
    d.blocks = std::move(blocks);
    return d;
}

inline ExportContext context(ExportFormat format = ExportFormat::markdownFolder) {
    ExportContext c;
    c.noteIds = QStringList{QStringLiteral("n1")};
    c.format = format;
    c.options.markdown.includeFrontmatter = false;
    c.vaultName = QStringLiteral("MyVault");
    return c;
}

}  // namespace renderer_fixture
