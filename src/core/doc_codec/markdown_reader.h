#pragma once
// The app's Markdown dialect read into the nodes of the editor document: the
// one Markdown reader of the editor, used for notes stored as Markdown, for
// raw Markdown blocks of drafts, for text inserted or pasted from outside and
// for notes written by outside clients. It works line by line and never fails:
// every line ends up in some node.
#include "core/blocks/block_side_data.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QStringList>

#include <functional>

namespace doc_codec {

struct MarkdownReadContext {
    // New node ids ("n_<µs>_<seq>", advancing the editor's sequence).
    std::function<QString()> nid;
    // Ids of tables, unique in the open document; `nid` when not given.
    std::function<QString()> uniqueNid;
    // Title of a collapsible block that has no summary line, in the
    // interface's language.
    QString collapsibleTitle = QStringLiteral("Click to expand");
    // Where due dates read from task lines go; the application-wide reminder
    // map when not given.
    std::function<void(const QString& nodeId, const blocks::TaskReminderData&)> setTaskReminder;
};

// Never empty: text without content gives one empty paragraph.
QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown, const MarkdownReadContext& context);

// Whether a line holds characters that call for the inline reader.
bool hasInlineStyles(const QString& text);
// "|---|:---:|": at least two cells, each three or more dashes with optional
// colons.
bool isTableSeparatorLine(const QString& line);
// Cells of a table row; "\|" is a bar inside a cell.
QStringList splitTableRowCells(const QString& line);

// The collapsible block's default title for the interface's language.
QString defaultCollapsibleTitle(bool chinese);

// After the scan: paragraphs that still start with a list or task prefix
// ("☐ ", "• ", "1) ", "- [ ] ") become list items and tasks with the same id,
// keeping the marks and formulas of the rest of the text. Headings and the
// app's block kinds (math, captions, code, rules) are left as they are.
void convertLegacyPrefixParagraphsToListTask(QList<docedit::NodePtr>& nodes, const MarkdownReadContext& context);
// The text without its first `count` characters, marks and formulas kept.
docedit::AttributedText stripPrefixPreserveAttributions(const docedit::AttributedText& text, int count);
// Adds every attribution over [start, end] (clamped); refused ones are skipped.
void applyAttrRun(docedit::AttributedText& text, const docedit::AttributionList& attributions, int start, int end);
// Removes up to two leading ideographic spaces from the paragraph lines of
// Markdown (not from headings, list items, quotes or fenced code), for notes
// whose first lines are indented by the page style instead.
QString stripLeadingFullWidthSpacesFromParagraphs(const QString& markdown);

}  // namespace doc_codec
