#pragma once
// The footer's word count: the note's title and body read as plain text,
// counted again after each draft and load; the pane hears of a change.
#include <QtCore/QString>

class EditorContext;

class EditorWordCount {
public:
    explicit EditorWordCount(EditorContext& context);

    QString computeLivePlainText() const;
    void refreshFooterWordCount();
    int footerWordCount() const { return footerWordCount_; }

private:
    EditorContext& context_;
    int footerWordCount_ = 0;
};
