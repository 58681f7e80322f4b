#include "core/ai/providers/think_filter.h"

#include <QtCore/QRegularExpression>

namespace think_filter {
namespace {

const QString kOpen = QStringLiteral("<think>");
const QString kClose = QStringLiteral("</think>");

// The longest end of `text`, at most `tag.size() - 1` characters, that
// begins `tag`.
qsizetype heldBackLength(const QString& text, const QString& tag) {
    const qsizetype longest = std::min<qsizetype>(text.size(), tag.size() - 1);
    for (qsizetype n = longest; n >= 1; --n) {
        if (QStringView(text).right(n).compare(QStringView(tag).left(n), Qt::CaseInsensitive) == 0) return n;
    }
    return 0;
}

}  // namespace

ThinkFilterResult filterChunk(const QString& chunk, bool inThink, const QString& pending) {
    ThinkFilterResult r;
    r.inThink = inThink;
    QString text = pending + chunk;
    while (!text.isEmpty()) {
        if (r.inThink) {
            const qsizetype at = text.indexOf(kClose, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                text = text.mid(at + kClose.size());
                r.inThink = false;
                continue;
            }
            r.pending = text.right(heldBackLength(text, kClose));
            return r;
        }
        const qsizetype at = text.indexOf(kOpen, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            r.output += text.left(at);
            text = text.mid(at + kOpen.size());
            r.inThink = true;
            continue;
        }
        const qsizetype held = heldBackLength(text, kOpen);
        r.output += text.left(text.size() - held);
        r.pending = text.right(held);
        return r;
    }
    return r;
}

QString stripThinkingTags(const QString& text) {
    static const QRegularExpression closed(QStringLiteral("<think>.*?</think>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unclosedAtStart(QStringLiteral("^<think>.*"),
                                                    QRegularExpression::CaseInsensitiveOption |
                                                        QRegularExpression::DotMatchesEverythingOption);
    QString out = text;
    out.remove(closed);
    out.remove(unclosedAtStart);
    qsizetype i = 0;
    while (i < out.size() && out.at(i).isSpace()) ++i;
    return out.mid(i);
}

QString Stream::feed(const QString& chunk) {
    ThinkFilterResult r = filterChunk(chunk, inThink_, pending_);
    inThink_ = r.inThink;
    pending_ = r.pending;
    return r.output;
}

QString Stream::finish() {
    QString rest = std::exchange(pending_, QString());
    return inThink_ ? QString() : rest;
}

}  // namespace think_filter
