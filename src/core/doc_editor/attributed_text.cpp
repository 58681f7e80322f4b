#include "core/doc_editor/attributed_text.h"

#include <QtCore/QSet>

#include <algorithm>

namespace docedit {

bool InlineMathPlaceholder::equals(const InlinePlaceholder& other) const {
    auto o = dynamic_cast<const InlineMathPlaceholder*>(&other);
    return o && o->latex == latex;
}

QString InlineMathPlaceholder::toString() const {
    return QStringLiteral("InlineMathPlaceholder(%1)").arg(latex);
}

bool AttributionSpan::operator==(const AttributionSpan& o) const {
    return start == o.start && end == o.end && sameAttribution(attribution, o.attribution);
}

AttributedText::AttributedText(QString text, const QList<AttributionSpan>& spans)
    : text_(std::move(text)) {
    for (const auto& s : spans) addAttribution(s.attribution, s.start, s.end);
}

void AttributedText::sortSpans() {
    const auto less = [](const AttributionSpan& a, const AttributionSpan& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    };
    // Spans are nearly always in order already, or one added span out of it:
    // a stable insertion sort moves only that one and allocates nothing.
    if (std::is_sorted(spans_.cbegin(), spans_.cend(), less)) return;
    if (spans_.size() > 64) {
        std::stable_sort(spans_.begin(), spans_.end(), less);
        return;
    }
    AttributionSpan* d = spans_.data();
    for (qsizetype i = 1; i < spans_.size(); ++i) {
        if (!less(d[i], d[i - 1])) continue;
        AttributionSpan moving = std::move(d[i]);
        qsizetype j = i;
        for (; j > 0 && less(moving, d[j - 1]); --j) d[j] = std::move(d[j - 1]);
        d[j] = std::move(moving);
    }
}

void AttributedText::mergeEqualSpans() {
    sortSpans();
    // Merged in place: the spans kept so far are the first `kept`.
    qsizetype kept = 0;
    AttributionSpan* d = spans_.data();
    for (qsizetype i = 0; i < spans_.size(); ++i) {
        AttributionSpan& s = d[i];
        if (s.end < s.start) continue;
        bool merged = false;
        // Spans are sorted by start, so only an earlier span can absorb this one.
        for (qsizetype j = kept - 1; j >= 0; --j) {
            if (d[j].end + 1 >= s.start && sameAttribution(d[j].attribution, s.attribution)) {
                d[j].end = std::max(d[j].end, s.end);
                merged = true;
                break;
            }
        }
        if (merged) continue;
        if (kept != i) d[kept] = std::move(s);
        ++kept;
    }
    spans_.resize(kept);
    sortSpans();
}

void AttributedText::addAttribution(const AttributionPtr& a, int start, int end, bool overwriteConflicting) {
    if (!a || text_.isEmpty()) return;
    start = std::clamp(start, 0, length() - 1);
    end = std::clamp(end, 0, length() - 1);
    if (end < start) return;
    for (const auto& s : std::as_const(spans_)) {
        if (s.end < start || s.start > end) continue;
        if (s.attribution->canCoexistWith(*a) && a->canCoexistWith(*s.attribution)) continue;
        if (!overwriteConflicting) {
            throw IncompatibleAttributionError(QStringLiteral("%1 conflicts with %2 over %3..%4")
                                                   .arg(a->toString(), s.attribution->toString())
                                                   .arg(start)
                                                   .arg(end));
        }
    }
    if (overwriteConflicting) {
        removeAttributionsWhere(
            [&](const Attribution& x) { return !(x.canCoexistWith(*a) && a->canCoexistWith(x)); }, start, end);
    }
    // Every change leaves the spans sorted with no two equal ones meeting, so
    // a span that meets no equal one merges with nothing: it only goes in after
    // the spans not greater than it, where the sort would put it.
    bool meetsEqual = false;
    for (const auto& s : std::as_const(spans_)) {
        if (s.start <= end + 1 && start <= s.end + 1 && sameAttribution(s.attribution, a)) {
            meetsEqual = true;
            break;
        }
    }
    if (!meetsEqual) {
        const auto at = std::upper_bound(spans_.cbegin(), spans_.cend(), std::pair(start, end),
                                         [](const std::pair<int, int>& v, const AttributionSpan& s) {
                                             return v.first != s.start ? v.first < s.start : v.second < s.end;
                                         });
        spans_.insert(at - spans_.cbegin(), {a, start, end});
        return;
    }
    spans_.append({a, start, end});
    mergeEqualSpans();
}

bool AttributedText::tryAddAttribution(const AttributionPtr& a, int start, int end) noexcept {
    try {
        addAttribution(a, start, end);
        return true;
    } catch (...) {
        return false;
    }
}

void AttributedText::removeAttributionsWhere(const std::function<bool(const Attribution&)>& pred, int start,
                                             int end) {
    QList<AttributionSpan> out;
    out.reserve(spans_.size());
    for (const auto& s : std::as_const(spans_)) {
        if (s.end < start || s.start > end || !pred(*s.attribution)) {
            out.append(s);
            continue;
        }
        if (s.start < start) out.append({s.attribution, s.start, start - 1});
        if (s.end > end) out.append({s.attribution, end + 1, s.end});
    }
    spans_ = std::move(out);
    sortSpans();
}

void AttributedText::removeAttribution(const AttributionPtr& a, int start, int end) {
    removeAttributionsWhere([&](const Attribution& x) { return x.equals(*a); }, start, end);
}

void AttributedText::toggleAttribution(const AttributionPtr& a, int start, int end) {
    if (hasAttributionThroughout(a, start, end)) {
        removeAttribution(a, start, end);
    } else {
        addAttribution(a, start, end);
    }
}

bool AttributedText::hasAttributionAt(int offset, const AttributionPtr& a) const {
    for (const auto& s : spans_) {
        if (s.start <= offset && offset <= s.end && sameAttribution(s.attribution, a)) return true;
    }
    return false;
}

bool AttributedText::hasAttributionIdAt(int offset, const QString& id) const {
    for (const auto& s : spans_) {
        if (s.start <= offset && offset <= s.end && s.attribution->id() == id) return true;
    }
    return false;
}

AttributionList AttributedText::attributionsAt(int offset) const {
    AttributionList out;
    for (const auto& s : spans_) {
        if (s.start <= offset && offset <= s.end) out.append(s.attribution);
    }
    return out;
}

bool AttributedText::hasAttributionThroughout(const AttributionPtr& a, int start, int end) const {
    if (end < start) return false;
    // Equal spans are merged, so one span must cover the whole range.
    for (const auto& s : spans_) {
        if (s.start <= start && end <= s.end && sameAttribution(s.attribution, a)) return true;
    }
    return false;
}

QList<AttributionSpan> AttributedText::spansIn(int start, int end) const {
    QList<AttributionSpan> out;
    for (const auto& s : spans_) {
        if (s.end < start || s.start > end) continue;
        out.append({s.attribution, std::max(s.start, start), std::min(s.end, end)});
    }
    return out;
}

std::optional<AttributionSpan> AttributedText::spanWithIdAt(int offset, const QString& id) const {
    for (const auto& s : spans_) {
        if (s.start <= offset && offset <= s.end && s.attribution->id() == id) return s;
    }
    return std::nullopt;
}

void AttributedText::insert(int offset, const QString& text, const AttributionList& attrs) {
    if (text.isEmpty()) return;
    offset = std::clamp(offset, 0, length());
    const int n = int(text.size());
    text_.insert(offset, text);
    for (auto& s : spans_) {
        if (s.end < offset) continue;  // wholly before: stays
        if (s.start >= offset) {
            s.start += n;
            s.end += n;
        } else {
            s.end += n;  // starts before and covers `offset`: grows over the insertion
        }
    }
    if (!placeholders_.isEmpty()) {
        QMap<int, PlaceholderPtr> moved;
        for (auto it = placeholders_.cbegin(); it != placeholders_.cend(); ++it) {
            moved.insert(it.key() >= offset ? it.key() + n : it.key(), it.value());
        }
        placeholders_ = std::move(moved);
    }
    for (const auto& a : attrs) addAttribution(a, offset, offset + n - 1, true);
}

void AttributedText::insert(int offset, const AttributedText& other) {
    offset = std::clamp(offset, 0, length());
    insert(offset, other.text_);
    for (auto it = other.placeholders_.cbegin(); it != other.placeholders_.cend(); ++it) {
        placeholders_.insert(offset + it.key(), it.value());
    }
    // The inserted text keeps exactly its own spans: remove what grew over it.
    const int n = other.length();
    if (n == 0) return;
    QList<AttributionSpan> out;
    for (const auto& s : std::as_const(spans_)) {
        if (s.start < offset && s.end >= offset + n) {
            out.append({s.attribution, s.start, offset - 1});
            out.append({s.attribution, offset + n, s.end});
        } else {
            out.append(s);
        }
    }
    for (const auto& s : other.spans_) out.append({s.attribution, s.start + offset, s.end + offset});
    spans_ = std::move(out);
    mergeEqualSpans();
}

void AttributedText::insertPlaceholder(int offset, const PlaceholderPtr& p, const AttributionList& attrs) {
    offset = std::clamp(offset, 0, length());
    insert(offset, QString(QChar(kPlaceholderChar)), attrs);
    placeholders_.insert(offset, p);
}

void AttributedText::remove(int start, int endExclusive) {
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    const int n = endExclusive - start;
    if (n == 0) return;
    text_.remove(start, n);
    QList<AttributionSpan> out;
    for (const auto& s : std::as_const(spans_)) {
        if (s.end < start) {
            out.append(s);
        } else if (s.start >= endExclusive) {
            out.append({s.attribution, s.start - n, s.end - n});
        } else {
            const int ns = std::min(s.start, start);
            const int ne = s.end >= endExclusive ? s.end - n : start - 1;
            if (ne >= ns) out.append({s.attribution, ns, ne});
        }
    }
    spans_ = std::move(out);
    if (!placeholders_.isEmpty()) {
        QMap<int, PlaceholderPtr> moved;
        for (auto it = placeholders_.cbegin(); it != placeholders_.cend(); ++it) {
            if (it.key() < start) {
                moved.insert(it.key(), it.value());
            } else if (it.key() >= endExclusive) {
                moved.insert(it.key() - n, it.value());
            }
        }
        placeholders_ = std::move(moved);
    }
    mergeEqualSpans();
}

void AttributedText::replace(int start, int endExclusive, const QString& text, const AttributionList& attrs) {
    remove(start, endExclusive);
    insert(start, text, attrs);
}

AttributedText AttributedText::copy(int start, int endExclusive) const {
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    AttributedText out(text_.mid(start, endExclusive - start));
    for (const auto& s : spans_) {
        if (s.end < start || s.start >= endExclusive) continue;
        out.spans_.append({s.attribution, std::max(s.start, start) - start, std::min(s.end, endExclusive - 1) - start});
    }
    for (auto it = placeholders_.lowerBound(start); it != placeholders_.cend() && it.key() < endExclusive; ++it) {
        out.placeholders_.insert(it.key() - start, it.value());
    }
    out.sortSpans();
    return out;
}

std::pair<AttributedText, AttributedText> AttributedText::split(int offset) const {
    return {copy(0, offset), copy(offset, length())};
}

QList<AttributedText::Run> AttributedText::runs() const {
    QList<Run> out;
    if (text_.isEmpty()) return out;
    QList<int> cuts{0, length()};
    for (const auto& s : spans_) {
        cuts.append(s.start);
        cuts.append(s.end + 1);
    }
    for (auto it = placeholders_.cbegin(); it != placeholders_.cend(); ++it) {
        cuts.append(it.key());
        cuts.append(it.key() + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const int a = cuts[i];
        const int b = cuts[i + 1];
        if (a < 0 || b > length() || a >= b) continue;
        Run r{a, b, attributionsAt(a), placeholders_.value(a)};
        // Neighbouring runs with the same marks and no placeholder join up.
        if (!out.isEmpty() && !r.placeholder && !out.last().placeholder && out.last().end == a) {
            const auto& prev = out.last().attributions;
            bool same = prev.size() == r.attributions.size();
            for (const auto& x : r.attributions) same = same && containsAttribution(prev, x);
            if (same) {
                out.last().end = b;
                continue;
            }
        }
        out.append(r);
    }
    return out;
}

bool AttributedText::operator==(const AttributedText& o) const {
    if (text_ != o.text_ || spans_.size() != o.spans_.size() || placeholders_.size() != o.placeholders_.size())
        return false;
    for (int i = 0; i < spans_.size(); ++i) {
        if (!(spans_[i] == o.spans_[i])) {
            // Order among spans with the same range is not significant.
            bool found = false;
            for (const auto& s : o.spans_) found = found || s == spans_[i];
            if (!found) return false;
        }
    }
    for (auto it = placeholders_.cbegin(); it != placeholders_.cend(); ++it) {
        auto other = o.placeholders_.value(it.key());
        if (!other || !other->equals(*it.value())) return false;
    }
    return true;
}

QString AttributedText::toDebugString() const {
    QString out = QLatin1Char('"') + text_ + QLatin1Char('"');
    for (const auto& s : spans_) {
        out += QStringLiteral(" [%1 %2..%3]").arg(s.attribution->toString()).arg(s.start).arg(s.end);
    }
    return out;
}

}  // namespace docedit
