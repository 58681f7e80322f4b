#pragma once
// The note's drafts: the live document assembled into draft texts (a block
// is written again only when it changed), handed to the owner by an adaptive
// poll and at once after editing commands.
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/incremental_draft.h"
#include "utils/timer_source.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace blocks {
class BlockSideTables;
}
class EditorContext;

// Only "dispose_flush" and "force_cache_refresh" emit while an input method
// is composing: a flush before closing must not wait for the composition.
bool isFlushDraftReasonUrgent(const QString& reason);

// What the drafts read of the editor beyond its context: the load, the
// input and the history, which decide whether and when a draft goes out.
class EditorDraftHost {
public:
    virtual ~EditorDraftHost() = default;
    // A long note's placeholder stands in the document: there is no draft of it.
    virtual bool loadInProgress() const = 0;
    // The whole document is being replaced: nothing emits meanwhile.
    virtual bool reloadInProgress() const = 0;
    // Counts loads: a draft of a document a load overtook reaches nobody.
    virtual int loadGeneration() const = 0;
    virtual bool imeComposing() const = 0;
    virtual bool focused() const = 0;
    virtual blocks::BlockSideTables& sideTables() const = 0;
    // The note's Markdown as last exported: a snapshot's text when no draft can be made.
    virtual QString lastExportedMarkdown() const = 0;
    // Undo or redo is restoring or cooling down: the poll waits.
    virtual bool historyBusy() const = 0;
    // The poll drafted what was typed: the history may take a typing snapshot.
    virtual void typingDrafted() = 0;
    // A draft went to the owner.
    virtual void draftEmitted() = 0;
};

class EditorDrafts {
public:
    using Ms = std::chrono::milliseconds;

    EditorDrafts(EditorContext& context, EditorDraftHost& host);
    ~EditorDrafts();
    EditorDrafts(const EditorDrafts&) = delete;
    EditorDrafts& operator=(const EditorDrafts&) = delete;

    // ---- Drafts ------------------------------------------------------------
    std::optional<doc_codec::DraftPayload> assembleIncrementalDraftJson(bool force);
    // The same draft for a reader other than the owner (undo snapshots, a
    // jump): the next tick still hands the owner what it has not seen.
    std::optional<doc_codec::DraftPayload> peekDraft(bool force);
    // The owner's draft: includes what a peek since its last one assembled.
    std::optional<doc_codec::DraftPayload> assembleDraftForOwner(bool force);
    // `full`: every node serialised anew (what fingerprints leave out); a
    // change that only reorders nodes needs the cached blocks alone.
    void emitDraftNowFromDoc(const QString& reason, bool full = true);
    QByteArray wrapMarkdownAsBlocksV1SubDraftJson(const QString& markdown) const;
    QByteArray wrapMarkdownAsDraftJson(const QString& markdown) const;
    // Throws std::invalid_argument when the text is not a JSON object.
    static doc_codec::DraftPayload draftPayloadFromJsonString(const QByteArray& json);
    // The document as a draft text with "updated_at" 0: equal documents give
    // equal texts whenever they were taken.
    QByteArray captureDraftJsonForSnapshot();
    // Another document comes: the block cache and the last draft go.
    void resetForNewDocument();
    // What the note's read left out (raw HTML, unknown kinds, malformed
    // entries): every draft carries it back in place, so no save drops it.
    void keepUnread(doc_codec::UnreadEntries unread) { unread_ = std::move(unread); }
    const doc_codec::UnreadEntries& unread() const { return unread_; }

    // The live document has changes no draft holds yet. Edits are counted:
    // false says the document as it is now is drafted (or stored).
    bool draftDirty() const { return drafted_ != edits_; }
    void setDraftDirty(bool dirty) {
        if (dirty) {
            ++edits_;
        } else {
            drafted_ = edits_;
        }
    }
    // A step queued for a document as it was installed takes that document
    // for drafted, never an edit made after it (a key typed before the step ran).
    quint64 editMark() const { return edits_; }
    void markDraftedUpTo(quint64 mark) { drafted_ = std::max(drafted_, std::min(mark, edits_)); }
    // The Markdown last exported may no longer be the document's.
    bool markdownExportDirty() const { return markdownExportDirty_; }
    void setMarkdownExportDirty(bool dirty) { markdownExportDirty_ = dirty; }
    // An edit went in: the next tick drafts it and the export is stale.
    void markEdited() {
        ++edits_;
        markdownExportDirty_ = true;
    }
    // The last draft text made (emitted or peeked); empty when a capture must read the document.
    const QByteArray& lastDraftJson() const { return lastDraftJson_; }
    void setLastDraftJson(QByteArray json) { lastDraftJson_ = std::move(json); }
    void forgetLastDraftJson() { lastDraftJson_.clear(); }
    doc_codec::DraftBlockCache& blockCache() { return blockCache_; }
    const doc_codec::DraftBlockCache& blockCache() const { return blockCache_; }
    // A composition held an emission back; the first tick after it emits.
    bool imeDeferredEmit() const { return imeDeferredEmit_; }

    // ---- The poll ----------------------------------------------------------
    void startPolling(Ms interval);
    void stopPolling();
    // Faster for short notes, slow when unfocused or after six quiet ticks.
    void maybeAdjustPollingInterval();
    void markMdDirty();
    void resetIdleTicks() { idleTickCount_ = 0; }
    void onTick();
    std::optional<Ms> currentPollInterval() const { return currentPollInterval_; }
    Ms activePollInterval() const { return activePollInterval_; }
    int tickCount() const { return tickCount_; }
    int ticksSinceFullRebuild() const { return ticksSinceFullRebuild_; }

    // A key or edit command: typing holds draft emissions back for a moment.
    void noteUserInput();
    std::optional<qint64> lastUserInputAt_;

private:
    void armPoll();
    std::optional<doc_codec::DraftPayload> withUnread(std::optional<doc_codec::DraftPayload> payload) const;
    QByteArray withUnread(QByteArray draft) const;

    EditorContext& context_;
    EditorDraftHost& host_;

    // Edits counted, and how many of them the last draft (or the stored
    // note) holds; a new editor has one undrafted.
    quint64 edits_ = 1;
    quint64 drafted_ = 0;
    // A peek assembled a draft the owner has not been handed.
    bool ownerBehind_ = false;
    bool imeDeferredEmit_ = false;
    bool markdownExportDirty_ = true;
    QByteArray lastDraftJson_;
    doc_codec::DraftBlockCache blockCache_;
    doc_codec::UnreadEntries unread_;

    std::unique_ptr<TimerSource::Handle> pollTimer_;
    Ms activePollInterval_{120};
    std::optional<Ms> currentPollInterval_;
    int tickCount_ = 0;
    int idleTickCount_ = 0;
    int ticksSinceFullRebuild_ = 0;
    std::optional<qint64> lastDraftEmitAt_;
};
