#pragma once
// Markdown cannot lay pictures over a page, so a note's stickers, tapes,
// stamps and sticky notes are listed after its blocks instead, each with the
// heading or block it sits near. English only, whatever the interface says.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// The section that starts with a line feed and "---", or the empty text when
// no object reads as a decoration (those that do not are skipped).
QString buildMarkdownDecorationSummary(const QList<Json>& decorations, const QHash<QString, QString>& headingTexts);

namespace markdown_decoration_summary {
// "near \"Heading\"", "near block b1", or empty for a free decoration.
QString anchorHint(const Decoration& decoration, const QHash<QString, QString>& headingTexts);
// "sticker (id)", "sticky note: \"text\"" cut at 60 UTF-16 units and "…".
QString labelForDecoration(const Decoration& decoration);
}  // namespace markdown_decoration_summary
