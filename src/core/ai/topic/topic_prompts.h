#pragma once
// The topic services' prompts in both languages, as data, and the way notes
// are laid into them. A note's title and tags are the user's text: they stay
// on their own line and cannot close the element they sit in.
#include "core/ai/topic/ai_topic_service.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace topic_prompts {

// One text in both languages.
struct Bilingual {
    const char* en;
    const char* zh;
    QString in(bool chinese) const { return QString::fromUtf8(chinese ? zh : en); }
};

// The role batch: one system prompt, and a chunk's notes.
extern const Bilingual kRoleSystem;
struct RoleNote {
    QString id;
    QString title;
    QString kind;  // empty for a plain note
    QStringList tags;
};
QString roleUserPrompt(const QList<RoleNote>& chunk, bool chinese);

// Naming a discovered cluster.
extern const Bilingual kNamingSystem;
struct NamedNote {
    QString title;
    QStringList tags;
};
QString namingUserPrompt(const QList<NamedNote>& notes, bool chinese);

// A topic's overview and a period's summary.
extern const Bilingual kInsightSystem;
extern const Bilingual kPhaseSystem;
struct DigestLine {
    TopicRole role = TopicRole::other;
    QString title;
    QString snippet;  // empty: no line of its own
};
QString insightUserPrompt(const QString& topic, qsizetype noteCount, const QList<DigestLine>& newest, bool chinese);
QString phaseUserPrompt(const QString& topic, const QString& periodLabel, const QList<DigestLine>& digests, bool chinese);

// A user text as one line: line breaks become spaces.
QString oneLine(const QString& text);
// A text inside <note_content>: a closing tag of that element is written
// with entities, so it does not end the element.
QString contentText(const QString& text);

}  // namespace topic_prompts
