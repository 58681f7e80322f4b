// What the rich editor starts from: the stored document, a newer draft copy,
// or the note's body; the outline of a draft; the title field.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/doc_codec/block_index.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tessik::detail_editor_pane_restore {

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
    // The page style the note keeps; one that does not read leaves none.
    if (const auto s = m.find("style_override"); s != m.end() && s->is_object()) {
        try {
            meta.styleOverride = NoteStyleOverride::fromJson(*s);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EditorPane] style_override skipped:" << e.what();
        }
    }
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

}  // namespace tessik::detail_editor_pane_restore

DerivedOutline EditorPaneState::deriveOutlineFromDraftMap(const Json& draftMap) {
    DerivedOutline out;
    try {
        if (!draftMap.is_object() || draftMap.value("payload_kind", std::string()) != "blocks_v1_sub") return out;
        const auto doc = draftMap.find("doc");
        if (doc == draftMap.end() || !doc->is_object()) return out;
        const auto root = doc->find("root");
        const auto blocks = doc->find("blocks");
        if (root == doc->end() || !root->is_array() || blocks == doc->end() || !blocks->is_object()) return out;
        const doc_codec::BlockIndex byId(*blocks);
        int position = 0;
        for (const Json& id : *root) {
            if (!id.is_string()) continue;
            if (!out.headings.isEmpty()) out.headingAtBlock.insert(json::toQ(id.get<std::string>()), out.headings.last().offset);
            const Json* b = byId.ofEntry(id);
            if (!b || !b->is_object()) continue;
            const auto type = b->find("type");
            const auto content = b->find("content");
            if (type == b->end() || !type->is_string() || content == b->end() || !content->is_object()) continue;
            // Only headings and tasks are read further: most blocks are neither.
            if (*type != "heading" && *type != "todo_item") continue;
            const auto textIt = content->find("text");
            const QString text =
                textIt != content->end() && textIt->is_string() ? json::toQ(textIt->get<std::string>()).trimmed() : QString();
            static const Json kNoAttrs = Json::object();
            const auto attrsIt = b->find("attrs");
            const Json& attrs = attrsIt != b->end() && attrsIt->is_object() ? *attrsIt : kNoAttrs;
            if (*type == "heading" && !text.isEmpty()) {
                const auto lv = attrs.find("level");
                const int level = lv != attrs.end() && lv->is_number_integer() ? std::clamp(lv->get<int>(), 1, 6) : 1;
                out.headings.append(OutlineItem{level, text, position});
                out.headingAtBlock.insert(json::toQ(id.get<std::string>()), position);
                position += level + 1 + int(text.size()) + 1;
            } else if (*type == "todo_item" && !text.isEmpty()) {
                const auto checked = attrs.find("checked");
                const auto indent = attrs.find("indent");
                out.tasks.append(OutlineTaskItem{text, checked != attrs.end() && checked->is_boolean() && checked->get<bool>(),
                                                 indent != attrs.end() && indent->is_number_integer() ? indent->get<int>() : 0});
            }
        }
    } catch (...) {
        return DerivedOutline{};
    }
    return out;
}

void EditorPaneState::jumpToOutlineItem(int index) {
    if (index < 0) return;
    if (!isWysiwyg()) {
        if (source_ && index < outlineItems_.size()) source_->placeCaret(outlineItems_[index].offset);
        return;
    }
    const std::optional<Json> draft = controller_->getCurrentDraftJson();
    if (!draft || !draft->contains("doc") || !(*draft)["doc"].is_object()) return;
    const Json& doc = (*draft)["doc"];
    if (!doc.contains("root") || !doc["root"].is_array() || !doc.contains("blocks") || !doc["blocks"].is_object()) return;
    const doc_codec::BlockIndex byId(doc["blocks"]);
    int seen = 0;
    for (const Json& id : doc["root"]) {
        if (!id.is_string()) continue;
        const Json* b = byId.ofEntry(id);
        if (!b || !b->is_object() || b->value("type", std::string()) != "heading") continue;
        const auto content = b->find("content");
        if (content == b->end() || !content->is_object()) continue;
        const auto text = content->find("text");
        if (text == content->end() || !text->is_string() || json::toQ(text->get<std::string>()).trimmed().isEmpty()) continue;
        if (seen++ == index) {
            scrollToBlockById(json::toQ(id.get<std::string>()));
            return;
        }
    }
}

void EditorPaneState::applyOutline(const Json& draftMap) {
    DerivedOutline derived = deriveOutlineFromDraftMap(draftMap);
    if (!mounted_) return;
    headingAtBlock_ = std::move(derived.headingAtBlock);
    if (derived.headings == outlineItems_ && derived.tasks == outlineTasks_) return;
    outlineItems_ = std::move(derived.headings);
    outlineTasks_ = std::move(derived.tasks);
    Q_EMIT outlineChanged();
}

QCoro::Task<void> EditorPaneState::tryRestoreDraftPayloadForWys() {
    using namespace tessik::detail_editor_pane_restore;
    if (!mounted_ || !isWysiwyg() || !args_.note) co_return;
    const int ticket = ++restoreSeq_;
    primaryJsonMissing_ = false;
    primaryUnreadable_ = false;
    unreadableTold_ = false;
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const QString id = noteId();
    const bool primary = isPrimaryJsonNote();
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
                Q_EMIT loadedChanged();
                bool repoOpen = true;
                try {
                    (void)EncryptedRepo::to();
                } catch (...) {
                    repoOpen = false;
                }
                if (note->meta().hasNp && repoOpen && !npPassword) {
                    // Behind its own password and not opened in this run: not loaded.
                    loadingPrimaryJson_ = false;
                    Q_EMIT loadedChanged();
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
                                if (draftRepeatsStored(*d, doc)) {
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
                    lastDocMap_ = std::make_shared<const Json>(doc);
                    const std::optional<NoteStyleOverride> styleBefore = note->meta().styleOverride;
                    copyStoredMeta(meta, note->meta());
                    if (note->meta().styleOverride != styleBefore) restyle();
                    if (args_.onMetaRestored) args_.onMetaRestored();
                    restoredDraftMap_ = envelopeFor(doc, clock_->nowMs());
                    restoredDraftJson_.reset();
                    restoredFromPrimaryJson_ = true;
                    restoredNewerDraft_ = newerDraft;
                    baseMarkdown_ = note->text();
                    const DerivedOutline outline = deriveOutlineFromDraftMap(*restoredDraftMap_);
                    outlineItems_ = outline.headings;
                    outlineTasks_ = outline.tasks;
                    headingAtBlock_ = outline.headingAtBlock;
                    Q_EMIT outlineChanged();
                    bumpWysReload();
                    if (newerDraft) {
                        // The recovered blocks go back into the vault at once.
                        recordPrimarySave(lastDocMap_, note, id);
                        flushSaveChain();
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
        if (const std::optional<Json> draft = json::parse(*copy)) applyOutline(*draft);
    }
    bumpWysReload();
}

QCoro::Task<void> EditorPaneState::reloadFromPrimaryJson() {
    if (!mounted_ || !args_.note) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString path = args_.note->file();
    const QString id = noteId();
    NoteService::instance().clearPrimaryJsonCache(id);
    co_await tryRestoreDraftPayloadForWys();
    if (alive.expired() || !mounted_ || !args_.note || args_.note->file() != path) co_return;
    afterFrame([this, path, id] {
        if (!args_.note || args_.note->file() != path) return;
        if (controller_->forceEmitDraft()) {
            if (isPrimaryJsonNote()) flushSaveChain();
            return;
        }
        // The fresh editor is not ready yet: once more a little later.
        std::weak_ptr<bool> again = alive_;
        frameTasks_.push_back(timers_->startSingleShot(std::chrono::milliseconds(200), [this, again, path] {
            if (again.expired() || !mounted_ || !args_.note || args_.note->file() != path) return;
            controller_->forceEmitDraft();
            if (isPrimaryJsonNote()) flushSaveChain();
        }));
    });
}

// ---- Title -------------------------------------------------------------------------

void EditorPaneState::showRenamedTitle(const QString& title) {
    if (!args_.note) return;
    args_.note->setTitle(title);
    settingTextProgrammatically_ = true;
    titleText_ = title;
    settingTextProgrammatically_ = false;
    Q_EMIT titleTextChanged();
    Q_EMIT titleChanged();
    passTitleToEditor();
    rebuildHeader();
}

void EditorPaneState::setTitleText(const QString& text) {
    if (text == titleText_) return;
    titleText_ = text;
    Q_EMIT titleTextChanged();
    if (settingTextProgrammatically_) return;
    if (text.trimmed().isEmpty()) return;
    if (!titleAtEditStart_) titleAtEditStart_ = title();
    if (!isEditingTitle_) {
        isEditingTitle_ = true;
        Q_EMIT editingTitleChanged();
    }
    std::weak_ptr<bool> alive = alive_;
    titleDebounce_ = timers_->startSingleShot(std::chrono::milliseconds(kTitleDebounceMs), [this, alive] {
        if (alive.expired()) return;
        titleDebounce_.reset();
        if (args_.onContentChanged) args_.onContentChanged();
        SignalService::instance().post(SignalType::saved,
                                       bilingual(QStringLiteral("Title synced"), QStringLiteral("标题已同步")));
    });
}

void EditorPaneState::beginTitleEdit() {
    if (isEditingTitle_) return;
    if (!titleAtEditStart_) titleAtEditStart_ = title();
    isEditingTitle_ = true;
    Q_EMIT editingTitleChanged();
}

void EditorPaneState::commitTitle(bool focusEditorAfter) {
    if (isEditingTitle_) {
        isEditingTitle_ = false;
        Q_EMIT editingTitleChanged();
    }
    const QString old = titleAtEditStart_.value_or(title());
    const QString next = titleText_.trimmed();
    titleAtEditStart_.reset();
    if (!next.isEmpty() && next != old) {
        if (args_.note) args_.note->setUpdated(clock_->nowLocal());
        if (args_.onTitleChanged) {
            auto renamed = args_.onTitleChanged(old, next);
            Q_UNUSED(renamed)
        }
        SignalService::instance().post(SignalType::saved,
                                       bilingual(QStringLiteral("Title updated"), QStringLiteral("标题已更新")));
        Q_EMIT titleChanged();
        // The editor puts its header node back on every rebuild of its
        // document (undo, a table change): it must hold the new title.
        // Not at once: the header's own field may be reporting this commit.
        if (isModernLayout()) afterFrame([this] { rebuildHeader(); });
    } else if (next.isEmpty()) {
        // An empty title is never committed.
        titleText_ = old;
        Q_EMIT titleTextChanged();
    }
    if (focusEditorAfter) focusEditor();
}
