#include "core/blocks/embed_content.h"

namespace blocks {

QString cutPreviewText(const QString& text, int maxChars) {
    if (text.size() <= maxChars) return text;
    int cut = std::max(0, maxChars);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}

}  // namespace blocks
