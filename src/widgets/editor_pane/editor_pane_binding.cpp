#include "widgets/editor_pane/editor_pane_binding.h"

#include "models/ink/page_ink_anchor.h"

#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/outside_edit_merge.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tessik::detail_editor_pane_binding {

std::optional<qint64> integerAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>());
}

std::optional<QString> textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get<std::string>());
}

// The stored header fields the pane shows, copied into the note's metadata.
void copyStoredMeta(const Json& m, NoteMeta& meta) {
    auto take = [&m](const char* key, BoxedOptional<QString>& into) {
        if (std::optional<QString> v = textAt(m, key)) into = *v;
    };
    take("header_preset_id", meta.headerPresetId);
    take("subtitle", meta.subtitle);
    take("author_line", meta.authorLine);
    take("abstract_text", meta.abstractText);
    take("cover_image_id", meta.coverImageId);
    take("custom_preset_id", meta.customPresetId);
    if (m.contains("drop_cap_enabled") && m["drop_cap_enabled"].is_boolean() && m["drop_cap_enabled"].get<bool>()) {
        meta.dropCapEnabled = true;
    }
    if (std::optional<QString> align = textAt(m, "title_align")) meta.titleAlign = *align;
    const auto zoom = m.find("page_zoom");
    meta.pageZoom = zoom != m.end() && zoom->is_number() ? std::clamp(zoom->get<double>(), 0.25, 4.0) : 1.0;
    if (std::optional<qint64> due = integerAt(m, "due_date_ms")) meta.dueDateMs = *due;
    if (m.contains("ai_topic") && m["ai_topic"].is_object()) meta.aiTopic = m["ai_topic"];
    // The decorations go back with the next save: a list left behind here
    // was written away at the first edit.
    if (const auto d = m.find("decorations"); d != m.end() && d->is_array()) {
        QList<Decoration> list = readDecorationList(*d);
        meta.decorations = list.isEmpty() ? std::nullopt : std::make_optional(std::move(list));
    }
    // The page ink's blob and anchors, or the ink is not shown, not printed
    // and its link is written away with the next save.
    take("page_ink_blob_id", meta.pageInkBlobId);
    if (const auto a = m.find("page_ink_anchors"); a != m.end() && a->is_array()) {
        PageInkAnchors anchors = decodePageInkAnchors(*a);
        if (!anchors.isEmpty()) meta.pageInkAnchors = std::move(anchors);
    }
    // The page style the note keeps; one that does not read leaves none.
    if (const auto s = m.find("style_override"); s != m.end() && s->is_object()) {
        try {
            meta.styleOverride = NoteStyleOverride::fromJson(*s);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EditorPane] style_override skipped:" << e.what();
        }
    }
}

// The fields of the note's document that the pane keeps in the entry and
// writes back with every save, exactly as another writer left them: one it
// removed must not come back with the next save.
void adoptStoredMeta(const NoteMeta& stored, NoteMeta& meta) {
    meta.takeTagsOf(stored);
    meta.headerPresetId = stored.headerPresetId;
    meta.subtitle = stored.subtitle;
    meta.authorLine = stored.authorLine;
    meta.abstractText = stored.abstractText;
    meta.coverImageId = stored.coverImageId;
    meta.customPresetId = stored.customPresetId;
    meta.titleAlign = stored.titleAlign;
    meta.dropCapEnabled = stored.dropCapEnabled;
    meta.pageZoom = std::clamp(stored.pageZoom, 0.25, 4.0);
    meta.dueDateMs = stored.dueDateMs;
    meta.aiTopic = stored.aiTopic;
    meta.styleOverride = stored.styleOverride;
    meta.decorations = stored.decorations;
    meta.pageInkBlobId = stored.pageInkBlobId;
    meta.pageInkAnchors = stored.pageInkAnchors;
}

Json envelopeFor(const Json& doc, qint64 nowMs) {
    Json e = Json::object();
    e["format"] = "qvnote.draft";
    e["schema_version"] = 1;
    e["payload_kind"] = "blocks_v1_sub";
    e["updated_at"] = nowMs;
    e["doc"] = doc;
    return e;
}

// The block document of a draft copy, when it has one.
std::optional<Json> draftDoc(const Json& draft) {
    if (!draft.is_object() || draft.value("payload_kind", std::string()) != "blocks_v1_sub") return std::nullopt;
    const auto doc = draft.find("doc");
    if (doc == draft.end() || !doc->is_object()) return std::nullopt;
    if (!doc->contains("root") || !(*doc)["root"].is_array() || !doc->contains("blocks") || !(*doc)["blocks"].is_object()) {
        return std::nullopt;
    }
    return *doc;
}

}  // namespace tessik::detail_editor_pane_binding

namespace tessik::detail_editor_pane_binding {

// The pane's half of an outside edit of its note: everything typed is
// written before the other writer reads the note.
QCoro::Task<void> yieldToOutsideEdit(std::weak_ptr<bool> alive, EditorPaneBinding* binding, QString noteId) {
    EditorPaneContext& pane = binding->pane();
    if (alive.expired() || !pane.note() || pane.noteId() != noteId || !pane.isLoaded()) co_return;
    co_await binding->yieldForOutsideEdit(std::move(noteId));
}

// And its reload once the other writer is done.
QCoro::Task<void> adoptAfterOutsideEdit(std::weak_ptr<bool> alive, EditorPaneBinding* binding, QString noteId) {
    if (alive.expired() || !binding->pane().note() || binding->pane().noteId() != noteId) co_return;
    co_await binding->adoptOutsideEdit(noteId);
}

}  // namespace tessik::detail_editor_pane_binding

EditorPaneBinding::EditorPaneBinding(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("binding")) {
    connect(&pane, &EditorPaneContext::loadedChanged, this, &EditorPaneBinding::loadingChanged);
    checkStoredDocument();
    outsideEditStore_ = &NoteService::instance();
    std::weak_ptr<bool> alive = pane.aliveToken();
    outsideEditToken_ = outsideEditStore_->addOpenEditor(
        [this, alive](QString id) {
            return tessik::detail_editor_pane_binding::yieldToOutsideEdit(alive, this, std::move(id));
        },
        [this, alive](QString id) {
            return tessik::detail_editor_pane_binding::adoptAfterOutsideEdit(alive, this, std::move(id));
        });
}

EditorPaneBinding::~EditorPaneBinding() = default;

void EditorPaneBinding::disposing() {
    if (outsideEditStore_) outsideEditStore_->removeOpenEditor(outsideEditToken_);
}

void EditorPaneBinding::checkStoredDocument() {
    loadingPrimaryJson_ = false;
    primaryJsonMissing_ = false;
    if (!pane().isPrimaryJsonNote() || !pane().isWysiwyg()) return;
    bool exists = false;
    try {
        exists = NoteService::instance().primaryJsonExists(pane().noteId());
    } catch (...) {
    }
    loadingPrimaryJson_ = exists;
    primaryJsonMissing_ = !exists;
}

bool EditorPaneBinding::tellUnreadableOnce() {
    if (unreadableTold_) return false;
    unreadableTold_ = true;
    return true;
}

void EditorPaneBinding::keepKnownMeta(const NoteEntry& knownEntry, NoteEntry& freshEntry) {
    NoteMeta& fresh = freshEntry.meta();
    const NoteMeta& known = knownEntry.meta();
    for (auto field : {&NoteMeta::headerPresetId, &NoteMeta::subtitle, &NoteMeta::authorLine, &NoteMeta::abstractText,
                       &NoteMeta::coverImageId, &NoteMeta::customPresetId}) {
        if (!(fresh.*field) && (known.*field)) fresh.*field = known.*field;
    }
    if (known.dropCapEnabled) fresh.dropCapEnabled = true;
    if (fresh.pageZoom == 1.0 && known.pageZoom != 1.0) fresh.pageZoom = known.pageZoom;
}

void EditorPaneBinding::forgetNote() {
    restoredDraftJson_.reset();
    restoredDraftMap_.reset();
    restoredFromPrimaryJson_ = false;
    restoredNewerDraft_ = false;
    baseMarkdown_.reset();
}

void EditorPaneBinding::rebuildFromDraft(std::optional<QString> draftJson, std::optional<Json> draftMap) {
    restoredDraftJson_ = std::move(draftJson);
    restoredDraftMap_ = std::move(draftMap);
    pane().rebuildEditor();
}

void EditorPaneBinding::buildingEditor(RichDocEditorParams& p) {
    const std::shared_ptr<NoteEntry> note = pane().note();
    p.initialMarkdown = baseMarkdown_.value_or(note ? note->text() : QString());
    p.initialDraftJson = restoredDraftJson_;
    p.initialDraftMap = restoredDraftMap_;
    p.draftFromStoredBlocks = restoredFromPrimaryJson_;
}

void EditorPaneBinding::editorBuilt() {
    // A note without a stored document gets one from what the editor shows.
    if (!primaryJsonMissing_) return;
    pane().afterFrame([this, generation = pane().editorGeneration()] {
        if (generation == pane().editorGeneration() && primaryJsonMissing_) pane().controller()->forceEmitDraft();
    });
}

QCoro::Task<void> EditorPaneBinding::yieldForOutsideEdit(QString id) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    EditorPaneSaveChain* chain = pane().part<EditorPaneSaveChain>();
    try {
        co_await chain->flushSaveChainAsync();
    } catch (...) {
        qWarning().noquote() << "[EditorPane] flush before an outside edit failed:" << failureMessage(std::current_exception());
    }
    if (alive.expired() || pane().noteId() != id) co_return;
    draftsAtYield_ = chain->draftCount();
    yieldedDoc_ = chain->lastDocMap();
}

QCoro::Task<void> EditorPaneBinding::adoptOutsideEdit(QString id) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (!pane().note() || pane().noteId() != id) co_return;
    const std::shared_ptr<NoteEntry> yielded = pane().note();
    EditorPaneSaveChain* chain = pane().part<EditorPaneSaveChain>();
    // What the editor shows now, without writing it over the other version.
    bool typed = false;
    if (pane().isWysiwyg() && pane().isPrimaryJsonNote() && !yielded->isMasked() && draftsAtYield_ >= 0 && pane().controller()) {
        chain->holdDrafts(true);
        pane().controller()->flushDraftNow(QStringLiteral("outside_edit"));
        chain->holdDrafts(false);
        typed = chain->draftCount() != draftsAtYield_;
    }
    std::optional<Json> base;
    if (yieldedDoc_) base = *yieldedDoc_;
    const std::shared_ptr<const Json> shown = chain->lastDocMap();
    const qint64 draftsAtMerge = chain->draftCount();
    draftsAtYield_ = -1;
    yieldedDoc_.reset();
    NoteService& store = NoteService::instance();
    // A note behind its own password reads with the password it was opened with.
    const std::optional<QString> np =
        yielded->meta().hasNp ? FileService::instance().getCachedNpPassword(id) : std::nullopt;
    auto gone = [this, alive, &id] { return alive.expired() || !pane().note() || pane().noteId() != id; };
    std::optional<Json> document;
    try {
        document = co_await store.tryReadPrimaryJson(id, np);
    } catch (...) {
        document.reset();
    }
    if (gone() || !document) co_return;
    std::optional<MergedTyping> mergedTyping;
    if (typed && shown && document->contains("doc") && (*document)["doc"].is_object()) {
        // Typed while the other writer replaced the note: both go into it.
        Json merged = outside_edit_merge::keepBoth(base, *shown, (*document)["doc"]);
        mergedTyping = MergedTyping{base, (*document)["doc"], merged};
        store.savePrimaryJsonDebounced(std::move(merged), yielded, id);
        try {
            co_await store.flushPrimaryJson(id);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] saving typing merged into an outside edit failed:"
                                 << failureMessage(std::current_exception());
        }
        if (gone()) co_return;
        try {
            if (std::optional<Json> again = co_await store.tryReadPrimaryJson(id, np)) document = std::move(again);
        } catch (...) {
        }
        if (gone()) co_return;
    }
    // What the draft copy held is in the vault (or a conflict copy) now.
    try {
        co_await store.discardDraftCopy(yielded);
    } catch (...) {
        qWarning().noquote() << "[EditorPane] removing the draft copy after an outside edit failed:"
                             << failureMessage(std::current_exception());
    }
    if (gone()) co_return;
    const std::shared_ptr<NoteEntry> note = pane().note();
    // The entry's metadata goes into the editor's next save: it must be the
    // stored one, or that save would undo the outside change.
    const NoteMeta stored = primary_note::readMeta(*document);
    NoteMeta& meta = note->meta();
    const std::optional<NoteStyleOverride> styleBefore = meta.styleOverride;
    tessik::detail_editor_pane_binding::adoptStoredMeta(stored, meta);
    if (meta.styleOverride != styleBefore) pane().restyle();
    if (stored.title != meta.title) note->setTitle(stored.title);
    pane().part<EditorPaneTitle>()->followTitle();
    Q_EMIT pane().metaChanged();
    if (pane().isWysiwyg() && pane().isPrimaryJsonNote() && !note->isMasked() && pane().controller()) {
        draftsAtCatchUp_ = draftsAtMerge;
        catchUpDoc_ = shown;
        catchUpMerge_ = std::move(mergedTyping);
    }
    co_await reloadFromPrimaryJson();
    if (alive.expired()) co_return;
    draftsAtCatchUp_ = -1;
    catchUpDoc_.reset();
    catchUpMerge_.reset();
    if (gone()) co_return;
    // After the reload: the page ink's own save then goes with the incoming document.
    Q_EMIT pane().storedNoteReplaced();
}

QCoro::Task<void> EditorPaneBinding::tryRestoreDraftPayloadForWys() {
    using namespace tessik::detail_editor_pane_binding;
    if (!pane().isMounted() || !pane().isWysiwyg() || !pane().note()) co_return;
    const int ticket = ++restoreSeq_;
    primaryJsonMissing_ = false;
    primaryUnreadable_ = false;
    unreadableTold_ = false;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().note();
    const QString id = pane().noteId();
    const bool primary = pane().isPrimaryJsonNote();
    auto stale = [this, alive, ticket] { return alive.expired() || restoreSeq_ != ticket; };
    NoteService& store = NoteService::instance();
    FileService& files = FileService::instance();
    const std::optional<QString> npPassword = note->meta().hasNp ? files.getCachedNpPassword(id) : std::nullopt;
    // A write still owed (the source mode's last text) lands before the read.
    if (primary && store.hasPendingPrimaryJson(id)) {
        try {
            co_await store.flushPrimaryJson(id);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] flush before reading failed:" << failureMessage(std::current_exception());
        }
        if (stale()) co_return;
    }

    if (primary && !note->isMasked()) {
        if (store.primaryJsonExists(id)) {
            try {
                loadingPrimaryJson_ = true;
                Q_EMIT pane().loadedChanged();
                bool repoOpen = true;
                try {
                    (void)EncryptedRepo::to();
                } catch (...) {
                    repoOpen = false;
                }
                if (note->meta().hasNp && repoOpen && !npPassword) {
                    // Behind its own password and not opened in this run: not loaded.
                    loadingPrimaryJson_ = false;
                    Q_EMIT pane().loadedChanged();
                    co_return;
                }
                std::optional<Json> stored = co_await store.tryReadPrimaryJson(id, npPassword);
                if (stale()) {
                    if (!alive.expired()) loadingPrimaryJson_ = false;
                    co_return;
                }
                if (stored && stored->is_object() && stored->contains("doc") && (*stored)["doc"].is_object()) {
                    Json doc = (*stored)["doc"];
                    const Json meta = stored->contains("meta") && (*stored)["meta"].is_object() ? (*stored)["meta"] : Json::object();
                    // A kill between "saved" and the note store's write leaves
                    // the newest blocks in the draft copy only.
                    std::optional<QString> copy = co_await store.tryReadDraftPayloadJson(note, true, npPassword);
                    if (stale()) {
                        if (!alive.expired()) loadingPrimaryJson_ = false;
                        co_return;
                    }
                    bool newerDraft = false;
                    bool staleCopy = false;
                    if (copy) {
                        const std::optional<Json> draft = json::parse(*copy);
                        const std::optional<qint64> storedAt = integerAt(meta, "updated_at");
                        const std::optional<qint64> draftAt = draft ? integerAt(*draft, "updated_at") : std::nullopt;
                        if (draft && draftAt && (!storedAt || *draftAt > *storedAt)) {
                            if (std::optional<Json> d = draftDoc(*draft)) {
                                // A copy is stamped when it is written, edit or
                                // not: only other blocks make it newer.
                                if (EditorPaneSaveChain::draftRepeatsStored(*d, doc)) {
                                    staleCopy = true;
                                } else {
                                    doc = std::move(*d);
                                    newerDraft = true;
                                }
                            }
                        }
                    }
                    if (staleCopy) {
                        // Left, it would be weighed again at every opening,
                        // against a later stored note too (one from sync
                        // with an older stamp).
                        try {
                            co_await store.deleteDraft(note);
                        } catch (...) {
                            qWarning().noquote() << "[EditorPane] removing a stale draft copy failed:"
                                                 << failureMessage(std::current_exception());
                        }
                        if (stale()) {
                            if (!alive.expired()) loadingPrimaryJson_ = false;
                            co_return;
                        }
                    }
                    loadingPrimaryJson_ = false;
                    EditorPaneSaveChain& saveChain = *pane().part<EditorPaneSaveChain>();
                    // Typed while an outside write was taken in, after its
                    // merge: the keys go into the document about to be shown
                    // rather than vanish with the editor they reached.
                    bool typedMeanwhile = false;
                    if (draftsAtCatchUp_ >= 0 && catchUpDoc_ && pane().controller()) {
                        saveChain.holdDrafts(true);
                        pane().controller()->flushDraftNow(QStringLiteral("outside_edit"));
                        saveChain.holdDrafts(false);
                        if (saveChain.draftCount() != draftsAtCatchUp_ && saveChain.lastDocMap()) {
                            if (catchUpMerge_ && outside_edit_merge::sameBlocks(catchUpMerge_->merged, doc)) {
                                // The editor still shows its ids: merge all it typed afresh.
                                doc = outside_edit_merge::keepBoth(catchUpMerge_->base, *saveChain.lastDocMap(),
                                                                   catchUpMerge_->written);
                            } else {
                                doc = outside_edit_merge::keepBoth(*catchUpDoc_, *saveChain.lastDocMap(), doc);
                            }
                            typedMeanwhile = true;
                        }
                        draftsAtCatchUp_ = -1;
                        catchUpDoc_.reset();
                        catchUpMerge_.reset();
                    }
                    saveChain.setStoredDocument(std::make_shared<const Json>(doc));
                    const std::optional<NoteStyleOverride> styleBefore = note->meta().styleOverride;
                    copyStoredMeta(meta, note->meta());
                    if (note->meta().styleOverride != styleBefore) pane().restyle();
                    if (pane().args().onMetaRestored) pane().args().onMetaRestored();
                    // The page ink may have read the entry before the stored
                    // note came: without its blob id it showed no strokes, and
                    // the next stroke started a new blob in place of the old.
                    Q_EMIT pane().metaChanged();
                    restoredDraftMap_ = envelopeFor(doc, pane().clock()->nowMs());
                    restoredDraftJson_.reset();
                    restoredFromPrimaryJson_ = true;
                    restoredNewerDraft_ = newerDraft;
                    baseMarkdown_ = note->text();
                    pane().part<EditorPaneOutline>()->showOutline(
                        EditorPaneOutline::deriveOutlineFromDraftMap(*restoredDraftMap_));
                    pane().rebuildEditor();
                    if (newerDraft || typedMeanwhile) {
                        // The recovered blocks go back into the vault at once.
                        saveChain.recordPrimarySave(saveChain.lastDocMap(), note, id);
                        saveChain.flushSaveChain();
                    }
                    co_return;
                }
            } catch (...) {
                qWarning().noquote() << "[EditorPane] restoring the stored note failed:"
                                     << failureMessage(std::current_exception());
            }
            if (alive.expired()) co_return;
            loadingPrimaryJson_ = false;
            // The file is there and did not read as a note: keep it for the
            // integrity check and its backups rather than save over it.
            if (!stale()) primaryUnreadable_ = true;
        } else {
            primaryJsonMissing_ = true;
        }
    }

    // Legacy ".enc" notes keep a sealed copy; plain ".md" notes a plain one.
    const bool open = primary || note->file().endsWith(QStringLiteral(".enc"));
    std::optional<QString> copy;
    if (!note->isMasked()) {
        try {
            copy = co_await store.tryReadDraftPayloadJson(note, open);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] reading the draft copy failed:" << failureMessage(std::current_exception());
        }
    }
    if (stale()) {
        if (!alive.expired()) loadingPrimaryJson_ = false;
        co_return;
    }
    loadingPrimaryJson_ = false;
    if (copy && !primary) {
        // A body changed by sync wins over a copy written against an older one.
        const std::optional<Json> draft = json::parse(*copy);
        const std::optional<qint64> draftAt = draft && draft->is_object() ? integerAt(*draft, "updated_at") : std::nullopt;
        const std::optional<qint64> storedAt = note->meta().updatedMs;
        const bool rests = store.isDraftMatchingBase(*copy, *note);
        if (!rests && !(draftAt && storedAt && *draftAt > *storedAt)) copy.reset();
    }
    if (copy) {
        restoredDraftJson_ = *copy;
        baseMarkdown_ = note->text();
        if (const std::optional<Json> draft = json::parse(*copy)) pane().part<EditorPaneOutline>()->applyOutline(*draft);
    }
    pane().rebuildEditor();
}

QCoro::Task<void> EditorPaneBinding::reloadFromPrimaryJson() {
    if (!pane().isMounted() || !pane().note()) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const QString path = pane().note()->file();
    const QString id = pane().noteId();
    NoteService::instance().clearPrimaryJsonCache(id);
    co_await tryRestoreDraftPayloadForWys();
    if (alive.expired() || !pane().isMounted() || !pane().note() || !pane().note()->isFile(path)) co_return;
    pane().afterFrame([this, path, id] {
        EditorPaneContext& pane = this->pane();
        if (!pane.note() || !pane.note()->isFile(path)) return;
        if (pane.controller()->forceEmitDraft()) {
            if (pane.isPrimaryJsonNote()) pane.part<EditorPaneSaveChain>()->flushSaveChain();
            return;
        }
        // The fresh editor is not ready yet: once more a little later.
        pane.later(std::chrono::milliseconds(200), [this, path] {
            EditorPaneContext& pane = this->pane();
            if (!pane.note() || !pane.note()->isFile(path)) return;
            pane.controller()->forceEmitDraft();
            if (pane.isPrimaryJsonNote()) pane.part<EditorPaneSaveChain>()->flushSaveChain();
        });
    });
}

