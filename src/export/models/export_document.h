#pragma once
// The format-neutral note every export writer reads: metadata, a flat list
// of blocks in document order and the resources they name. Blocks keep
// their kind's values in an attribute map; the typed getters read it with
// fixed keys and defaults, so every writer reads a block alike. Positions in
// texts count UTF-16 code units; a span covers its start and its end.
#include "export/models/export_types.h"
#include "export/models/resolved_resource.h"
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct ExportSpan {
    ExportSpanType type = ExportSpanType::bold;
    int start = 0;
    int end = 0;  // included
    std::optional<Json> data;  // an object

    // Text reads of `data`; TypeError when the value is there and no text.
    std::optional<QString> url() const;
    std::optional<QString> wikiTarget() const;
    std::optional<QString> latex() const;
    std::optional<QString> textColor() const;
    std::optional<QString> highlightColor() const;
    std::optional<double> fontScale() const;

    // None for an empty text, the text for one that starts with "#", else
    // "#" in front (a colour name too).
    static std::optional<QString> normalizeHex(const std::optional<QString>& color);

    // The stored form inside attributes ("type" by member name, "start",
    // "end", "data" when set), which parseSpans reads back.
    Json toJson() const;
    QString toString() const;
    bool operator==(const ExportSpan&) const = default;
};

struct ExportTextRun {
    QString text;
    QList<ExportSpan> spans;

    bool isEmpty() const { return text.isEmpty(); }
    bool isNotEmpty() const { return !text.isEmpty(); }
    static const ExportTextRun& empty();
    QString toString() const;
    bool operator==(const ExportTextRun&) const = default;
};

struct ExportTableCell {
    ExportTextRun run;
    std::optional<QString> align;
    std::optional<QString> resourceId;
    bool operator==(const ExportTableCell&) const = default;
};

struct ExportBlock {
    QString id;
    ExportBlockType type = ExportBlockType::paragraph;
    int level = 0;
    std::optional<int> listNumber;
    ExportTextRun run;
    Json attrs = Json::object();

    // Typed reads of `attrs`. A text read gives none for an absent key and
    // raises TypeError for a value that is no text; integers likewise.
    int headingLevel() const;
    std::optional<QString> listType() const;
    bool isOrderedList() const;
    bool isChecked() const;
    bool isExpanded() const;
    std::optional<QString> codeLanguage() const;
    std::optional<QString> diagramLanguage() const;
    std::optional<QString> diagramCode() const;
    std::optional<QString> latex() const;
    std::optional<QString> rawMarkdown() const;
    std::optional<QString> embedTarget() const;
    std::optional<QString> resourceId() const;
    std::optional<QString> mimeType() const;
    std::optional<QString> altText() const;
    std::optional<QString> imageAlign() const;
    // An integer as it is, a fraction cut off, a decimal text parsed; else none.
    std::optional<int> imageWidth() const;
    std::optional<QString> refTargetNoteId() const;
    std::optional<QString> refTargetBlockId() const;
    std::optional<QString> refMode() const;
    std::optional<QString> refPreview() const;
    int tableRowCount() const;
    int tableColCount() const;
    std::optional<QList<double>> columnWidths() const;
    // Rows as stored, not padded; a row that is no list is empty, a cell
    // that is no object an empty cell.
    std::optional<QList<QList<ExportTableCell>>> tableCells() const;
    std::optional<ExportTextRun> collapsibleTitle() const;
    bool isInkCanvas() const { return type == ExportBlockType::inkCanvas; }

    // Spans from their stored form: a list of objects with "type" (a member
    // name; an unknown or missing one reads as bold), "start", "end" and
    // "data". Anything but a list gives none; other elements are skipped.
    static QList<ExportSpan> parseSpans(const Json& value);
    static ExportSpanType parseSpanType(const std::optional<QString>& name);

    QString toString() const;
    bool operator==(const ExportBlock&) const = default;
};

struct ExportMetadata {
    QString title;
    QStringList tags;
    QStringList aliases;
    QDateTime created;
    QDateTime updated;
    bool pinned = false;
    std::optional<QString> kind;
    std::optional<QString> headerPresetId;
    std::optional<QString> coverImageId;
    std::optional<QString> subtitle;
    std::optional<QString> authorLine;
    std::optional<QString> abstractText;
    bool dropCap = false;
    std::optional<bool> firstLineIndent;

    // The YAML front matter of a Markdown export, "---" to "---".
    QString toFrontmatter() const;
    // A value as front matter writes it: plain when a YAML reader reads
    // the plain text back as that same text, else double-quoted with
    // backslash escapes.
    static QString escapeFrontmatter(const QString& value);
    bool operator==(const ExportMetadata&) const = default;
};

struct ExportDocument {
    QString noteId;
    ExportMetadata metadata;
    QList<ExportBlock> blocks;
    OrderedMap<QString, ResolvedResource> resources;
    QList<Json> decorations;
    double editorMarginLeftPx = 0;
    double editorMarginTopPx = 0;
    double editorPageHeightPx = 0;
    double editorPageWidthPx = 0;
    std::optional<QByteArray> pageInkBytes;
    QList<Json> pageInkAnchors;

    bool hasPageInk() const { return pageInkBytes && !pageInkBytes->isEmpty(); }
    bool isNotEmpty() const { return !blocks.isEmpty(); }
    QString toString() const;
};
