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

namespace detail_codec_chars {
// The id first: most attributions are not hidden, and a wiki syntax mark
// always answers its own hidden id, so the casts run only for hidden ids.
bool hiddenWithId(const docedit::Attribution& a, const QString& id) {
    if (!hiddenAttributionIds().contains(id)) return false;
    return dynamic_cast<const docedit::WikiSyntaxAttribution*>(&a) || dynamic_cast<const docedit::NamedAttribution*>(&a);
}
}  // namespace detail_codec_chars

bool isHiddenAttribution(const docedit::Attribution& a) { return detail_codec_chars::hiddenWithId(a, a.id()); }

bool isHiddenInDraft(const docedit::Attribution& a) {
    const QString id = a.id();
    return id != ids::kTableLine && detail_codec_chars::hiddenWithId(a, id);
}

QString headingBodyAttr(int level) { return QStringLiteral("h%1_body").arg(level); }

}  // namespace doc_codec
