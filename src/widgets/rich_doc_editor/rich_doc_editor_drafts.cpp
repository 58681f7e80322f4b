// Draft emission and the draft poll of the rich editor.
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"

#include "core/blocks/block_side_data.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/node_serializer.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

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

EditorDrafts::EditorDrafts(EditorContext& context, EditorDraftHost& host) : context_(context), host_(host) {}

EditorDrafts::~EditorDrafts() = default;

std::optional<doc_codec::DraftPayload> EditorDrafts::assembleIncrementalDraftJson(bool force) {
    blocks::SideTablesScope tables(host_.sideTables());
    docedit::Document* document = context_.document();
    if (host_.loadInProgress() || !document) return std::nullopt;
    return withUnread(blockCache_.assemble(document->nodes(), force, context_.nowMs()));
}

std::optional<doc_codec::DraftPayload> EditorDrafts::withUnread(std::optional<doc_codec::DraftPayload> payload) const {
    if (!payload || unread_.isEmpty()) return payload;
    return doc_codec::DraftPayload::fromJsonText(withUnread(payload->json()));
}

QByteArray EditorDrafts::withUnread(QByteArray draft) const {
    if (unread_.isEmpty()) return draft;
    std::optional<Json> map = json::parseObject(draft);
    if (!map || !map->contains("doc") || !(*map)["doc"].is_object()) return draft;
    doc_codec::restoreUnreadEntries((*map)["doc"], unread_);
    return json::dump(*map);
}

std::optional<doc_codec::DraftPayload> EditorDrafts::peekDraft(bool force) {
    std::optional<doc_codec::DraftPayload> payload = assembleIncrementalDraftJson(force);
    // The cache now holds this draft as the last one; were it left so, the
    // tick would find nothing new and the owner would keep an older draft
    // (a heading's placeholder in the outline, text not saved). The owner's
    // next assembly is told instead; a peek still finds "nothing new" after
    // a peek, so its caller can ask for the full assembly (alignment).
    if (payload) ownerBehind_ = true;
    return payload;
}

std::optional<doc_codec::DraftPayload> EditorDrafts::assembleDraftForOwner(bool force) {
    if (ownerBehind_) {
        blockCache_.forgetLastDraft();
        ownerBehind_ = false;
    }
    return assembleIncrementalDraftJson(force);
}

void EditorDrafts::emitDraftNowFromDoc(const QString& reason, bool full) {
    if (!context_.mounted() || host_.reloadInProgress()) return;
    if (host_.imeComposing() && !isFlushDraftReasonUrgent(reason)) {
        // Emitting would rebuild text under the input method and break the
        // composition; the next tick after it ends emits instead.
        ++edits_;
        imeDeferredEmit_ = true;
        qDebug().noquote() << "[WYS] emitDraftNow(" + reason + ") DEFERRED — macOS IME composing";
        return;
    }
    if (host_.imeComposing()) {
        qDebug().noquote() << "[WYS] emitDraftNow(" + reason + ") BYPASS guard — urgent reason";
    }
    drafted_ = edits_;
    markdownExportDirty_ = true;
    idleTickCount_ = 0;
    if (!context_.mounted()) return;
    if (auto payload = assembleDraftForOwner(full)) {
        lastDraftJson_ = payload->json();
        if (context_.params().onDraftPayloadChanged) context_.params().onDraftPayloadChanged(*payload);
    }
    host_.draftEmitted();
}

QByteArray EditorDrafts::wrapMarkdownAsBlocksV1SubDraftJson(const QString& markdown) const {
    blocks::SideTablesScope tables(host_.sideTables());
    using namespace detail_rich_doc_editor_drafts;
    if (host_.loadInProgress()) return wrapMarkdownAsDraftJson(markdown);
    QList<doc_codec::EncodedBlock> blocks;
    const docedit::Document* document = context_.document();
    for (const docedit::NodePtr& node : document ? document->nodes() : QList<docedit::NodePtr>()) {
        if (auto block = doc_codec::serializeNodeToBlock(node)) blocks.append({node->id(), doc_codec::encodeBlock(*block)});
    }
    blocks.append({QStringLiteral("_raw_md"), rawBlock("_raw_md", markdown)});
    return withUnread(doc_codec::assembleDraftJson(context_.nowMs(), blocks));
}

QByteArray EditorDrafts::wrapMarkdownAsDraftJson(const QString& markdown) const {
    using namespace detail_rich_doc_editor_drafts;
    return doc_codec::assembleDraftJson(context_.nowMs(), {{QStringLiteral("b0"), rawBlock("b0", markdown)}});
}

doc_codec::DraftPayload EditorDrafts::draftPayloadFromJsonString(const QByteArray& json) {
    auto payload = doc_codec::DraftPayload::fromJsonText(json);
    if (!payload) throw std::invalid_argument("draft text is not a JSON object");
    return *payload;
}

QByteArray EditorDrafts::captureDraftJsonForSnapshot() {
    using namespace detail_rich_doc_editor_drafts;
    // A draft that carries the note's Markdown (the form loads and outside
    // changes hand out) differs from the live form of the same document:
    // snapshots of the two would never compare equal, and undo would spend a
    // step restoring what is already there.
    if (draftDirty() || lastDraftJson_.isEmpty() || carriesRawMarkdown(lastDraftJson_)) {
        std::optional<doc_codec::DraftPayload> payload = peekDraft(false);
        if (!payload) payload = peekDraft(true);
        lastDraftJson_ = payload ? payload->json() : wrapMarkdownAsBlocksV1SubDraftJson(host_.lastExportedMarkdown());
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

void EditorDrafts::resetForNewDocument() {
    blockCache_.reset();
    lastDraftJson_.clear();
    markdownExportDirty_ = true;
    ticksSinceFullRebuild_ = 0;
}

void EditorDrafts::startPolling(Ms interval) {
    stopPolling();
    currentPollInterval_ = interval;
    armPoll();
}

void EditorDrafts::armPoll() {
    pollTimer_ = context_.timers().startSingleShot(*currentPollInterval_, [this] {
        armPoll();
        onTick();
    });
}

void EditorDrafts::stopPolling() {
    pollTimer_.reset();
    currentPollInterval_.reset();
}

void EditorDrafts::markMdDirty() {
    ++edits_;
    idleTickCount_ = 0;
}

void EditorDrafts::maybeAdjustPollingInterval() {
    using namespace detail_rich_doc_editor_drafts;
    const docedit::Document* document = context_.document();
    const int count = document ? document->nodeCount() : 0;
    activePollInterval_ = count < 100 ? Ms(120) : count < 500 ? Ms(200) : Ms(350);
    const Ms chosen =
        host_.focused() && idleTickCount_ < kIdleTicksBeforeSlowing ? activePollInterval_ : kIdlePollInterval;
    if (!currentPollInterval_ || *currentPollInterval_ != chosen) startPolling(chosen);
}

void EditorDrafts::onTick() {
    using namespace detail_rich_doc_editor_drafts;
    if (!context_.mounted()) return;
    if (host_.imeComposing()) return;
    if (imeDeferredEmit_) {
        imeDeferredEmit_ = false;
        ++edits_;
    }
    if (host_.reloadInProgress()) return;
    if (host_.historyBusy()) {
        qDebug() << "[WYS] tick SKIP [undo or redo]";
        return;
    }
    const int generation = host_.loadGeneration();
    const qint64 now = context_.nowMs();
    const std::optional<qint64> lastUserInputAt = lastUserInputAt_;
    ++tickCount_;
    ++ticksSinceFullRebuild_;

    const qint64 threshold =
        host_.focused() && startsWithHeadingMark(context_.caret().caretParagraphText()) ? kHeadingTypingThresholdMs
                                                                             : kTypingThresholdMs;
    if (lastUserInputAt && now - *lastUserInputAt < threshold) {
        if (!draftDirty() || (lastDraftEmitAt_ && now - *lastDraftEmitAt_ < kMaxDraftIntervalMs)) {
            if (tickCount_ % 10 == 1) {
                qDebug() << "[WYS] tick#" << tickCount_ << "SKIP export: typing, dt=" << now - *lastUserInputAt
                         << "ms (threshold=" << threshold << "ms)";
            }
            maybeAdjustPollingInterval();
            return;
        }
        qDebug() << "[WYS] tick#" << tickCount_ << "FORCE export: maxDraftInterval reached (3s)";
    }

    if (draftDirty()) {
        // What the owner does with the draft may edit again: that stays due.
        const quint64 drafting = edits_;
        const docedit::Document* document = context_.document();
        const int cadence = (document ? document->nodeCount() : 0) < 1000 ? 50 : 200;
        const bool full = ticksSinceFullRebuild_ % cadence == 0;
        if (auto payload = assembleDraftForOwner(full)) {
            lastDraftJson_ = payload->json();
            host_.typingDrafted();
            idleTickCount_ = 0;
            lastDraftEmitAt_ = now;
            if (host_.loadGeneration() == generation && context_.params().onDraftPayloadChanged) {
                qDebug() << "[WYS] tick#" << tickCount_ << "draft changed, notifying onDraftPayloadChanged";
                context_.params().onDraftPayloadChanged(*payload);
            }
            // Typing reaches the status row's count here: most edits are drafted by the tick.
            if (host_.loadGeneration() == generation) host_.draftEmitted();
            markDraftedUpTo(drafting);
            markdownExportDirty_ = true;
            maybeAdjustPollingInterval();
            return;
        }
    }
    ++idleTickCount_;
    maybeAdjustPollingInterval();
}

void EditorDrafts::noteUserInput() { lastUserInputAt_ = context_.nowMs(); }
