#include "core/links/link_syntax.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QRegularExpression>

#include <optional>

namespace links {

namespace detail_link_syntax {

using docedit::AttributedText;

bool afterBang(const QString& t, qsizetype start) { return start > 0 && t.at(start - 1) == u'!'; }

void mark(AttributedText& text, const docedit::AttributionPtr& a, qsizetype start, qsizetype end) {
    if (start < 0 || end < start || end >= text.length()) return;
    text.tryAddAttribution(a, int(start), int(end));
}

// Characters a bare address never ends with.
bool isTrailingPunctuation(QChar c) {
    static const QString set = QStringLiteral(".,;:)]}!?\"'\uFF0C\u3002\uFF01\uFF1F\uFF1B\uFF1A\u3001\uFF09\u3011\u300F\u300B");
    return set.contains(c);
}

bool overlapsLinkOrCode(const AttributedText& text, int start, int end) {
    for (const auto& s : text.spans()) {
        if (s.end < start || s.start > end) continue;
        const auto& a = *s.attribution;
        const QString id = a.id();
        if (id == docedit::attr::kCode || id == doc_codec::ids::kInlineCodeMarker) return true;
        if (dynamic_cast<const docedit::WikiSyntaxAttribution*>(&a)) return true;
        if (dynamic_cast<const docedit::LinkAttribution*>(&a)) return true;
        if (dynamic_cast<const docedit::WikiLinkAttribution*>(&a)) return true;
    }
    return false;
}

}  // namespace detail_link_syntax

const docedit::AttributionPtr& sharedWikiSyntax() {
    static const docedit::AttributionPtr shared = std::make_shared<docedit::WikiSyntaxAttribution>();
    return shared;
}

void applyWikiLinkSyntax(docedit::AttributedText& text) {
    using namespace detail_link_syntax;
    if (text.isEmpty()) return;
    const QString t = text.text();
    const auto& syntax = sharedWikiSyntax();
    // Lines without the brackets are not searched: most have none (and even
    // an empty match iterator allocates the matcher's state).
    static const QRegularExpression& wikiLink = doc_codec::codecPattern(QStringLiteral("wiki_link"));
    static const QRegularExpression& webLink = doc_codec::codecPattern(QStringLiteral("web_link"));
    // One character first: far cheaper to look for than a pair.
    const bool bracket = t.contains(u'[');
    for (auto wiki = bracket && t.contains(u"[[") ? std::optional(wikiLink.globalMatch(t)) : std::nullopt;
         wiki && wiki->hasNext();) {
        const auto m = wiki->next();
        const qsizetype start = m.capturedStart(0);
        if (afterBang(t, start)) continue;
        const qsizetype end = m.capturedEnd(0);  // exclusive
        const QString inner = m.captured(1);
        const qsizetype innerStart = start + 2;
        mark(text, syntax, start, start + 1);
        mark(text, syntax, end - 2, end - 1);
        QString target = inner;
        QString label = inner;
        qsizetype labelStart = innerStart;
        const qsizetype bar = inner.indexOf(u'|');
        if (bar >= 0) {
            mark(text, syntax, innerStart, innerStart + bar);
            target = inner.left(bar);
            label = inner.mid(bar + 1);
            labelStart = innerStart + bar + 1;
        }
        target = doc_codec::codecTrimmed(target);
        if (!label.isEmpty()) {
            mark(text, std::make_shared<docedit::WikiLinkAttribution>(target), labelStart,
                 labelStart + label.size() - 1);
        }
    }
    if (!bracket || !t.contains(u"](")) return;
    static const docedit::AttributionPtr marker = docedit::named(doc_codec::ids::kInlineCodeMarker);
    for (auto web = std::optional(webLink.globalMatch(t)); web->hasNext();) {
        const auto m = web->next();
        const qsizetype start = m.capturedStart(0);
        if (afterBang(t, start)) continue;
        const qsizetype labelEnd = m.capturedEnd(1);  // exclusive
        mark(text, marker, start, start);
        mark(text, std::make_shared<docedit::LinkAttribution>(m.captured(2)), start + 1, labelEnd - 1);
        mark(text, marker, labelEnd, m.capturedEnd(0) - 1);
    }
}

void applyPlainUrlAttribution(docedit::AttributedText& text) {
    using namespace detail_link_syntax;
    if (text.isEmpty()) return;
    const QString t = text.text();
    if (!(t.contains(u':') && t.contains(u"://")) && !(t.contains(u'.') && t.contains(u"www.", Qt::CaseInsensitive))) {
        return;
    }
    auto it = doc_codec::codecPattern(QStringLiteral("plain_url")).globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        QString run = m.captured(0);
        while (!run.isEmpty() && isTrailingPunctuation(run.back())) run.chop(1);
        if (run.isEmpty()) continue;
        const int start = int(m.capturedStart(0));
        const int end = start + int(run.size()) - 1;
        if (overlapsLinkOrCode(text, start, end)) continue;
        const bool www = run.startsWith(u"www.", Qt::CaseInsensitive);
        const QString url = www ? QStringLiteral("https://") + run : run;
        text.tryAddAttribution(std::make_shared<docedit::LinkAttribution>(url), start, end);
    }
}

}  // namespace links
