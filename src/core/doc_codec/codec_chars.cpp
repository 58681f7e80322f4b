#include "core/doc_codec/codec_chars.h"

#include <QtCore/QStringList>

namespace doc_codec {

bool containsStyleSentinel(const QString& text) {
    for (QChar c : text) {
        if (isStyleSentinel(c)) return true;
    }
    return false;
}

const QStringList& hiddenAttributionIds() {
    static const QStringList list = {
        ids::kWikiSyntax,          ids::kInlineCodeMarker,         QStringLiteral("quote_prefix"),
        QStringLiteral("header_prefix"), QStringLiteral("h1_prefix"), QStringLiteral("h2_prefix"),
        QStringLiteral("h3_prefix"),     QStringLiteral("h4_prefix"), QStringLiteral("h5_prefix"),
        QStringLiteral("h6_prefix"),     QStringLiteral("code_fence_marker"), ids::kLatexBlock,
        ids::kHrLine,              ids::kTableLine};
    return list;
}

bool isHiddenAttribution(const docedit::Attribution& a) {
    if (dynamic_cast<const docedit::WikiSyntaxAttribution*>(&a)) return true;
    if (!dynamic_cast<const docedit::NamedAttribution*>(&a)) return false;
    return hiddenAttributionIds().contains(a.id());
}

bool isHiddenInDraft(const docedit::Attribution& a) {
    return isHiddenAttribution(a) && a.id() != ids::kTableLine;
}

QString headingBodyAttr(int level) { return QStringLiteral("h%1_body").arg(level); }

}  // namespace doc_codec
