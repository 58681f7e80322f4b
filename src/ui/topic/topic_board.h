#pragma once
// The Topics dimension's board: every tag is a topic; a dock lists the
// topics by note count, the current topic gets a header with this week's
// activity and an AI overview, and its notes stand in one lane per role.
#include "core/ai/topic/ai_topic_service.h"
#include "theme/color_scheme.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

namespace topic_board {

struct Lane {
    TopicRole role;
    const char* en;
    const char* zh;
    const char* icon;
    quint32 color;
    QString label() const;
};
// In lane order; the colour marks the role wherever it shows.
const QList<Lane>& lanes();
const Lane& laneOf(TopicRole role);

struct Topic {
    QString tag;
    QList<std::shared_ptr<NoteEntry>> notes;
};
// Trimmed tag names in order of first appearance, then most notes first.
QList<Topic> topicIndex(const QList<std::shared_ptr<NoteEntry>>& notes);
// The first selected tag that is a topic, else the topic with most notes.
QString currentTopic(const QList<Topic>& index, const QStringList& selectedTags);
// The first N topics; 0: all.
QList<Topic> dock(const QList<Topic>& index, int topN);
// Newest first.
QList<std::shared_ptr<NoteEntry>> notesOf(const QList<Topic>& index, const QString& topic);
// "Top 12", or "All" for 0.
QString topNLabel(int n);

}  // namespace topic_board

class TopicBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool untagged READ untagged NOTIFY changed)
    Q_PROPERTY(QVariantList untaggedNotes READ untaggedNotes NOTIFY changed)
    Q_PROPERTY(QVariantList dock READ dockChips NOTIFY changed)
    Q_PROPERTY(QString topic READ topic NOTIFY changed)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)
    Q_PROPERTY(int newCount READ newCount NOTIFY changed)
    Q_PROPERTY(QVariantList lanes READ laneRows NOTIFY changed)
    Q_PROPERTY(int topN READ topN NOTIFY changed)
    Q_PROPERTY(QString topNLabel READ topNLabel NOTIFY changed)
    Q_PROPERTY(QVariantList topNChoices READ topNChoices NOTIFY changed)
    Q_PROPERTY(QVariantList classifyEntries READ classifyEntries CONSTANT)
    Q_PROPERTY(bool insightOpen READ insightOpen NOTIFY changed)
    Q_PROPERTY(bool insightLoading READ insightLoading NOTIFY changed)
    Q_PROPERTY(QString insightText READ insightText NOTIFY changed)
    Q_PROPERTY(bool aiConfigured READ aiConfigured NOTIFY changed)

public:
    struct Callbacks {
        std::function<void(const QString& tag)> onTagSelected;
        std::function<void(const QString& noteId, TopicRole role)> onClassify;
        std::function<void(const std::shared_ptr<NoteEntry>&)> onOpen;
        std::function<void(const QString& message)> onFailure;
    };
    explicit TopicBoardModel(QObject* parent = nullptr);
    ~TopicBoardModel() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    void setContent(QList<std::shared_ptr<NoteEntry>> notes, QStringList selectedTags, QDateTime now,
                    Brightness brightness);
    // The board went away: the next one starts from its first state.
    void reset();

    bool empty() const { return notes_.isEmpty(); }
    bool untagged() const { return !notes_.isEmpty() && index_.isEmpty(); }
    QVariantList untaggedNotes() const;
    QVariantList dockChips() const { return dock_; }
    QString topic() const { return topic_; }
    int activeCount() const { return activeCount_; }
    int newCount() const { return newCount_; }
    QVariantList laneRows() const { return lanes_; }
    int topN() const { return topN_; }
    QString topNLabel() const { return topic_board::topNLabel(topN_); }
    QVariantList topNChoices() const;
    QVariantList classifyEntries() const;
    bool insightOpen() const { return insightOpen_; }
    bool insightLoading() const { return insightLoading_; }
    QString insightText() const;
    bool aiConfigured() const;
    const QList<std::shared_ptr<NoteEntry>>& topicNotes() const { return topicNotes_; }
    // Every note the board was given (the library's current list).
    const QList<std::shared_ptr<NoteEntry>>& notes() const { return notes_; }

    Q_INVOKABLE void chipToggled(const QString& tag, bool selected);
    Q_INVOKABLE void setTopN(int n);
    Q_INVOKABLE void classify(const QString& file, const QString& role);
    Q_INVOKABLE void openNote(const QString& file);
    Q_INVOKABLE void toggleInsight();
    Q_INVOKABLE void generateInsight();

Q_SIGNALS:
    void changed();

private:
    void triggerBatchClassification();
    void rebuild();
    QCoro::Task<void> runInsight(QString topic, QList<std::shared_ptr<NoteEntry>> notes);
    std::shared_ptr<NoteEntry> noteByFile(const QString& file) const;

    QList<std::shared_ptr<NoteEntry>> notes_;
    QStringList selected_;
    QDateTime now_;
    Brightness brightness_ = Brightness::light;
    QList<topic_board::Topic> index_;
    QString topic_;
    QList<std::shared_ptr<NoteEntry>> topicNotes_;
    QVariantList dock_;
    QVariantList lanes_;
    int activeCount_ = 0;
    int newCount_ = 0;
    int topN_ = 12;
    bool insightOpen_ = false;
    bool insightLoading_ = false;
    // The model is asked for the roles once a board, for the topic shown first.
    bool batchTriggered_ = false;
    std::optional<QString> insightTopic_;
    QString insightOverview_;
    Callbacks callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
