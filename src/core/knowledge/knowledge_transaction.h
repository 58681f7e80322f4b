#pragma once
// One batch of organizer changes as it can be taken back: the records of
// what each step wrote, and the five minutes in which an undo is offered.
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

enum class ChangeField { noteTags, noteTitle, noteWikilink, tagCreate, tagDelete, tagParent, tagStyle };

QString changeFieldName(ChangeField field);

struct ChangeRecord {
    QString id;
    std::optional<QString> noteId;
    std::optional<QString> tagId;
    ChangeField field = ChangeField::noteTags;
    Json oldValue = Json::object();
    Json newValue = Json::object();

    // A fresh id for every record made.
    static ChangeRecord forNote(const QString& noteId, ChangeField field, Json oldValue, Json newValue);
    static ChangeRecord forTag(const QString& tagId, ChangeField field, Json oldValue, Json newValue);
    Json toJson() const;
};

class KnowledgeApplyTransaction {
public:
    static constexpr std::chrono::seconds kUndoWindow{300};

    explicit KnowledgeApplyTransaction(std::shared_ptr<TimerSource> timers = TimerSource::system());
    KnowledgeApplyTransaction(const KnowledgeApplyTransaction&) = delete;
    KnowledgeApplyTransaction& operator=(const KnowledgeApplyTransaction&) = delete;

    const QString& id() const { return id_; }
    const QList<ChangeRecord>& changes() const { return changes_; }
    bool applied() const { return applied_; }

    void addChange(ChangeRecord record) { changes_.append(std::move(record)); }
    // Opens a new undo window from now.
    void markApplied();
    void cancelTimer();
    // Only while applied and inside the window; false for good after it ends.
    bool canUndo() const { return applied_ && timer_ && *running_; }

private:
    std::shared_ptr<TimerSource> timers_;
    QString id_;
    QList<ChangeRecord> changes_;
    bool applied_ = false;
    std::unique_ptr<TimerSource::Handle> timer_;
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};
