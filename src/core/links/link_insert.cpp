#include "core/links/link_insert.h"

#include <QtCore/QRegularExpression>

namespace links {

LinkDraft parseLinkSelection(const QString& selected) {
    if (selected.isEmpty()) return {};
    static const QRegularExpression wiki(QStringLiteral("^\\[\\[([^\\]]+)\\]\\]$"));
    static const QRegularExpression markdown(QStringLiteral("^\\[([^\\]]+)\\]\\(([^)]+)\\)$"));
    if (const QRegularExpressionMatch m = wiki.match(selected); m.hasMatch()) {
        const QString inner = m.captured(1);
        const qsizetype bar = inner.indexOf(QLatin1Char('|'));
        if (bar < 0) return {inner, inner};
        return {inner.mid(bar + 1), inner.left(bar)};
    }
    if (const QRegularExpressionMatch m = markdown.match(selected); m.hasMatch()) return {m.captured(1), m.captured(2)};
    if (selected.startsWith(QLatin1String("http")) || selected.startsWith(QLatin1String("file:"))) return {selected, selected};
    return {selected, QString()};
}

bool isLinkAddress(const QString& t) {
    return t.startsWith(QLatin1String("http")) || t.startsWith(QLatin1String("www.")) || t.contains(QLatin1String("://")) ||
           t.startsWith(QLatin1String("mailto:")) || t.startsWith(QLatin1String("file:"));
}

bool opensAsAddress(const QString& t) {
    return t.startsWith(QLatin1String("http")) || t.startsWith(QLatin1String("www.")) || t.startsWith(QLatin1String("file:"));
}

QString linkMarkup(const LinkChoice& c) {
    if (c.type == u"wiki") {
        if (c.text.trimmed() == c.target.trimmed()) return QStringLiteral("[[") + c.target + QStringLiteral("]]");
        return QStringLiteral("[[") + c.target + QLatin1Char('|') + c.text + QStringLiteral("]]");
    }
    return QLatin1Char('[') + c.text + QStringLiteral("](") + c.target + QLatin1Char(')');
}

}  // namespace links
