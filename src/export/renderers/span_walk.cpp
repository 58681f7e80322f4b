#include "export/renderers/span_walk.h"

#include <QtCore/QSet>

#include <algorithm>
#include <map>
#include <vector>

namespace span_walk {

QList<ExportSpan> sortedSpans(const QList<ExportSpan>& spans) {
    QList<ExportSpan> out = spans;
    // Of spans that start together the longer opens first, so it closes last.
    std::stable_sort(out.begin(), out.end(), [](const ExportSpan& a, const ExportSpan& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    return out;
}

void walk(const QString& text, const QList<ExportSpan>& spans, const Callbacks& callbacks) {
    const qsizetype length = text.size();
    QSet<qsizetype> math;
    for (const ExportSpan& s : spans) {
        if (s.type != ExportSpanType::mathInline) continue;
        for (qsizetype i = std::max(0, s.start); i <= s.end && i < length; ++i) math.insert(i);
    }
    // Position -> (closings, openings) as indices into spans.
    std::map<qint64, std::pair<std::vector<int>, std::vector<int>>> markers;
    for (int i = 0; i < spans.size(); ++i) {
        markers[spans[i].start].second.push_back(i);
        markers[qint64(spans[i].end) + 1].first.push_back(i);
    }
    auto write = [&](qsizetype from, qsizetype to) {
        to = std::min(to, length);
        if (from >= to) return;
        if (math.isEmpty()) {
            callbacks.writeText(QStringView(text).mid(from, to - from));
            return;
        }
        qsizetype runStart = from;
        for (qsizetype i = from; i < to; ++i) {
            if (!math.contains(i)) continue;
            if (runStart < i) callbacks.writeText(QStringView(text).mid(runStart, i - runStart));
            runStart = i + 1;
        }
        if (runStart < to) callbacks.writeText(QStringView(text).mid(runStart, to - runStart));
    };
    qsizetype cursor = 0;
    for (auto& [position, lists] : markers) {
        if (position > cursor) {
            write(cursor, position);
        }
        std::vector<int>& closings = lists.first;
        std::sort(closings.begin(), closings.end(), std::greater<int>());
        for (int i : closings) callbacks.close(spans[i]);
        for (int i : lists.second) callbacks.open(spans[i]);
        if (position > cursor) cursor = qsizetype(position);
    }
    if (cursor < length) write(cursor, length);
}

}  // namespace span_walk
