#pragma once
// The organizer's prompts in both languages, as data, and the way notes are
// laid into them.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace knowledge {

struct PromptNote {
    QString title;
    QString text;
};

// Each note as a user_note element with its 1-based index and the title in
// `titleAttribute`, the text cut to `maxChars`. Title and text are escaped:
// a note must not be able to close its own element or forge another.
QString notesBlock(const QList<PromptNote>& notes, const QString& titleAttribute, int maxChars);

QString titleSystemPrompt(bool chinese, bool allMode);
QString wikiLinkSystemPrompt(bool chinese);

struct TaxonomySizes {
    QString topLevel;
    QString subTags;
    int maxTags = 0;
    int levels = 0;
};
// "concise", "detailed"; any other text is "moderate".
TaxonomySizes taxonomySizes(const QString& granularity, int noteCount);
QString taxonomyInstruction(bool chinese, const QString& existingTags, const TaxonomySizes& sizes);
QString taxonomySystemPrompt(bool chinese);

QString incrementalTagInstruction(bool chinese, const QStringList& tagNames);
QString incrementalTagSystemPrompt(bool chinese);

}  // namespace knowledge
