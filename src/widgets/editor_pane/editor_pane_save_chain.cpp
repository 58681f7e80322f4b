#include "widgets/editor_pane/editor_pane_save_chain.h"

#include "core/doc_codec/block_index.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/keyboard.h"
#include "models/note_model.h"
#include "services/diagnostics/diagnostic_log.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/ime_message_filter/ime_message_filter.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/editor_context.h"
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
bool EditorPaneSaveChain::draftRepeatsStored(const Json& draftDoc, const Json& storedDoc) {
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

void EditorPaneSaveChain::recordPrimarySave(std::shared_ptr<const Json> doc, const std::shared_ptr<NoteEntry>& entry,
                                        const QString& id, const doc_codec::DraftPayload* draft) {
    using namespace tessik::detail_editor_pane_save_chain;
    // Written, it would stand in the vault as an empty note under its id;
    // a vault open read-only takes no write at all.
    if (pane().isQuarantined() || pane().isReadOnly()) return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    EditorPaneContext* pane = &this->pane();
    EditorPaneBinding& binding = *pane->part<EditorPaneBinding>();
    NoteService::SaveContext context;
    context.requestNoteId = id;
    context.requestGeneration = pane->editorGeneration();
    context.readCurrentNoteId = [pane, alive] { return alive.expired() ? QString() : pane->noteId(); };
    context.readCurrentGeneration = [pane, alive] { return alive.expired() ? qint64(-1) : pane->editorGeneration(); };
    NoteService& store = NoteService::instance();
    std::optional<NoteService::EncodedMembers> text;
    if (draft) {
        if (std::optional<std::pair<qsizetype, qsizetype>> span = draft->docMembersSpan()) {
            text = NoteService::EncodedMembers{draft->json(), span->first, span->second};
        }
    }
    if (binding.primaryJsonMissing()) {
        // The first draft creates the stored document at once.
        binding.storedDocumentCreated();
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

void EditorPaneSaveChain::handleDraft(const doc_codec::DraftPayload& payload, qint64 generation,
                                  std::shared_ptr<NoteEntry> entry, QString path) {
    // A draft of the note the pane showed before a switch changes nothing.
    EditorPaneContext& pane = this->pane();
    if (generation != pane.editorGeneration() || !entry || entry->isMasked()) return;
    const Json& map = payload.map();
    const bool primary = EditorPaneContext::isPrimaryJsonPath(path);
    EditorPaneBinding& binding = *pane.part<EditorPaneBinding>();
    if (primary && binding.primaryUnreadable()) {
        if (pane.args().showSnack && binding.tellUnreadableOnce()) {
            pane.args().showSnack(bilingual(
                QStringLiteral("This note could not be read. It is kept as it is, and changes to it are not saved. "
                               "Vault Center → Diagnostics & Repair can check it."),
                QStringLiteral("无法读取这篇笔记。它保持原样，对它的修改不会保存。可在 库中心 → 诊断与修复 中检查。")));
        }
        return;
    }
    // The editor's first draft of a document read from the vault repeats it:
    // not an edit, and no reason to stamp the host's unsaved metadata.
    const auto docIt = map.find("doc");
    const bool echo = primary && binding.restoredFromPrimaryJson() && draftsSinceRestore_ == 0 && !metaDirty_ && lastDocMap_ &&
                      draftRepeatsStored(docIt != map.end() ? *docIt : Json(), *lastDocMap_);
    if (echo) return;
    ++draftCount_;
    if (holdingDrafts_) {
        // Taken in beside another writer's version: shown, not written.
        lastDraftMap_ = payload.sharedMap();
        if (primary && docIt != map.end() && docIt->is_object()) lastDocMap_ = std::shared_ptr<const Json>(lastDraftMap_, &*docIt);
        return;
    }
    metaDirty_ = false;
    lastDraftMap_ = payload.sharedMap();
    pane.part<EditorPaneHistory>()->markDirty();
    ++draftsSinceRestore_;
    SignalService::instance().post(SignalType::saving);
    if (primary && map.contains("doc") && map["doc"].is_object()) {
        try {
            lastDocMap_ = std::shared_ptr<const Json>(lastDraftMap_, &map["doc"]);
            recordPrimarySave(lastDocMap_, entry, EditorPaneContext::noteIdFromPath(path), &payload);
        } catch (...) {
            qWarning().noquote() << "[EditorPane] recording the save failed:" << failureMessage(std::current_exception());
        }
    }
    pane.part<EditorPaneOutline>()->applyOutline(map);
    // Typing in the rich editor asks the tag assistant again, as in source mode.
    Q_EMIT pane.edited();
    // Legacy ".enc" notes are encrypted too: their copy is sealed alike.
    const bool seal = primary || path.endsWith(QStringLiteral(".enc"));
    auto copy = storeDraftCopy(entry, QString::fromUtf8(payload.json()), seal);
    Q_UNUSED(copy)
    if (!primary && !pane.part<EditorPaneTitle>()->settingTextProgrammatically()) scheduleWysMarkdownExportOnIdle();
}

QCoro::Task<void> EditorPaneSaveChain::storeDraftCopy(std::shared_ptr<NoteEntry> entry, QString json, bool seal) {
    using namespace tessik::detail_editor_pane_save_chain;
    try {
        co_await NoteService::instance().saveDraftPayloadJson(entry, std::move(json), seal);
    } catch (...) {
        SignalService::instance().post(SignalType::error, saveFailedText(failureMessage(std::current_exception())));
        co_return;
    }
    SignalService::instance().post(SignalType::saved);
}

std::optional<QString> EditorPaneSaveChain::prepareFlush(const char* action) {
    EditorPaneContext& pane = this->pane();
    if (!pane.note() || pane.note()->isMasked()) return std::nullopt;
    if (!pane.isWysiwyg()) {
        // Source mode: the text becomes the stored document now.
        pane.persistSourceNow();
        if (!pane.isPrimaryJsonNote() || !NoteService::instance().hasPendingPrimaryJson(pane.noteId())) return std::nullopt;
        DiagnosticLog::instance().recordStorage(QString::fromLatin1(action), QStringLiteral("source"));
        return pane.noteId();
    }
    const EditorPaneBinding& binding = *pane.part<EditorPaneBinding>();
    if (binding.primaryUnreadable() && pane.isPrimaryJsonNote()) return std::nullopt;
    pane.controller()->flushDraftNow(QStringLiteral("dispose_flush"));
    if (!pane.isPrimaryJsonNote()) return std::nullopt;
    const QString id = pane.noteId();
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
    } else if (binding.restoredFromPrimaryJson() && !binding.primaryJsonMissing() && draftsSinceRestore_ == 0) {
        // The editor still shows the stored document as read: rewriting it
        // would only stamp metadata the host has not decided to save.
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("unchanged"));
        return std::nullopt;
    } else {
        log.recordStorage(QString::fromLatin1(action), QStringLiteral("force-emit"));
        pane.controller()->forceEmitDraft();
        if (!store.hasPendingPrimaryJson(id)) return std::nullopt;
    }
    store.eagerCachePendingPrimaryJson(id);
    return id;
}

void EditorPaneSaveChain::flushSaveChain() {
    if (std::optional<QString> id = prepareFlush("flushChain")) {
        auto flush = tessik::detail_editor_pane_save_chain::flushLogged(*id);
        Q_UNUSED(flush)
    }
}

QCoro::Task<void> EditorPaneSaveChain::flushSaveChainAsync() {
    if (std::optional<QString> id = prepareFlush("flushChainAsync")) {
        co_await NoteService::instance().flushPrimaryJson(*id);
    }
}

void EditorPaneSaveChain::flushMetaChange() {
    if (!pane().isWysiwyg()) return;
    metaDirty_ = true;
    pane().controller()->markMetaDirty();
    flushSaveChain();
}

QCoro::Task<void> EditorPaneSaveChain::manualSave() {
    using namespace tessik::detail_editor_pane_save_chain;
    if (!pane().note() || pane().note()->isMasked()) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::function<void()> changed = pane().args().onContentChanged;
    pane().controller()->flushDraftNow(QStringLiteral("manual_flush"));
    // Before the wait: afterwards the pane may show another note.
    flushWysMarkdownExport(QStringLiteral("ctrl-s"));
    if (pane().isPrimaryJsonNote()) {
        // "saved" only once the note is in the vault.
        try {
            co_await NoteService::instance().flushPrimaryJson(pane().noteId());
        } catch (...) {
            SignalService::instance().post(SignalType::error, saveFailedText(failureMessage(std::current_exception())));
            co_return;
        }
    }
    if (changed) changed();
    SignalService::instance().post(SignalType::saved);
    if (!alive.expired()) {
        auto version = pane().part<EditorPaneHistory>()->saveHistorySnapshot(QStringLiteral("manual"), true);
        Q_UNUSED(version)
    }
}

EditorPaneSaveChain::EditorPaneSaveChain(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("saveChain")) {
    connect(&ImeCorruptionTick::instance(), &ImeCorruptionTick::changed, this, [this] { onImeCorruptionDetected(); });
}

EditorPaneSaveChain::~EditorPaneSaveChain() = default;

void EditorPaneSaveChain::flushSaveChainOf(const QString& id) {
    auto flush = tessik::detail_editor_pane_save_chain::flushLogged(id);
    Q_UNUSED(flush)
}

void EditorPaneSaveChain::saveMetaDebounced() {
    // The stored document carries the meta: it is written again, debounced.
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note || !pane().isPrimaryJsonNote() || note->isMasked()) return;
    Json doc = blockDocument();
    if (!doc.is_object() || !doc.contains("root")) return;
    recordPrimarySave(std::make_shared<const Json>(std::move(doc)), note, pane().noteId());
}

Json EditorPaneSaveChain::blockDocument() const {
    if (std::optional<Json> draft = pane().controller()->getCurrentDraftJson()) {
        if (draft->contains("doc") && (*draft)["doc"].is_object()) return (*draft)["doc"];
    }
    return lastDocMap_ ? *lastDocMap_ : Json::object();
}

void EditorPaneSaveChain::setSourceDraft(std::shared_ptr<const Json> draft) {
    lastDraftMap_ = std::move(draft);
    lastDocMap_ = std::shared_ptr<const Json>(lastDraftMap_, &(*lastDraftMap_)["doc"]);
}

void EditorPaneSaveChain::forgetNote() {
    // An export owed to the old note is done or dropped; none to the new one.
    mdExportTimer_.reset();
    mdExportPending_ = false;
    mdExportForceFresh_ = false;
    lastDraftMap_.reset();
    lastDocMap_.reset();
}

void EditorPaneSaveChain::buildingEditor(RichDocEditorParams& p) {
    EditorPaneContext& pane = this->pane();
    draftsSinceRestore_ = 0;
    std::weak_ptr<bool> alive = pane.aliveToken();
    p.onDraftPayloadChanged = [this, alive, generation = pane.editorGeneration(), entry = pane.note(),
                               path = pane.note() ? pane.note()->file() : QString()](const doc_codec::DraftPayload& d) {
        if (!alive.expired()) handleDraft(d, generation, entry, path);
    };
    // Markdown put in from outside (a template, an assistant) is an edit too.
    const qint64 generation = pane.editorGeneration();
    const QString path = pane.note() ? pane.note()->file() : QString();
    p.onMarkdownChanged = [this, alive, generation, path, note = pane.note()](const QString&) {
        EditorPaneContext& pane = this->pane();
        const bool current = !alive.expired() && pane.isMounted() && generation == pane.editorGeneration() &&
                             pane.note() && pane.note()->isFile(path);
        if (current && note && !note->isMasked()) scheduleWysMarkdownExportOnIdle();
    };
}

void EditorPaneSaveChain::editorBuilt() {
    RichDocEditor* item = pane().editorItem();
    if (!item) return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    item->surface()->keyboardActions().prepend(
        QStringLiteral("paneSave"), [this, alive](docedit::KeyContext&, const docedit::KeyEventInfo& e) {
            if (alive.expired() || e.type != docedit::KeyEventInfo::Type::Down || e.key != Qt::Key_S ||
                !(e.modifiers & Qt::ControlModifier) || (e.modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
                return docedit::ExecutionInstruction::NotHandled;
            }
            auto saving = manualSave();
            Q_UNUSED(saving)
            return docedit::ExecutionInstruction::Handled;
        });
}

void EditorPaneSaveChain::disposing() {
    disconnect(&ImeCorruptionTick::instance(), nullptr, this, nullptr);
}

void EditorPaneSaveChain::onImeCorruptionDetected() {
    EditorPaneContext& pane = this->pane();
    if (!pane.isMounted() || !pane.isWysiwyg()) return;
    // Only the window that holds the vault saves.
    try {
        (void)EncryptedRepo::to();
    } catch (...) {
        return;
    }
    const qint64 now = pane.clock()->nowMs();
    if (lastImeDefenseMs_ != 0 && now - lastImeDefenseMs_ < kImeDefenseGapMs) return;
    lastImeDefenseMs_ = now == 0 ? 1 : now;
    try {
        flushSaveChain();
    } catch (...) {
        qWarning().noquote() << "[EditorPane] input-method defence:" << failureMessage(std::current_exception());
    }
}

// ---- The Markdown of legacy notes -----------------------------------------------
// Legacy notes keep Markdown in their body: the rich editor's document is
// turned back into Markdown when typing pauses and wherever content must
// not be lost (leaving, Ctrl+S, imports, disposal).

namespace tessik::detail_editor_pane_save_chain_export {

constexpr qint64 kDefaultIdleMs = 1200;

QString policyOf(const AppSettings& settings) {
    return settings.markdownExportPolicy.isEmpty() ? QStringLiteral("onIdle") : settings.markdownExportPolicy;
}

qint64 idleMsOf(const AppSettings& settings) {
    return settings.markdownExportIdleMs > 0 ? settings.markdownExportIdleMs : kDefaultIdleMs;
}

}  // namespace tessik::detail_editor_pane_save_chain_export

void EditorPaneSaveChain::markMdExportPending() {
    mdExportForceFresh_ = true;
    mdExportPending_ = true;
    lastEditMs_ = pane().clock()->nowMs();
}

void EditorPaneSaveChain::scheduleWysMarkdownExportOnIdle() {
    using namespace tessik::detail_editor_pane_save_chain_export;
    EditorPaneContext& pane = this->pane();
    if (!pane.note() || pane.isPrimaryJsonNote()) return;
    mdExportPending_ = true;
    lastEditMs_ = pane.clock()->nowMs();
    const qint64 generation = pane.editorGeneration();
    const QString path = pane.note()->file();
    const QString policy = policyOf(pane.args().settings);
    if (policy == u"onLeaveOnly") return;
    const qint64 idle = idleMsOf(pane.args().settings);
    std::weak_ptr<bool> alive = pane.aliveToken();
    mdExportTimer_ = pane.timers()->startSingleShot(std::chrono::milliseconds(idle), [this, alive, generation, path,
                                                                                        policy, idle] {
        EditorPaneContext& pane = this->pane();
        if (alive.expired() || !pane.isMounted() || generation != pane.editorGeneration() || !pane.note() ||
            !pane.note()->isFile(path) || !mdExportPending_) {
            return;
        }
        // A later edit armed its own timer.
        if (policy == u"onIdle" && pane.clock()->nowMs() - lastEditMs_ < idle) return;
        exportWysMarkdownNow();
        mdExportPending_ = false;
    });
}

bool EditorPaneSaveChain::exportWysMarkdownNow() {
    EditorPaneContext& pane = this->pane();
    if (!pane.controller() || !pane.note()) return false;
    // An editor that is gone answers nothing; that is not an empty note.
    RichDocEditor* item = pane.editorItem();
    if (!item || !item->editorContext() || !item->editorContext()->mounted()) return false;
    const QString markdown = pane.controller()->exportMarkdownNow(!mdExportForceFresh_);
    mdExportForceFresh_ = false;
    if (markdown == pane.note()->text() || pane.note()->isMasked()) return false;
    applyMarkdownFromWys(markdown);
    if (pane.args().onContentChanged) pane.args().onContentChanged();
    return true;
}

bool EditorPaneSaveChain::flushWysMarkdownExport(const QString& reason) {
    if (!mdExportPending_) return false;
    mdExportTimer_.reset();
    mdExportPending_ = false;
    if (!pane().note() || (pane().isWysiwyg() && pane().isPrimaryJsonNote())) return false;
    const bool changed = exportWysMarkdownNow();
    DiagnosticLog::instance().recordStorage(QStringLiteral("mdExport"),
                                            changed ? QStringLiteral("written") : QStringLiteral("unchanged"),
                                            {.caller = reason, .noteId = pane().noteId()});
    return changed;
}

bool EditorPaneSaveChain::flushWysMarkdownBeforeLeave() {
    if (!pane().isWysiwyg() || !mdExportPending_) return false;
    return flushWysMarkdownExport(QStringLiteral("switch-note"));
}

void EditorPaneSaveChain::applyMarkdownFromWys(const QString& markdown) {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note || note->isMasked()) return;
    note->setBody(markdown, pane().clock()->nowMs());
    // The source editor's title and outline follow its text there; the
    // rich editor keeps its own.
}
