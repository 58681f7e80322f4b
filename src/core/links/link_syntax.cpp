#include "core/links/link_syntax.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/hand_patterns.h"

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
    // Lines without the brackets are not searched: most have none. One
    // character first: far cheaper to look for than a pair. The patterns
    // (hand_patterns.h) match nothing in text that is not valid UTF-16.
    const bool bracket = t.contains(u'[');
    const bool wiki = bracket && t.contains(u"[[");
    const bool web = bracket && t.contains(u"](");
    if ((!wiki && !web) || !QStringView(t).isValidUtf16()) return;
    for (auto m = wiki ? doc_codec::hand_patterns::wikiLink(t, 0) : std::nullopt; m;
         m = doc_codec::hand_patterns::wikiLink(t, m->end)) {
        const qsizetype start = m->start;
        if (afterBang(t, start)) continue;
        const qsizetype end = m->end;  // exclusive
        const QString inner = t.sliced(m->groupStart, m->groupEnd - m->groupStart);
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
    if (!web) return;
    static const docedit::AttributionPtr marker = docedit::named(doc_codec::ids::kInlineCodeMarker);
    for (auto m = doc_codec::hand_patterns::webLink(t, 0); m; m = doc_codec::hand_patterns::webLink(t, m->end)) {
        const qsizetype start = m->start;
        if (afterBang(t, start)) continue;
        const qsizetype labelEnd = m->groupEnd;  // exclusive
        mark(text, marker, start, start);
        mark(text, std::make_shared<docedit::LinkAttribution>(t.sliced(labelEnd + 2, m->end - 1 - (labelEnd + 2))),
             start + 1, labelEnd - 1);
        mark(text, marker, labelEnd, m->end - 1);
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
