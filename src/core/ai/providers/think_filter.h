#pragma once
// Removes a reasoning model's thinking ("<think>…</think>", any letter case)
// from answers: whole texts, and streams piece by piece, where the end of a
// piece that may start a tag is held back until the next piece tells.
#include <QtCore/QString>

struct ThinkFilterResult {
    QString output;    // text to emit now
    bool inThink = false;
    QString pending;   // held back: may be the start of a tag
};

namespace think_filter {

ThinkFilterResult filterChunk(const QString& chunk, bool inThink, const QString& pending);
QString stripThinkingTags(const QString& text);

// The state of one stream.
class Stream {
public:
    // The text of `chunk` to emit now (possibly empty).
    QString feed(const QString& chunk);
    // At the end of the stream: what is still held back outside a thinking
    // block ("x <" must not lose its "<").
    QString finish();
    bool inThink() const { return inThink_; }

private:
    bool inThink_ = false;
    QString pending_;
};

}  // namespace think_filter
