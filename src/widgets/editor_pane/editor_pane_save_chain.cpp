// The road of an edit: drafts into the note store and the draft copy, the
// save chain, Ctrl+S and the Markdown of legacy notes.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/doc_codec/block_index.h"
#include "core/doc_codec/incremental_draft.h"
#include "models/note_model.h"
#include "services/diagnostics/diagnostic_log.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

#include <string_view>
#include <unordered_map>

namespace tessik::detail_editor_pane_save_chain {

// Equal as documents: objects whatever the order of their keys (the editor
// writes a block's "attrs" before its "content", the note store and older
// writers after it).
bool sameValue(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameValue(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

// Empty "attrs" and "spans" are written by some writers and left out by others.
Json withoutEmptyParts(Json block) {
    if (!block.is_object()) return block;
    if (block.contains("attrs") && block["attrs"].is_object() && block["attrs"].empty()) block.erase("attrs");
    if (block.contains("content") && block["content"].is_object()) {
        Json& content = block["content"];
        if (content.contains("spans") && content["spans"].is_array() && content["spans"].empty()) content.erase("spans");
    }
    return block;
}

bool sameBlock(const Json& a, const Json& b) { return sameValue(withoutEmptyParts(a), withoutEmptyParts(b)); }

// `skip` names a block of `a` left out of the comparison, root and map alike.
bool sameRootAndBlocks(const Json& a, const Json& b, const std::string& skip = {}) {
    const auto rootA = a.find("root");
    const auto rootB = b.find("root");
    const auto blocksA = a.find("blocks");
    const auto blocksB = b.find("blocks");
    if (rootA == a.end() || rootB == b.end() || blocksA == a.end() || blocksB == b.end()) return false;
    if (!rootA->is_array() || !blocksA->is_object() || !blocksB->is_object()) return *rootA == *rootB && *blocksA == *blocksB;
    const std::size_t skipped = skip.empty() ? 0 : 1;
    if (!rootB->is_array() || rootA->size() != rootB->size() + skipped) return false;
    for (std::size_t i = 0; i < rootB->size(); ++i) {
        if ((*rootA)[i] != (*rootB)[i]) return false;
    }
    if (blocksA->size() != blocksB->size() + skipped) return false;
    const doc_codec::BlockIndex stored(*blocksB);
    for (auto it = blocksA->begin(); it != blocksA->end(); ++it) {
        if (!skip.empty() && it.key() == skip) continue;
        const Json* other = stored.find(std::string_view(it.key()));
        if (!other || !sameBlock(*it, *other)) return false;
    }
    return true;
}

bool isEmptyParagraph(const Json& block) {
    if (!block.is_object() || block.value("type", std::string()) != "paragraph") return false;
    const Json content = block.value("content", Json::object());
    if (!content.is_object()) return false;
    const Json spans = content.value("spans", Json::array());
    if (spans.is_array() && !spans.empty()) return false;
    QString text = json::toQ(content.value("text", std::string()));
    return text.remove(QChar(0x200B)).isEmpty();
}

}  // namespace tessik::detail_editor_pane_save_chain

// The editor puts an empty paragraph after a document that ends in a block
// the caret cannot leave (a list, a table, a fence); one it added on opening
// is not an edit.
bool EditorPaneState::draftRepeatsStored(const Json& draftDoc, const Json& storedDoc) {
    using namespace tessik::detail_editor_pane_save_chain;
    if (!draftDoc.is_object() || !storedDoc.is_object()) return false;
    if (sameRootAndBlocks(draftDoc, storedDoc)) return true;
    const auto root = draftDoc.find("root");
    const auto blocks = draftDoc.find("blocks");
    const auto storedRoot = storedDoc.find("root");
    if (root == draftDoc.end() || !root->is_array() || root->empty() || !root->back().is_string() ||
        blocks == draftDoc.end() || !blocks->is_object() || storedRoot == storedDoc.end() || !storedRoot->is_array() ||
        root->size() != storedRoot->size() + 1) {
        return false;
    }
    const std::string last = root->back().get<std::string>();
    const auto block = blocks->find(last);
    return block != blocks->end() && isEmptyParagraph(*block) && sameRootAndBlocks(draftDoc, storedDoc, last);
}

namespace tessik::detail_editor_pane_save_chain {

int rootCount(const Json& doc) {
    const auto it = doc.find("root");
    return it != doc.end() && it->is_array() ? int(it->size()) : 0;
}

QString saveFailedText(const QString& why) {
    return bilingual(QStringLiteral("Save failed: ") + why, QStringLiteral("保存失败：") + why);
}

QCoro::Task<void> flushLogged(QString noteId) {
    try {
        co_await NoteService::instance().flushPrimaryJson(noteId);
    } catch (...) {
        qWarning().noquote() << "[EditorPane] flush failed:" << failureMessage(std::current_exception());
    }
}

}  // namespace tessik::detail_editor_pane_save_chain

void EditorPaneState::recordPrimarySave(std::shared_ptr<const Json> doc, const std::shared_ptr<NoteEntry>& entry,
                                        const QString& id, const doc_codec::DraftPayload* draft) {
    using namespace tessik::detail_editor_pane_save_chain;
    std::weak_ptr<bool> alive = alive_;
    NoteService::SaveContext context;
    context.requestNoteId = id;
    context.requestGeneration = editorGeneration_;
    context.readCurrentNoteId = [this, alive] { return alive.expired() ? QString() : noteId(); };
    context.readCurrentGeneration = [this, alive] { return alive.expired() ? qint64(-1) : editorGeneration_; };
    NoteService& store = NoteService::instance();
    std::optional<NoteService::EncodedMembers> text;
    if (draft) {
        if (std::optional<std::pair<qsizetype, qsizetype>> span = draft->docMembersSpan()) {
            text = NoteService::EncodedMembers{draft->json(), span->first, span->second};
        }
    }
    if (primaryJsonMissing_) {
        // The first draft creates the stored document at once.
        primaryJsonMissing_ = false;
        store.savePrimaryJsonDebounced(std::move(doc), std::move(text), entry, id, std::move(context));
        auto flush = flushLogged(id);
        Q_UNUSED(flush)
    } else if (rootCount(*doc) >= kLargeDocumentRootIds) {
        store.savePrimaryJsonDebounced(std::move(doc), std::move(text), entry, id, std::move(context),
                                       kLargeDocumentDebounceMs);
    } else {
        store.savePrimaryJsonDebounced(std::move(doc), std::move(text), entry, id, std::move(context));
    }
}

void EditorPaneState::handleDraft(const doc_codec::DraftPayload& payload, qint64 generation,
                                  std::shared_ptr<NoteEntry> entry, QString path) {
    // A draft of the note the pane showed before a switch changes nothing.
    if (generation != editorGeneration_ || !entry || entry->isMasked()) return;
    const Json& map = payload.map();
    const bool primary = isPrimaryJsonPath(path);
    if (primary && primaryUnreadable_) {
        if (!unreadableTold_ && args_.showSnack) {
            unreadableTold_ = true;
            args_.showSnack(bilingual(
                QStringLiteral("This note could not be read. It is kept as it is, and changes to it are not saved. "
                               "Vault Center → Diagnostics & Repair can check it."),
                QStringLiteral("无法读取这篇笔记。它保持原样，对它的修改不会保存。可在 库中心 → 诊断与修复 中检查。")));
        }
        return;
    }
    // The editor's first draft of a document read from the vault repeats it:
    // not an edit, and no reason to stamp the host's unsaved metadata.
    const auto docIt = map.find("doc");
    const bool echo = primary && restoredFromPrimaryJson_ && draftsSinceRestore_ == 0 && !metaDirty_ && lastDocMap_ &&
                      draftRepeatsStored(docIt != map.end() ? *docIt : Json(), *lastDocMap_);
    if (echo) return;
    metaDirty_ = false;
    lastDraftMap_ = payload.sharedMap();
    dirtySinceSnapshot_ = true;
    ++draftsSinceRestore_;
    SignalService::instance().post(SignalType::saving);
    if (primary && map.contains("doc") && map["doc"].is_object()) {
        try {
            lastDocMap_ = std::shared_ptr<const Json>(lastDraftMap_, &map["doc"]);
            recordPrimarySave(lastDocMap_, entry, noteIdFromPath(path), &payload);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] recording the save failed:" << failureMessage(std::current_exception());
        }
    }
    applyOutline(map);
    // Typing in the rich editor asks the tag assistant again, as in source mode.
    tagAssistant_->maybeRetrigger();
    // Legacy ".enc" notes are encrypted too: their copy is sealed alike.
    const bool seal = primary || path.endsWith(QStringLiteral(".enc"));
    auto copy = storeDraftCopy(entry, QString::fromUtf8(payload.json()), seal, generation);
    Q_UNUSED(copy)
    if (!primary && !settingTextProgrammatically_) scheduleWysMarkdownExportOnIdle();
}

QCoro::Task<void> EditorPaneState::storeDraftCopy(std::shared_ptr<NoteEntry> entry, QString json, bool seal,
                                                  qint64 generation) {
    using namespace tessik::detail_editor_pane_save_chain;
    Q_UNUSED(generation)
    try {
        co_await NoteService::instance().saveDraftPayloadJson(entry, std::move(json), seal);
    } catch (...) {
        SignalService::instance().post(SignalType::error, saveFailedText(failureMessage(std::current_exception())));
        co_return;
    }
    SignalService::instance().post(SignalType::saved);
}

std::optional<QString> EditorPaneState::prepareFlush(const char* action) {
    if (!args_.note || args_.note->isMasked()) return std::nullopt;
    if (!isWysiwyg()) {
        // Source mode: the text becomes the stored document now.
        persistSourceNow();
        if (!isPrimaryJsonNote() || !NoteService::instance().hasPendingPrimaryJson(noteId())) return std::nullopt;
        DiagnosticLog::instance().recordStorage(QString::fromLatin1(action), QStringLiteral("source"));
        return noteId();
    }
    if (primaryUnreadable_ && isPrimaryJsonNote()) return std::nullopt;
    controller_->flushDraftNow(QStringLiteral("dispose_flush"));
    if (!isPrimaryJsonNote()) return std::nullopt;
    const QString id = noteId();
    NoteService& store = NoteService::instance();
    DiagnosticLog& log = DiagnosticLog::instance();
    if (store.hasPendingPrimaryJson(id)) {
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("has-pending"));
    } else if (store.isWritingPrimaryJson(id)) {
        // The last draft's write is under way: the flush waits for it.
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("writing"));
    } else if (store.refreshPrimaryJsonCacheTtl(id)) {
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("ttl-refresh"));
        return std::nullopt;
    } else if (restoredFromPrimaryJson_ && !primaryJsonMissing_ && draftsSinceRestore_ == 0) {
        // The editor still shows the stored document as read: rewriting it
        // would only stamp metadata the host has not decided to save.
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("unchanged"));
        return std::nullopt;
    } else {
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("force-emit"));
        controller_->forceEmitDraft();
        if (!store.hasPendingPrimaryJson(id)) return std::nullopt;
    }
    store.eagerCachePendingPrimaryJson(id);
    return id;
}

void EditorPaneState::flushSaveChain() {
    if (std::optional<QString> id = prepareFlush("flushChain")) {
        auto flush = tessik::detail_editor_pane_save_chain::flushLogged(*id);
        Q_UNUSED(flush)
    }
}

QCoro::Task<void> EditorPaneState::flushSaveChainAsync() {
    if (std::optional<QString> id = prepareFlush("flushChainAsync")) {
        co_await NoteService::instance().flushPrimaryJson(*id);
    }
}

void EditorPaneState::flushMetaChange() {
    if (!isWysiwyg()) return;
    metaDirty_ = true;
    controller_->markMetaDirty();
    flushSaveChain();
}

QCoro::Task<void> EditorPaneState::manualSave() {
    using namespace tessik::detail_editor_pane_save_chain;
    if (!args_.note || args_.note->isMasked()) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::function<void()> changed = args_.onContentChanged;
    controller_->flushDraftNow(QStringLiteral("manual_flush"));
    // Before the wait: afterwards the pane may show another note.
    flushWysMarkdownExport(QStringLiteral("ctrl-s"));
    if (isPrimaryJsonNote()) {
        // "saved" only once the note is in the vault.
        try {
            co_await NoteService::instance().flushPrimaryJson(noteId());
        } catch (...) {
            SignalService::instance().post(SignalType::error, saveFailedText(failureMessage(std::current_exception())));
            co_return;
        }
    }
    if (changed) changed();
    SignalService::instance().post(SignalType::saved);
    if (!alive.expired()) {
        auto version = saveHistorySnapshot(QStringLiteral("manual"), true);
        Q_UNUSED(version)
    }
}
