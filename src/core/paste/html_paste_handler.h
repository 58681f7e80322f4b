#pragma once
// Pasted HTML (a browser fragment, a spreadsheet range, a word processor's
// selection) turned into editor nodes: parsed as HTML5, written as the app's
// Markdown, network pictures stored as attachments of the note, then read
// through the draft block reader so that tables keep their merged cells.
#include "core/doc_editor/nodes.h"
#include "core/http/url_download.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class Clipboard;

namespace paste {

struct MergeRegion {
    int startRow = 0;
    int startCol = 0;
    int endRow = 0;
    int endCol = 0;
    Json toJson() const;
    bool operator==(const MergeRegion&) const = default;
};

struct PasteContext {
    // A local file in, the address of a new attachment of the note out.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> importAttachment;
    // A draft doc {"root", "blocks"} to nodes.
    std::function<std::optional<QList<docedit::NodePtr>>(const Json& doc)> readBlocks;
    // The Markdown reader that turns the converted text into nodes.
    std::function<QList<docedit::NodePtr>(const QString& markdown)> markdownToNodes;
    // Fetches a network picture; downloadUrlBytes with `limits` when not given.
    std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url)> download;
    DownloadLimits limits;
};

// A skip (nothing to paste here: the next way of pasting is tried), a success
// with nodes, or a failure with its error.
struct PasteResult {
    bool success = false;
    QList<docedit::NodePtr> nodes;
    QString error;
    bool skipped() const { return !success && error.isEmpty(); }
    QString toString() const;
};

// How the walk writes what Markdown spells more than one way. The paste keeps
// the defaults; an imported page asks for "_" emphasis and hard breaks.
struct MarkdownStyle {
    QString emphasis = QStringLiteral("*");
    // A <br> as two trailing spaces and a line end, where the paste takes the
    // line end alone.
    bool hardBreaks = false;
};

class HtmlPasteHandler {
public:
    static QCoro::Task<PasteResult> handle(const Clipboard& clipboard, PasteContext context);
    // Per table, the cells that span more than one row or column, in grid
    // coordinates (earlier spans push later cells to the right).
    static QList<QList<MergeRegion>> extractMergedCellsFromHtml(const QString& html);
    // The HTML as the app's Markdown; spanned cells become empty cells.
    static QString htmlToMarkdown(const QString& html);
    static QString htmlToMarkdown(const QString& html, const MarkdownStyle& style);
    // Whether the bytes start like a picture the editor can show.
    static bool looksLikeImageBytes(const QByteArray& bytes);
    // The address asking an image service for JPEG instead of AVIF or HEIF;
    // nothing when the address asks for neither.
    static std::optional<QUrl> rewriteUnsupportedFormatUrl(const QUrl& url);
    // More columns or rows than a table block takes are not expanded or merged.
    static constexpr int kMaxSpan = 50;
};

}  // namespace paste
