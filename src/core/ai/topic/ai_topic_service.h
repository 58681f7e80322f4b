#pragma once
// The role of a note within its topic (task, project, idea, diary, reference,
// other): the user's choice, else a cached AI answer, else a rule over the
// note's kind, title and tags. Classification reads memory only, so views
// may ask on every render; the model is asked only by classifyBatch, and its
// answers are kept in the vault's sealed "derived/ai_topic_cache".
#include "utils/json.h"
#include "utils/ordered_map.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AiService;
class NoteEntry;

enum class TopicRole { task, project, idea, diary, reference, other };
QString topicRoleName(TopicRole role);
std::optional<TopicRole> topicRoleFromName(const QString& name);

enum class TopicClassificationSource { user, ai, rule };

struct TopicClassification {
    QString noteId;
    TopicRole role = TopicRole::other;
    double confidence = 0.0;
    QString reason;
    TopicClassificationSource source = TopicClassificationSource::rule;
    std::optional<QString> modelName;
    QDateTime time;

    Json toCacheJson() const;
    static TopicClassification fromCacheJson(const QString& noteId, const Json& map);
};

// The open vault's sealed blobs, by key.
struct TopicCacheStore {
    std::function<QCoro::Task<void>(QString key, QByteArray bytes)> write;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString key)> read;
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

    // Loads the vault's cached classifications into memory; nothing held is dropped.
    QCoro::Task<void> init(QString vaultFolder, TopicCacheStore store);
    // Asks the model for the roles of up to 50 notes that have none yet, five
    // a request, `priorityIds` first; never throws.
    QCoro::Task<void> classifyBatch(QList<std::shared_ptr<NoteEntry>> notes, QStringList priorityIds);

    static QString buildBatchSystemPrompt(bool chinese);
    static QString buildBatchUserPrompt(const QList<std::shared_ptr<NoteEntry>>& chunk, bool chinese);
    static QList<TopicClassification> parseBatchReply(const QString& reply, const QList<std::shared_ptr<NoteEntry>>& chunk,
                                                      const QString& model, qint64 nowMs);

    // Bumped after every change of the classifications; loading the cache leaves it.
    int revision() const { return revision_; }
    void setNowMs(std::function<qint64()> now) { nowMs_ = std::move(now); }
    void setAiService(AiService* ai) { ai_ = ai; }
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    // Follows the app's AI language; tests fix it.
    void setChinese(std::function<bool()> chinese) { chinese_ = std::move(chinese); }

Q_SIGNALS:
    void classificationsChanged();

private:
    QCoro::Task<void> saveCache();
    AiService& ai() const;

    QHash<QString, TopicClassification> overrides_;
    OrderedMap<QString, TopicClassification> cache_;
    std::optional<QString> derivedFolder_;
    TopicCacheStore store_;
    int revision_ = 0;
    std::function<qint64()> nowMs_;
    AiService* ai_ = nullptr;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::function<bool()> chinese_;
};
