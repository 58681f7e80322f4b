// Draft emission and the draft poll of the rich editor's state.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/ime.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

#include <stdexcept>

namespace detail_rich_doc_editor_drafts {

using Ms = std::chrono::milliseconds;

constexpr Ms kIdlePollInterval{500};
constexpr int kIdleTicksBeforeSlowing = 6;
constexpr qint64 kTypingThresholdMs = 350;
constexpr qint64 kHeadingTypingThresholdMs = 50;
constexpr qint64 kMaxDraftIntervalMs = 3000;

// Whether a draft text ends its root list with the Markdown block of the
// wrapped form (inside a JSON string the quotes would be escaped).
bool carriesRawMarkdown(const QByteArray& draft) { return draft.contains("\"_raw_md\"]"); }

// A raw Markdown block with its envelope, written the way the envelope
// writes every block.
QByteArray rawBlock(const char* id, const QString& markdown) {
    Json content = Json::object();
    content["raw_kind"] = "markdown";
    content["raw"] = json::toStd(markdown);
    Json block = Json::object();
    block["id"] = id;
    block["type"] = "raw";
    block["content"] = std::move(content);
    return doc_codec::encodeBlock(block);
}

bool startsWithHeadingMark(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i < text.size() && (text.at(i) == u'#' || text.at(i) == QChar(0xFF03));
}

}  // namespace detail_rich_doc_editor_drafts

bool isFlushDraftReasonUrgent(const QString& reason) {
    return reason == u"dispose_flush" || reason == u"force_cache_refresh";
}

std::optional<doc_codec::DraftPayload> RichDocEditorState::assembleIncrementalDraftJson(bool force) {
    blocks::SideTablesScope tables(sideTables_);
    if (isLoading_ || !document_) return std::nullopt;
    return blockCache_.assemble(document_->nodes(), force, nowMs());
}

std::optional<doc_codec::DraftPayload> RichDocEditorState::peekDraft(bool force) {
    std::optional<doc_codec::DraftPayload> payload = assembleIncrementalDraftJson(force);
    // The cache now holds this draft as the last one; were it left so, the
    // tick would find nothing new and the owner would keep an older draft
    // (a heading's placeholder in the outline, text not saved). The owner's
    // next assembly is told instead; a peek still finds "nothing new" after
    // a peek, so its caller can ask for the full assembly (alignment).
    if (payload) ownerBehind_ = true;
    return payload;
}

std::optional<doc_codec::DraftPayload> RichDocEditorState::assembleDraftForOwner(bool force) {
    if (ownerBehind_) {
        blockCache_.forgetLastDraft();
        ownerBehind_ = false;
    }
    return assembleIncrementalDraftJson(force);
}

void RichDocEditorState::emitDraftNowFromDoc(const QString& reason) {
    if (!mounted_ || reloadInProgress_) return;
    if (isMacOSImeComposingActive() && !isFlushDraftReasonUrgent(reason)) {
        // Emitting would rebuild text under the input method and break the
        // composition; the next tick after it ends emits instead.
        draftDirty_ = true;
        imeDeferredEmit_ = true;
        qDebug().noquote() << "[WYS] emitDraftNow(" + reason + ") DEFERRED — macOS IME composing";
        return;
    }
    if (isMacOSImeComposingActive()) {
        qDebug().noquote() << "[WYS] emitDraftNow(" + reason + ") BYPASS guard — urgent reason";
    }
    draftDirty_ = false;
    markdownExportDirty_ = true;
    idleTickCount_ = 0;
    if (!mounted_) return;
    if (auto payload = assembleDraftForOwner(true)) {
        lastDraftJson_ = payload->json();
        if (params_.onDraftPayloadChanged) params_.onDraftPayloadChanged(*payload);
    }
    refreshFooterWordCount();
}

QByteArray RichDocEditorState::wrapMarkdownAsBlocksV1SubDraftJson(const QString& markdown) const {
    blocks::SideTablesScope tables(sideTables_);
    using namespace detail_rich_doc_editor_drafts;
    if (isLoading_) return wrapMarkdownAsDraftJson(markdown);
    QList<doc_codec::EncodedBlock> blocks;
    for (const docedit::NodePtr& node : nodes()) {
        if (auto block = doc_codec::serializeNodeToBlock(node)) blocks.append({node->id(), doc_codec::encodeBlock(*block)});
    }
    blocks.append({QStringLiteral("_raw_md"), rawBlock("_raw_md", markdown)});
    return doc_codec::assembleDraftJson(nowMs(), blocks);
}

QByteArray RichDocEditorState::wrapMarkdownAsDraftJson(const QString& markdown) const {
    using namespace detail_rich_doc_editor_drafts;
    return doc_codec::assembleDraftJson(nowMs(), {{QStringLiteral("b0"), rawBlock("b0", markdown)}});
}

doc_codec::DraftPayload RichDocEditorState::draftPayloadFromJsonString(const QByteArray& json) {
    auto payload = doc_codec::DraftPayload::fromJsonText(json);
    if (!payload) throw std::invalid_argument("draft text is not a JSON object");
    return *payload;
}

QByteArray RichDocEditorState::captureDraftJsonForSnapshot() {
    using namespace detail_rich_doc_editor_drafts;
    // A draft that carries the note's Markdown (the form loads and outside
    // changes hand out) differs from the live form of the same document:
    // snapshots of the two would never compare equal, and undo would spend a
    // step restoring what is already there.
    if (draftDirty_ || lastDraftJson_.isEmpty() || carriesRawMarkdown(lastDraftJson_)) {
        std::optional<doc_codec::DraftPayload> payload = peekDraft(false);
        if (!payload) payload = peekDraft(true);
        lastDraftJson_ = payload ? payload->json() : wrapMarkdownAsBlocksV1SubDraftJson(lastExportedMarkdown_);
    }
    // Equal documents give equal snapshot texts whenever they were taken.
    // Found in the bytes: the draft of a long note is megabytes.
    static const QByteArray updatedAt = QByteArrayLiteral("\"updated_at\":");
    QByteArray text = lastDraftJson_;
    for (qsizetype at = text.indexOf(updatedAt); at >= 0; at = text.indexOf(updatedAt, at + 1)) {
        const qsizetype digits = at + updatedAt.size();
        qsizetype end = digits;
        while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9') ++end;
        if (end == digits) continue;
        text.replace(digits, end - digits, "0", 1);
        break;
    }
    return text;
}

void RichDocEditorState::teardownDoc() {
    if (isMacOSImeComposingActive() && ime_) ime_->finishComposing();
    undoStack_.clear();
    redoStack_.clear();
    justUndid_ = false;
    undoPhase_ = UndoPhase::Idle;
    undoCooldownTimer_.reset();
    blockCache_.reset();
    lastDraftJson_.clear();
    markdownExportDirty_ = true;
    ticksSinceFullRebuild_ = 0;
    // The caller installs the new document; the old one, with its composer,
    // goes after the frame that follows (installDocument).
}

void RichDocEditorState::startPolling(Ms interval) {
    stopPolling();
    currentPollInterval_ = interval;
    armPoll();
}

void RichDocEditorState::armPoll() {
    pollTimer_ = timers_->startSingleShot(*currentPollInterval_, [this] {
        armPoll();
        onTick();
    });
}

void RichDocEditorState::stopPolling() {
    pollTimer_.reset();
    currentPollInterval_.reset();
}

void RichDocEditorState::markMdDirty() {
    draftDirty_ = true;
    idleTickCount_ = 0;
}

void RichDocEditorState::maybeAdjustPollingInterval() {
    using namespace detail_rich_doc_editor_drafts;
    const int count = document_ ? document_->nodeCount() : 0;
    activePollInterval_ = count < 100 ? Ms(120) : count < 500 ? Ms(200) : Ms(350);
    const Ms chosen = focused_ && idleTickCount_ < kIdleTicksBeforeSlowing ? activePollInterval_ : kIdlePollInterval;
    if (!currentPollInterval_ || *currentPollInterval_ != chosen) startPolling(chosen);
}

void RichDocEditorState::onTick() {
    using namespace detail_rich_doc_editor_drafts;
    if (!mounted_) return;
    if (isMacOSImeComposingActive()) return;
    if (imeDeferredEmit_) {
        imeDeferredEmit_ = false;
        draftDirty_ = true;
    }
    if (reloadInProgress_) return;
    if (undoPhase_ != UndoPhase::Idle) {
        qDebug() << "[WYS] tick SKIP [undoPhase=" << int(undoPhase_) << "]";
        return;
    }
    const int generation = loadGeneration_;
    const qint64 now = nowMs();
    ++tickCount_;
    ++ticksSinceFullRebuild_;

    const qint64 threshold =
        focused_ && startsWithHeadingMark(caretParagraphText()) ? kHeadingTypingThresholdMs : kTypingThresholdMs;
    if (lastUserInputAt_ && now - *lastUserInputAt_ < threshold) {
        if (!draftDirty_ || (lastDraftEmitAt_ && now - *lastDraftEmitAt_ < kMaxDraftIntervalMs)) {
            if (tickCount_ % 10 == 1) {
                qDebug() << "[WYS] tick#" << tickCount_ << "SKIP export: typing, dt=" << now - *lastUserInputAt_
                         << "ms (threshold=" << threshold << "ms)";
            }
            maybeAdjustPollingInterval();
            return;
        }
        qDebug() << "[WYS] tick#" << tickCount_ << "FORCE export: maxDraftInterval reached (3s)";
    }

    if (draftDirty_) {
        const int cadence = (document_ ? document_->nodeCount() : 0) < 1000 ? 50 : 200;
        const bool full = ticksSinceFullRebuild_ % cadence == 0;
        if (auto payload = assembleDraftForOwner(full)) {
            lastDraftJson_ = payload->json();
            if (justUndid_) {
                // After an undo only what the user typed since counts as an edit.
                if (lastUserInputAt_ && *lastUserInputAt_ > undoCooldownStartedAt_) maybeAutoSnapshotOnTyping();
            } else if (undoPhase_ == UndoPhase::Idle && !controlKeyDown_ && !metaKeyDown_) {
                maybeAutoSnapshotOnTyping();
            }
            idleTickCount_ = 0;
            lastDraftEmitAt_ = now;
            if (loadGeneration_ == generation && params_.onDraftPayloadChanged) {
                qDebug() << "[WYS] tick#" << tickCount_ << "draft changed, notifying onDraftPayloadChanged";
                params_.onDraftPayloadChanged(*payload);
            }
            // Typing reaches the status row's count here: most edits are drafted by the tick.
            if (loadGeneration_ == generation) refreshFooterWordCount();
            draftDirty_ = false;
            markdownExportDirty_ = true;
            maybeAdjustPollingInterval();
            return;
        }
    }
    ++idleTickCount_;
    maybeAdjustPollingInterval();
}
