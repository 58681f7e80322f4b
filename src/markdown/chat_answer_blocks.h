#pragma once
// An assistant's answer as the chat lays it out: its Markdown (the GitHub
// set alone) read into our own blocks, and while it streams, read a settled
// part at a time so a batch costs what its last block does.
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

// An answer's Markdown as the blocks the bubble lays out: {"kind": "rich" |
// "code" | "rule" | "image" | ..., "html", "text"}.
QVariantList chatAnswerBlocks(const QString& markdown, const QColor& textColor);

// Where a streaming answer's Markdown, read from `from` (0 or an earlier
// result), last splits into parts that read the same alone as together: the
// start of a line that opens a new block after a blank line, outside code
// fences. `from` when there is none; -1 when the text needs reading whole
// (link definitions and footnotes reach back, HTML blocks span blank lines).
qsizetype chatAnswerStableEnd(const QString& markdown, qsizetype from);

// Blocks read from separately read parts joined: rich runs meeting at the seam become one.
void appendChatAnswerBlocks(QVariantList& to, const QVariantList& more);

// A streaming answer's reader: what has settled is kept, only the text after it is read again.
class ChatAnswerStreamReader {
public:
    explicit ChatAnswerStreamReader(QColor textColor = Qt::black);
    // The blocks of the answer so far, as chatAnswerBlocks would read them whole.
    QVariantList read(const QString& content);

private:
    QColor color_;
    QString settled_;
    QVariantList blocks_;
    bool whole_ = false;
};
