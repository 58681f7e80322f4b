#include "core/links/wiki_completion.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace links {

std::optional<WikiTrigger> matchWikiTrigger(const QString& window) {
    // "\\z", not "$": "$" also matches before a final line break, so a
    // window ending in "\\n" would still open the list.
    static const QRegularExpression open(QStringLiteral("\\[\\[([^\\[\\]\\n]*)\\z"));
    static const QRegularExpression hash(QStringLiteral("#(\\^?)([^\\[\\]\\n#]*)\\z"));
    if (const auto m = open.match(window); m.hasMatch())
        return WikiTrigger{WikiTrigger::Kind::brackets, int(m.capturedStart()), m.captured(1), false};
    if (const auto m = hash.match(window); m.hasMatch())
        return WikiTrigger{WikiTrigger::Kind::hash, int(m.capturedStart()), m.captured(2), !m.captured(1).isEmpty()};
    return std::nullopt;
}

QList<WikiCompletion> buildInlineWikiCompletions(bool blockMode, const QList<NoteBlockInfo>& blocks,
                                                 const QString& noteTitle, bool isOpenNote, const QString& query) {
    const QString q = query.trimmed().toLower();
    QList<WikiCompletion> out;
    for (const auto& b : blocks) {
        const bool heading = b.kind.startsWith(QLatin1String("heading"));
        if (!blockMode && !heading) continue;
        const bool hasHeading = heading && b.headingText && !b.headingText->isEmpty();
        const QString display = hasHeading ? *b.headingText : b.preview;
        if (!q.isEmpty() && !display.toLower().contains(q)) continue;
        WikiCompletion c;
        c.target = blockMode ? noteTitle + QStringLiteral("#^") + b.blockId
                             : noteTitle + QLatin1Char('#') + (hasHeading ? *b.headingText : b.preview);
        c.display = display;
        c.label = blockMode || isOpenNote ? display : noteTitle + QStringLiteral(" › ") + display;
        c.kind = b.kind;
        out.append(c);
    }
    return out;
}

QString wikiCompletionIcon(const std::optional<QString>& kind) {
    if (!kind) return {};
    const QString& k = *kind;
    if (k.startsWith(QLatin1String("heading"))) return QStringLiteral("tag");
    static const QList<std::pair<QString, QString>> icons = {
        {QStringLiteral("code"), QStringLiteral("code")},
        {QStringLiteral("list"), QStringLiteral("format_list_bulleted")},
        {QStringLiteral("task"), QStringLiteral("check_box")},
        {QStringLiteral("table"), QStringLiteral("table_chart")},
        {QStringLiteral("math"), QStringLiteral("functions")},
        {QStringLiteral("blockquote"), QStringLiteral("format_quote")},
        {QStringLiteral("image"), QStringLiteral("image")},
        {QStringLiteral("attachment"), QStringLiteral("attach_file")},
        {QStringLiteral("hr"), QStringLiteral("horizontal_rule")}};
    for (const auto& [name, icon] : icons) {
        if (k == name) return icon;
    }
    return QStringLiteral("short_text");
}

QRectF placeWikiCompletionList(const QRectF& caret, const QSizeF& overlay, int entries, bool loading) {
    const int rows = loading ? 1 : std::clamp(entries, 1, 999);
    const double height = std::min(rows * kWikiRowHeight, kWikiListMaxHeight);
    double top = caret.bottom() + 8;
    const double roomBelow = overlay.height() - caret.bottom();
    if (roomBelow < height + 22 && caret.top() > height + 22) top = caret.top() - (height + 2) - 8;
    // A narrow overlay crosses the bounds: the lower one wins.
    const double maxLeft = overlay.width() - 380;
    const double left = maxLeft < 10 ? 10 : std::clamp(caret.left(), 10.0, maxLeft);
    return QRectF(left, top, kWikiListWidth, height);
}

double scrollToWikiRow(int index, double scroll, double viewport) {
    const double top = index * kWikiRowHeight;
    const double bottom = top + kWikiRowHeight;
    if (top < scroll) return top;
    if (bottom > scroll + viewport) return bottom - viewport;
    return scroll;
}

QStringList queryWikiLinkTargets(const QStringList& titles, const QString& query,
                                 const std::function<QStringList(const QString& title)>& headingsOf) {
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const QString titlePart = query.left(hash).trimmed();
        const QString headingPart = query.mid(hash + 1).trimmed().toLower();
        QStringList out;
        if (!headingsOf) return out;
        // The note as the list spells it, not as typed.
        const auto stored = std::find_if(titles.cbegin(), titles.cend(), [&](const QString& t) {
            return t.compare(titlePart, Qt::CaseInsensitive) == 0;
        });
        if (stored == titles.cend()) return out;
        for (const QString& heading : headingsOf(*stored)) {
            if (heading.toLower().contains(headingPart)) out << *stored + QLatin1Char('#') + heading;
        }
        return out;
    }
    // Compared in place: no lower-cased copy of every title per keystroke.
    QStringList out;
    for (const QString& t : titles)
        if (t.contains(query, Qt::CaseInsensitive)) out << t;
    return out;
}

}  // namespace links
