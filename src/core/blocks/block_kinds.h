#pragma once
// How paragraphs are told apart as the app's block kinds, and the small
// texts their frames show. Headless: the builders in widgets/blocks read it,
// and so may export and the codec.
#include "core/doc_editor/nodes.h"

#include <QtCore/QString>

#include <optional>

namespace blocks {

inline const QString kZeroWidthSpace = QStringLiteral("\u200B");

// Named attribution id under "blockType", or empty.
QString blockTypeIdOf(const docedit::DocumentNode& node);
// Text under "qvBlockType", or empty.
QString qvBlockTypeOf(const docedit::DocumentNode& node);

// The Markdown rule line: three or more of one of - * _, alone between
// blanks. Blanks are those of the web platform's \s and trim (ideographic
// and no-break spaces, the byte-order mark), so notes written elsewhere
// match alike; a lone zero-width space counts as empty.
bool isRuleLine(const QString& text);
// A paragraph shown as a horizontal rule: by "qvBlockType", by the
// "hr_line" attribution or by a rule line as its text.
bool isRuleParagraph(const docedit::DocumentNode& node);

// The language a code block names: the trimmed text under "language", or
// none when missing, not a text or blank.
std::optional<QString> codeBlockLanguageOf(const docedit::DocumentNode& node);

// "512 B", "1.5 KB", "1.00 MB", "5.00 GB"; none for a negative or no size.
std::optional<QString> formatBytes(std::optional<qint64> bytes);
// A size from metadata: "size_bytes", else "size"; integers or numbers cut
// to integers; negative or anything else is none.
std::optional<qint64> assetSizeOf(const QVariantMap& metadata);

enum class AssetIcon { pdf, archive, audio, movie, attachment };
AssetIcon assetIconFor(const QString& displayName);

// The formula an inline placeholder shows: trimmed, then one pair of "$$"
// (four characters or more) or "$" around it dropped. Empty: draw nothing.
QString inlineMathSource(const QString& latex);

}  // namespace blocks
