#pragma once
// The role of a note within its topic (task, project, idea, diary, reference,
// other): the user's choice, else a cached AI answer, else a rule over the
// note's kind, title and tags. Classification reads memory only, so views
// may ask on every render.
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

class NoteEntry;

enum class TopicRole { task, project, idea, diary, reference, other };
QString topicRoleName(TopicRole role);
std::optional<TopicRole> topicRoleFromName(const QString& name);

enum class TopicClassificationSource { ai, rule, user };

struct TopicClassification {
    QString noteId;
    TopicRole role = TopicRole::other;
    double confidence = 0.0;
    QString reason;
    TopicClassificationSource source = TopicClassificationSource::rule;
    std::optional<QString> modelName;
    QDateTime time;
};

class AiTopicService : public QObject {
    Q_OBJECT
public:
    static AiTopicService& instance();
    // A test's own service in place of the process's; null restores it.
    static void setInstance(AiTopicService* service);
    explicit AiTopicService(QObject* parent = nullptr);
    ~AiTopicService() override;

    TopicClassification classify(const NoteEntry& note) const;
    std::optional<TopicClassification> userOverride(const NoteEntry& note) const;
    static TopicClassification ruleBasedClassify(const NoteEntry& note);

    // The user's role for a note, and the topic map ("ai_topic") the caller
    // stores on the note.
    std::pair<TopicClassification, Json> setUserOverride(const QString& noteId, TopicRole role);

    // Bumped after every change of the classifications.
    int changeCount() const { return changeCount_; }
    void setNowMs(std::function<qint64()> now) { nowMs_ = std::move(now); }

Q_SIGNALS:
    void classificationsChanged();

private:
    QHash<QString, TopicClassification> overrides_;
    QHash<QString, TopicClassification> cache_;
    int changeCount_ = 0;
    std::function<qint64()> nowMs_;
};
