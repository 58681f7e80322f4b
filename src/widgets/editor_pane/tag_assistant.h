#pragma once
// The small bubble that offers tags for an untagged note a few seconds after
// it opens: up to three recommendations of the tag store's providers, each
// accepted or rejected, all accepted at once, dismissed for the note or
// switched off for good. It hides after a quiet while and looks again after
// the source text changes. Notes behind a note password or masked are never
// looked at, so their text goes to no provider.
#include "core/tags/tag_recommendation.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class EditorPaneState;

// Makes a tag the graph lacks (id and name the text, a suggested style);
// true when it was made, the caller then saves the styles.
bool ensureTagInGraph(const QString& tagId, qint64 nowMs, QObject* context);

class TagAssistantState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the editor pane")
    // The bubble shows: visible with at least one recommendation.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // {tagId, name, reasons} per recommendation, in the order received.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool aiPill READ aiPill NOTIFY changed)
    Q_PROPERTY(bool rulePill READ rulePill NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kFirstCheck{8000};
    static constexpr std::chrono::milliseconds kRecheck{3000};
    static constexpr std::chrono::milliseconds kAutoHide{15000};
    static constexpr int kMaxShown = 3;

    using Recommend = std::function<QCoro::Task<QList<TagRecommendation>>(QString content, QStringList tags,
                                                                         QString noteId, QString title)>;

    TagAssistantState(EditorPaneState* pane, std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock);
    // The tag store's providers unless a test gives its own.
    void setRecommend(Recommend recommend) { recommend_ = std::move(recommend); }

    bool visible() const { return visible_; }
    bool dismissed() const { return dismissed_; }
    bool shown() const { return visible_ && !recs_.isEmpty(); }
    const QList<TagRecommendation>& recommendations() const { return recs_; }
    QVariantList chips() const;
    bool aiPill() const;
    bool rulePill() const;
    QVariantMap texts() const;
    // A chip's name: the suggested name, else the stored tag's, else the id.
    QString displayName(const TagRecommendation& r) const;

    // After the pane's first frame and after a note switch: the first look
    // in 8 seconds.
    void start();
    // After a change of the source text: a look 3 seconds after the last.
    void maybeRetrigger();
    // Forgets the note shown before: timers, flags and list.
    void resetForNote();
    // The pane says it shows a note: true, after a reset, when it is
    // another note than the one looked at; the same note again (another
    // editing mode, a rescan's fresh entry) keeps what the user chose.
    bool noteShown();
    QCoro::Task<void> check();

    Q_INVOKABLE void accept(const QString& tagId);
    Q_INVOKABLE void reject(const QString& tagId);
    Q_INVOKABLE void acceptAll();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void disableForGood();
    // Any interaction with the bubble (a drag starts, a button) restarts the
    // 15 seconds while it shows.
    Q_INVOKABLE void interacted();
    // `value` within [min, max], or min when the bounds cross.
    Q_INVOKABLE static double clampLoose(double value, double min, double max);

Q_SIGNALS:
    void changed();

private:
    bool looksAtNote() const;
    void startAutoHide();
    void remove(const QString& tagId);
    void recordDecision(const TagRecommendation& r, bool accepted);

    EditorPaneState* pane_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    Recommend recommend_;
    bool visible_ = false;
    bool dismissed_ = false;
    QList<TagRecommendation> recs_;
    // The file of the note looked at.
    QString noteFile_;
    std::unique_ptr<TimerSource::Handle> firstTimer_;
    std::unique_ptr<TimerSource::Handle> recheckTimer_;
    std::unique_ptr<TimerSource::Handle> autoHideTimer_;
    // A look started for an earlier note changes nothing when it answers.
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
