#pragma once
// The text work around applying a template: its front matter removed, its
// header keys read, tags merged into a note's, and the filters and previews
// of the lists that offer templates.
#include "core/templates/template_manager.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>

namespace template_text {

// Removes a leading "---" block whose two fence lines stand alone (LF or
// CR LF); any other text comes back whole.
QString stripFrontMatter(const QString& content);
// The picker's preview form: CR LF made LF; after a closing fence line, the
// lines after it, trimmed; otherwise the text as it was.
QString stripFrontMatterForPreview(const QString& content);
// "header_style", "subtitle", "author_line" and "abstract_text" from a block
// at the very start; each value runs to its first quote or line end. Empty
// without a block; keys without a value are absent.
QHash<QString, QString> extractHeaderStyle(const QString& content);
// The first list, then the second, trimmed, empty names dropped, each name
// once whatever its case, in its first spelling.
QStringList mergeTags(const QStringList& first, const QStringList& second);

// Templates whose name, a tag, a keyword or the subtitle contains the
// trimmed query, without regard to case; all for an empty query.
QList<TemplateItem> applyFilter(const QList<TemplateItem>& items, const QString& query);
// Templates of exactly that category; all for "" and "all".
QList<TemplateItem> applyCategory(const QList<TemplateItem>& items, const QString& category);
// The first paragraph after the front matter, without a leading run of "#"
// and the space after it.
QString firstParagraph(const QString& content);
// The first six lines of the content without its front matter, trimmed.
QString previewContent(const QString& content);

// The category chips of template lists, in their order: [{key, label}] in
// the interface's language; the label of a key ("" for none, the key itself
// for one without a chip).
QVariantList categoryChips();
QString categoryLabel(const QString& key);

}  // namespace template_text
