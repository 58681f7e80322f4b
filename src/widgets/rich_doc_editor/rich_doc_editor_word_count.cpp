#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"

#include "core/doc_codec/live_text.h"
#include "utils/text_stats.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QDebug>

#include <exception>

EditorWordCount::EditorWordCount(EditorContext& context) : context_(context) {}

QString EditorWordCount::computeLivePlainText() const {
    docedit::Document* document = context_.document();
    return doc_codec::computeLivePlainText(context_.params().noteTitle,
                                           document ? document->nodes() : QList<docedit::NodePtr>());
}

void EditorWordCount::refreshFooterWordCount() {
    if (!context_.mounted()) return;
    try {
        const int words = countWords(computeLivePlainText());
        if (words == footerWordCount_) return;
        footerWordCount_ = words;
        if (context_.params().onFooterWordCountChanged) context_.params().onFooterWordCountChanged(words);
    } catch (const std::exception& e) {
        qDebug() << "[WYS] word count failed:" << e.what();
    }
}
