#pragma once
// The Topics dimension's board: every tag is a topic; a dock lists the
// topics by note count, the current topic gets a header with this week's
// activity and an AI overview, and its notes stand in one lane per role.
#include "core/ai/topic/ai_topic_service.h"
#include "theme/color_scheme.h"

#include <QCoro/QCoroTask>
#include <QtCore/QAbstractListModel>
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

struct LaneNotes {
    TopicRole role;
    QList<std::shared_ptr<NoteEntry>> notes;
};

}  // namespace topic_board

// The board as one list, so that a view makes only the rows in sight: with
// no tag anywhere a plain row per note, else a row for the dock and the
// topic's header, then each lane's header row followed by a row per note.
class TopicBoardRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1,  // "plain", "top" (dock and header), "lane" or "note"
        laneRole,                     // the lane's place on the board
        roleRole,
        labelRole,
        iconRole,
        colorRole,
        noteCountRole,  // the lane's notes
        noteIndexRole,  // the note's place in its lane or in the plain list
        lastRole,       // the lane's last note
        fileRole,
        titleRole,
        detailRole,  // the update time and up to three other tags
        roleIconRole,
        roleColorRole,
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows that stay the same notes in the same places are refreshed, not made again.
    void setContent(const QList<std::shared_ptr<NoteEntry>>& plain, const QList<topic_board::LaneNotes>& lanes,
                    const QString& topic);

private:
    struct Row {
        int lane;  // -1: a plain row, -2: the dock and header
        int note;  // -1: the lane's header
        std::shared_ptr<NoteEntry> entry;
        bool operator==(const Row&) const = default;
    };
    QList<Row> rows_;
    QList<topic_board::LaneNotes> lanes_;
    QString topic_;
};

class TopicBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool untagged READ untagged NOTIFY changed)
    Q_PROPERTY(QVariantList dock READ dockChips NOTIFY changed)
    Q_PROPERTY(QString topic READ topic NOTIFY changed)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)
    Q_PROPERTY(int newCount READ newCount NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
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
    QVariantList dockChips() const { return dock_; }
    QString topic() const { return topic_; }
    int activeCount() const { return activeCount_; }
    int newCount() const { return newCount_; }
    // The current topic's non-empty lanes in board order.
    const QList<topic_board::LaneNotes>& lanes() const { return lanes_; }
    QAbstractItemModel* rows() { return &rows_; }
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
    QList<topic_board::LaneNotes> lanes_;
    TopicBoardRows rows_;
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
