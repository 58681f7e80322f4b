#pragma once
// An accepted AI answer as a small editor draft: lead-ins such as "Here is
// the rewritten text:" dropped, Markdown kept whole as one raw block for the
// editor's own reader, plain prose one paragraph per paragraph.
#include <QtCore/QString>

#include <functional>

class AiWriteBackService {
public:
    // The draft JSON text ("qvnote.draft", payload "blocks_v1_sub").
    // `newNodeId` gives ids unique in the open document.
    static QString textToDraftJson(const QString& text, const std::function<QString()>& newNodeId);

    static QString stripPreamble(const QString& text);
    static bool containsMarkdown(const QString& text);
};
