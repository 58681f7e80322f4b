#include "core/doc_editor/text_boundaries.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace docedit {

namespace {

bool isAsciiFast(const QString& text, int from, int to) {
    const QChar* d = text.constData();
    for (int i = std::max(0, from); i < std::min(int(text.size()), to); ++i) {
        const char16_t c = d[i].unicode();
        if (c >= 0x80 || c == u'\r') return false;
    }
    return true;
}

}  // namespace

int nextGraphemeBoundary(const QString& text, int offset) {
    const int n = int(text.size());
    if (offset >= n) return n;
    offset = std::max(offset, 0);
    // Plain ASCII (no CR LF pair) steps one unit; skips the ICU-style finder on the hot path.
    if (isAsciiFast(text, offset, offset + 2)) return offset + 1;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(offset);
    const int next = int(f.toNextBoundary());
    return next < 0 ? n : next;
}

int previousGraphemeBoundary(const QString& text, int offset) {
    const int n = int(text.size());
    if (offset <= 0) return 0;
    offset = std::min(offset, n);
    if (isAsciiFast(text, offset - 2, offset)) return offset - 1;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(offset);
    const int prev = int(f.toPreviousBoundary());
    return prev < 0 ? 0 : prev;
}

int snapToGraphemeBoundary(const QString& text, int offset) {
    const int n = int(text.size());
    offset = std::clamp(offset, 0, n);
    if (offset == 0 || offset == n) return offset;
    if (isAsciiFast(text, offset - 1, offset + 1)) return offset;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(offset);
    if (f.isAtBoundary()) return offset;
    const int prev = int(f.toPreviousBoundary());
    return prev < 0 ? 0 : prev;
}

int nextWordBoundary(const QString& text, int offset) {
    const int n = int(text.size());
    if (offset >= n) return n;
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(std::max(offset, 0));
    // Skip to the end of the next word, not the start of the gap after it.
    while (true) {
        const int b = int(f.toNextBoundary());
        if (b < 0) return n;
        if (f.boundaryReasons() & QTextBoundaryFinder::EndOfItem) return b;
        if (b >= n) return n;
    }
}

int previousWordBoundary(const QString& text, int offset) {
    if (offset <= 0) return 0;
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(std::min(offset, int(text.size())));
    while (true) {
        const int b = int(f.toPreviousBoundary());
        if (b <= 0) return 0;
        if (f.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return b;
    }
}

}  // namespace docedit
