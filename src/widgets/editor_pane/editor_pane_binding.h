#pragma once
// What the rich editor starts from for the note the pane shows: its stored
// document, a newer draft copy, or its body; reading it again after an
// outside change; and what a rescan's fresh entry keeps of the pane's.
#include "utils/json.h"
#include "widgets/editor_pane/editor_pane_args.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>
#include <optional>

class NoteService;

class EditorPaneBinding : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(bool loadingPrimaryJson READ loadingPrimaryJson NOTIFY loadingChanged)

public:
    explicit EditorPaneBinding(EditorPaneContext& pane);
    ~EditorPaneBinding() override;

    int restoreSeq() const { return restoreSeq_; }
    bool loadingPrimaryJson() const { return loadingPrimaryJson_; }
    bool primaryJsonMissing() const { return primaryJsonMissing_; }
    // The stored document is there but could not be read (torn, or sealed
    // with another key): nothing the editor shows may replace it.
    bool primaryUnreadable() const { return primaryUnreadable_; }
    bool restoredFromPrimaryJson() const { return restoredFromPrimaryJson_; }
    // The first draft created the stored document.
    void storedDocumentCreated() { primaryJsonMissing_ = false; }
    // The unreadable note's message was shown once; true the first time.
    bool tellUnreadableOnce();

    // The stored document, a newer draft copy or the body, into a fresh editor.
    QCoro::Task<void> tryRestoreDraftPayloadForWys();
    // Restores the note again from the vault (after the host or an outside
    // client changed its stored document).
    QCoro::Task<void> reloadFromPrimaryJson();
    // Before another writer (an action, an outside client, a sync round)
    // changes the stored document: what the editor holds is written.
    QCoro::Task<void> yieldForOutsideEdit(QString noteId);
    // The stored document was changed by an action or an outside client:
    // take its title, tags and decorations and show its content. Typing
    // since the yield is merged into it, a block both changed kept twice.
    QCoro::Task<void> adoptOutsideEdit(QString noteId);
    // A fresh editor on a draft (a version of the history, the editor's own
    // latest draft): the text, or the map when no text is given.
    void rebuildFromDraft(std::optional<QString> draftJson, std::optional<Json> draftMap);

    // ---- The pane's switch -------------------------------------------------
    // Whether the note has a stored document to load, asked as it is bound.
    void checkStoredDocument();
    // A rescan hands a new entry of the same note: it keeps what the pane
    // already knew of its header.
    static void keepKnownMeta(const NoteEntry& known, NoteEntry& fresh);
    // What was restored for the note the pane leaves goes.
    void forgetNote();

    void buildingEditor(RichDocEditorParams& params) override;
    void editorBuilt() override;
    void disposing() override;

Q_SIGNALS:
    void loadingChanged();

private:
    void setLoading(bool loading);

    int restoreSeq_ = 0;
    std::optional<QString> restoredDraftJson_;
    std::optional<Json> restoredDraftMap_;
    bool restoredFromPrimaryJson_ = false;
    // A draft copy newer than the stored document was restored: save it.
    bool restoredNewerDraft_ = false;
    std::optional<QString> baseMarkdown_;
    bool loadingPrimaryJson_ = false;
    bool primaryJsonMissing_ = false;
    bool primaryUnreadable_ = false;
    bool unreadableTold_ = false;
    QPointer<NoteService> outsideEditStore_;
    int outsideEditToken_ = 0;
    // The save chain's draft count and the document when the pane last
    // yielded to an outside writer (-1: no yield pending).
    qint64 draftsAtYield_ = -1;
    std::shared_ptr<const Json> yieldedDoc_;
    // While an outside write is taken in, what the editor showed when its
    // typing was last merged: typing after that, during the reads that
    // follow, is merged into the document the reload installs.
    qint64 draftsAtCatchUp_ = -1;
    std::shared_ptr<const Json> catchUpDoc_;
    // When typing was merged in: the merge's inputs and what it saved. Later
    // typing is merged into the other writer's document again, from the same
    // base; merged into the saved merge, a block both changed would gain a
    // second copy of the editor's version beside the half-typed first.
    struct MergedTyping {
        std::optional<Json> base;
        Json written;
        Json merged;
    };
    std::optional<MergedTyping> catchUpMerge_;
};
