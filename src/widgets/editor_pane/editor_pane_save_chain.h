#pragma once
// The road of an edit: the rich editor's drafts into the note store and the
// draft copy, the save chain the page runs before a note is left, Ctrl+S,
// the input method's defence and the Markdown that legacy notes keep.
#include "utils/json.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class NoteEntry;
namespace doc_codec {
class DraftPayload;
}

class EditorPaneSaveChain : public EditorPanePart {
    Q_OBJECT

public:
    // Large documents are not re-serialised by the note store after every
    // pause in typing: they wait longer, but never only for a flush.
    static constexpr int kLargeDocumentRootIds = 1000;
    static constexpr qint64 kLargeDocumentDebounceMs = 4000;
    static constexpr qint64 kImeDefenseGapMs = 5000;

    explicit EditorPaneSaveChain(EditorPaneContext& pane);
    ~EditorPaneSaveChain() override;

    // ---- The save chain ----------------------------------------------------
    // Puts everything typed into the note store and starts writing it now.
    void flushSaveChain();
    // The same; completes once the note store wrote the note. Errors of the
    // note store reach the caller.
    QCoro::Task<void> flushSaveChainAsync();
    // Starts writing a note's pending stored document; errors are logged.
    static void flushSaveChainOf(const QString& id);
    // The note's metadata changed in place: the next draft carries it.
    void flushMetaChange();
    // The stored document carries the meta: it is written again, debounced.
    void saveMetaDebounced();
    // Ctrl+S in the body: completes after the note store wrote the note
    // ("saved") or failed (the error).
    QCoro::Task<void> manualSave();
    // The input method went out of step: run the save chain, at most every 5 s.
    void onImeCorruptionDetected();

    // ---- Drafts and the stored document ----------------------------------
    // Shared with the draft that made them, never written through: a copy
    // of a long note per keystroke costs as much as its encoding.
    const std::shared_ptr<const Json>& lastDraftMap() const { return lastDraftMap_; }
    const std::shared_ptr<const Json>& lastDocMap() const { return lastDocMap_; }
    // The block document as the note store keeps it.
    Json blockDocument() const;
    // The stored document as the restore read it.
    void setStoredDocument(std::shared_ptr<const Json> doc) { lastDocMap_ = std::move(doc); }
    // Drafts handled since the pane was made; a count that moved tells of typing.
    qint64 draftCount() const { return draftCount_; }
    // While an outside write is taken in, a draft only tells what the editor
    // shows: it is not written over the other version.
    void holdDrafts(bool hold) { holdingDrafts_ = hold; }
    // A draft the source mode made of its text; its "doc" becomes the document.
    void setSourceDraft(std::shared_ptr<const Json> draft);
    // `draft`, when given, is the draft `doc` came from: its text is written
    // instead of encoding `doc` again.
    void recordPrimarySave(std::shared_ptr<const Json> doc, const std::shared_ptr<NoteEntry>& entry, const QString& id,
                           const doc_codec::DraftPayload* draft = nullptr);
    // Whether a draft's blocks are the stored document's as the editor reads
    // them: not an edit, though written differently.
    static bool draftRepeatsStored(const Json& draftDoc, const Json& storedDoc);

    // ---- The Markdown of legacy notes ----------------------------------------
    // Legacy notes keep Markdown, which the rich editor exports on leave;
    // true when the note's body changed.
    bool flushWysMarkdownBeforeLeave();
    // Runs an owed export now; `reason` names the caller in the storage log
    // only. True when the note's body changed.
    bool flushWysMarkdownExport(const QString& reason);
    // An edit of a legacy note: the export is owed and, unless the policy
    // waits for leaving, runs once typing pauses.
    void scheduleWysMarkdownExportOnIdle();
    // Marks the export owed and fresh, as an import does.
    void markMdExportPending();
    // Writes exported Markdown into the note's body; a masked note refuses.
    void applyMarkdownFromWys(const QString& markdown);
    bool mdExportPending() const { return mdExportPending_; }

    // What was drafted of the note the pane leaves goes.
    void forgetNote();

    void buildingEditor(RichDocEditorParams& params) override;
    void editorBuilt() override;
    void disposing() override;

private:
    void handleDraft(const doc_codec::DraftPayload& payload, qint64 generation, std::shared_ptr<NoteEntry> entry,
                     QString path);
    QCoro::Task<void> storeDraftCopy(std::shared_ptr<NoteEntry> entry, QString json, bool seal);
    // The steps of the save chain up to the write; the id to flush, or none.
    std::optional<QString> prepareFlush(const char* action);
    // Exports now; true when the body changed.
    bool exportWysMarkdownNow();

    std::shared_ptr<const Json> lastDraftMap_;
    std::shared_ptr<const Json> lastDocMap_;
    // Drafts handled since the editor was built from the stored document.
    int draftsSinceRestore_ = 0;
    qint64 draftCount_ = 0;
    bool holdingDrafts_ = false;
    // The note's metadata changed: the next draft is written even unchanged.
    bool metaDirty_ = false;
    // Legacy notes: the editor's Markdown goes into the body when typing pauses.
    bool mdExportPending_ = false;
    // The next export converts the document anew (an import changed it).
    bool mdExportForceFresh_ = false;
    qint64 lastEditMs_ = 0;
    std::unique_ptr<TimerSource::Handle> mdExportTimer_;
    qint64 lastImeDefenseMs_ = 0;
};
