#pragma once
// What the source editor's link command reads from a selection and writes
// back: a wiki link to a note by title, or a Markdown link to an address.
#include <QtCore/QString>

namespace links {

// What the dialog opens with for the selected text.
struct LinkDraft {
    QString text;
    QString target;
    bool operator==(const LinkDraft&) const = default;
};
// A whole wiki link gives its target and label (a|b|c: "a" and "b|c"); a
// whole Markdown link its label and target; an address starting "http" or
// "file:" both; any other text the label only.
LinkDraft parseLinkSelection(const QString& selected);

// "http", "www.", "mailto:", "file:" or "://": written as a Markdown link.
bool isLinkAddress(const QString& target);
// The address look when the dialog opens: "http", "www." or "file:" only.
bool opensAsAddress(const QString& target);

struct LinkChoice {
    // "md" or "wiki"
    QString type;
    QString target;
    QString text;
};
// "[[target]]" when the label is the target, "[[target|text]]" otherwise;
// "[text](target)" for an address.
QString linkMarkup(const LinkChoice& choice);

}  // namespace links
