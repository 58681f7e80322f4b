#include "core/knowledge/knowledge_transaction.h"

#include <QtCore/QUuid>

namespace tessik::detail_knowledge_transaction {

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace tessik::detail_knowledge_transaction

QString changeFieldName(ChangeField field) {
    switch (field) {
        case ChangeField::noteTags: return QStringLiteral("noteTags");
        case ChangeField::noteTitle: return QStringLiteral("noteTitle");
        case ChangeField::noteWikilink: return QStringLiteral("noteWikilink");
        case ChangeField::tagCreate: return QStringLiteral("tagCreate");
        case ChangeField::tagDelete: return QStringLiteral("tagDelete");
        case ChangeField::tagParent: return QStringLiteral("tagParent");
        case ChangeField::tagStyle: return QStringLiteral("tagStyle");
    }
    return QString();
}

ChangeRecord ChangeRecord::forNote(const QString& noteId, ChangeField field, Json oldValue, Json newValue) {
    ChangeRecord r;
    r.id = tessik::detail_knowledge_transaction::freshId();
    r.noteId = noteId;
    r.field = field;
    r.oldValue = std::move(oldValue);
    r.newValue = std::move(newValue);
    return r;
}

ChangeRecord ChangeRecord::forTag(const QString& tagId, ChangeField field, Json oldValue, Json newValue) {
    ChangeRecord r;
    r.id = tessik::detail_knowledge_transaction::freshId();
    r.tagId = tagId;
    r.field = field;
    r.oldValue = std::move(oldValue);
    r.newValue = std::move(newValue);
    return r;
}

Json ChangeRecord::toJson() const {
    Json out = Json::object();
    out["id"] = json::toStd(id);
    if (noteId) out["noteId"] = json::toStd(*noteId);
    if (tagId) out["tagId"] = json::toStd(*tagId);
    out["field"] = json::toStd(changeFieldName(field));
    out["oldValue"] = oldValue;
    out["newValue"] = newValue;
    return out;
}

KnowledgeApplyTransaction::KnowledgeApplyTransaction(std::shared_ptr<TimerSource> timers)
    : timers_(std::move(timers)), id_(tessik::detail_knowledge_transaction::freshId()) {}

void KnowledgeApplyTransaction::markApplied() {
    applied_ = true;
    cancelTimer();
    // A fresh flag per window: the old timer's expiry must not end the new one.
    running_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> running = running_;
    timer_ = timers_->startSingleShot(kUndoWindow, [running] {
        if (std::shared_ptr<bool> r = running.lock()) *r = false;
    });
}

void KnowledgeApplyTransaction::cancelTimer() {
    timer_.reset();
    *running_ = false;
}
