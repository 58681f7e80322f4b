#pragma once
// The one walk of a text run that the Markdown and LaTeX writers share:
// spans sorted by start (of equal starts the longer first, else as given), an opening at a
// span's start and a closing after its last character, at one position the
// closings before the openings, and the characters under inline math left
// out (its opening carries the formula). Closings at one position come in
// the reverse order of their openings, so a span that holds another closes
// after it and the written form nests as the spans do.
#include "export/models/export_document.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <functional>

namespace span_walk {

struct Callbacks {
    std::function<void(QStringView text)> writeText;
    std::function<void(const ExportSpan& span)> open;
    std::function<void(const ExportSpan& span)> close;
};

// The spans of the run sorted by start, the longer first at one start, stable.
QList<ExportSpan> sortedSpans(const QList<ExportSpan>& spans);

// Walks `spans` (already in the order wanted) over `text`.
void walk(const QString& text, const QList<ExportSpan>& spans, const Callbacks& callbacks);

}  // namespace span_walk
