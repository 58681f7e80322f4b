#include "widgets/editor_pane/editor_pane_state.h"

#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "core/doc_editor/editor.h"
#include "core/doc_editor/keyboard.h"
#include "core/doc_editor/nodes.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QDebug>
#include <QtCore/QUuid>

namespace tessik::detail_editor_pane_state {

bool isTextBlock(const Json& block) {
    return block.is_object() && block.contains("content") && block["content"].is_object() &&
           block["content"].contains("text") && block["content"]["text"].is_string();
}

QString newBlockId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The body's lines as paragraphs, for a note the store holds no document of.
Json documentFromText(const QString& text) {
    Json root = Json::array();
    Json blocks = Json::object();
    const QStringList lines = text.isEmpty() ? QStringList{QString()} : text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString id = newBlockId();
        root.push_back(json::toStd(id));
        blocks[json::toStd(id)] = primary_note::textBlock(id, QStringLiteral("paragraph"), line);
    }
    Json doc = Json::object();
    doc["root"] = std::move(root);
    doc["blocks"] = std::move(blocks);
    return doc;
}

}  // namespace tessik::detail_editor_pane_state

EditorPaneState::EditorPaneState(EditorPaneArgs args, QObject* parent) : QObject(parent), args_(std::move(args)) {
    if (args_.key) args_.key->state_ = this;
    composer_ = std::make_unique<docedit::DocumentComposer>();
    document_ = std::make_unique<docedit::Document>();
    editor_ = std::make_unique<docedit::Editor>(document_.get(), composer_.get());
}

EditorPaneState::~EditorPaneState() {
    *alive_ = false;
    mounted_ = false;
    // An unmounted pane leaves nothing behind: what was typed goes to the
    // note store, which writes it on its own timer.
    if (unsavedEdits_) hand();
    if (item_) item_->setEditor(nullptr);
    if (args_.key && args_.key->state_ == this) args_.key->state_ = nullptr;
}

QString EditorPaneState::noteId() const { return args_.note ? args_.note->id() : QString(); }

QString EditorPaneState::title() const { return args_.note ? args_.note->title() : QString(); }

QCoro::Task<void> EditorPaneState::load() {
    std::weak_ptr<bool> alive = alive_;
    std::optional<Json> stored;
    if (args_.note && !args_.note->isMasked()) {
        try {
            // A protected note opens with the password this run was given.
            stored = co_await NoteService::instance().tryReadPrimaryJson(noteId(),
                                                                         FileService::instance().getCachedNpPassword(noteId()));
        } catch (...) {
            qWarning().noquote() << "[EditorPane] reading the note failed:" << failureMessage(std::current_exception());
        }
    }
    if (alive.expired()) co_return;
    Json doc;
    if (stored && stored->is_object() && stored->contains("doc") && (*stored)["doc"].is_object()) {
        doc = (*stored)["doc"];
    } else {
        doc = tessik::detail_editor_pane_state::documentFromText(args_.note ? args_.note->text() : QString());
    }
    install(std::move(doc));
    loaded_ = true;
    Q_EMIT loadedChanged();
    if (args_.onMetaRestored) args_.onMetaRestored();
}

void EditorPaneState::install(Json doc) {
    using namespace docedit;
    base_ = std::move(doc);
    QList<NodePtr> nodes;
    const Json& root = base_.contains("root") && base_["root"].is_array() ? base_["root"] : Json::array();
    const Json& blocks = base_.contains("blocks") && base_["blocks"].is_object() ? base_["blocks"] : Json::object();
    for (const Json& id : root) {
        if (!id.is_string() || !blocks.contains(id.get<std::string>())) continue;
        const Json& block = blocks[id.get<std::string>()];
        if (!tessik::detail_editor_pane_state::isTextBlock(block)) continue;
        nodes.append(std::make_shared<ParagraphNode>(json::toQ(id.get<std::string>()),
                                                     AttributedText(json::toQ(block["content"]["text"].get<std::string>()))));
    }
    if (nodes.isEmpty()) {
        nodes.append(std::make_shared<ParagraphNode>(tessik::detail_editor_pane_state::newBlockId(), AttributedText()));
    }
    if (item_) item_->setEditor(nullptr);
    editor_.reset();
    document_ = std::make_unique<Document>(std::move(nodes));
    composer_ = std::make_unique<DocumentComposer>();
    editor_ = std::make_unique<Editor>(document_.get(), composer_.get());
    installTypingStylesFollowCaret(*editor_);
    connect(document_.get(), &Document::changed, this, [this](const DocumentChangeLog&) { onEdited(); });
    if (item_) item_->setEditor(editor_.get());
}

QStringList EditorPaneState::paragraphs() const {
    QStringList out;
    for (const docedit::NodePtr& n : document_->nodes()) {
        if (const docedit::TextNode* t = docedit::asText(n)) out << t->text().text();
    }
    return out;
}

void EditorPaneState::setParagraph(int index, const QString& text) {
    using namespace docedit;
    if (index < 0) return;
    if (index >= document_->nodeCount()) {
        document_->insertNodeAt(document_->nodeCount(),
                                std::make_shared<ParagraphNode>(tessik::detail_editor_pane_state::newBlockId(),
                                                                AttributedText(text)));
        return;
    }
    const NodePtr node = document_->nodeAt(index);
    if (const TextNode* t = asText(node)) {
        document_->replaceNode(node->id(), t->withText(AttributedText(text)));
    }
}

bool EditorPaneState::noteLocked() const { return args_.note && args_.note->meta().hasNp; }

QString EditorPaneState::lockTooltip() const {
    return noteLocked() ? bilingual(QStringLiteral("Remove Note Password"), QStringLiteral("移除笔记密码"))
                        : bilingual(QStringLiteral("Lock Note"), QStringLiteral("锁定笔记"));
}

void EditorPaneState::toggleNoteLock() {
    QCoro::connect(handleToggleNoteLock(), this, [] {});
}

QCoro::Task<void> EditorPaneState::handleToggleNoteLock() {
    std::weak_ptr<bool> alive = alive_;
    // Fails with "FileService not initialized" before any dialog.
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    if (!args_.note) co_return;
    const std::shared_ptr<NoteEntry> note = args_.note;
    const QString id = note->id();
    QPointer<QQuickItem> context = item_.data();
    auto snack = [this, alive](const QString& text) {
        if (!alive.expired() && args_.showSnack) args_.showSnack(text);
    };
    auto changedTo = [this, alive, note](bool locked) {
        if (alive.expired()) return;
        note->meta().hasNp = locked;
        Q_EMIT noteLockChanged();
        if (args_.onNoteLockChanged) args_.onNoteLockChanged(locked);
        if (args_.onContentChanged) args_.onContentChanged();
    };

    if (note->meta().hasNp) {
        // Only the stored note proves the password, never a cached copy.
        MasterPasswordValidate verify = [repo, id](QString password) -> QCoro::Task<std::optional<QString>> {
            bool opens = false;
            try {
                std::optional<Json> doc = co_await repo->readPrimaryJson(id, std::nullopt, password);
                opens = doc.has_value();
            } catch (const std::exception&) {
            }
            if (opens) co_return std::nullopt;
            co_return bilingual(QStringLiteral("Incorrect note password. Please try again."),
                                QStringLiteral("笔记密码不正确，请重试。"));
        };
        const std::optional<QString> hint = repo->getNpHint(id);
        bool confirmed = false;
        if (args_.askRemoveNotePassword) {
            QCoro::Task<bool> asked = args_.askRemoveNotePassword(std::move(verify), hint);
            confirmed = co_await std::move(asked);
        } else {
            QCoro::Task<bool> asked = showRemoveNotePasswordDialog(
                context.data(), std::move(verify), hint,
                args_.paperColorHex.isEmpty() ? std::nullopt : std::optional<QString>(args_.paperColorHex));
            confirmed = co_await std::move(asked);
        }
        if (!confirmed) co_return;
        try {
            co_await repo->clearNotePassword(id);
            FileService::instance().clearSessionCache(id);
            changedTo(false);
            snack(bilingual(QStringLiteral("Note unlocked"), QStringLiteral("笔记已解锁")));
        } catch (const std::exception& e) {
            snack(bilingual(QStringLiteral("Operation failed: "), QStringLiteral("操作失败: ")) + failureMessage(e));
        }
        co_return;
    }

    MasterPasswordResult chosen;
    if (args_.askNewNotePassword) {
        QCoro::Task<MasterPasswordResult> asked = args_.askNewNotePassword();
        chosen = co_await std::move(asked);
    } else {
        MasterPasswordDialogOptions options;
        if (!args_.paperColorHex.isEmpty()) options.paperColorHex = args_.paperColorHex;
        QCoro::Task<MasterPasswordResult> asked =
            showMasterPasswordDialog(context.data(), MasterPasswordMode::setNotePassword, std::move(options));
        chosen = co_await std::move(asked);
    }
    if (!chosen.isSuccess()) co_return;
    try {
        co_await repo->setNotePassword(id, *chosen.password, chosen.hint);
        FileService::instance().cacheNpPassword(id, *chosen.password);
        changedTo(true);
        snack(bilingual(QStringLiteral("Note locked"), QStringLiteral("笔记已锁定")));
    } catch (const std::exception& e) {
        snack(bilingual(QStringLiteral("Set failed: "), QStringLiteral("设置失败: ")) + failureMessage(e));
    }
}

void EditorPaneState::attachItem(QObject* item) {
    auto* surface = qobject_cast<docedit::DocumentEditorItem*>(item);
    if (item_ && item_ != surface) item_->setEditor(nullptr);
    item_ = surface;
    if (item_) item_->setEditor(editor_.get());
}

Json EditorPaneState::blockDocument() const {
    // Text blocks take the editor's text; blocks the pane does not edit keep
    // their stored form and place after the paragraph they followed.
    Json doc = base_;
    const Json oldBlocks = base_.contains("blocks") && base_["blocks"].is_object() ? base_["blocks"] : Json::object();
    const Json oldRoot = base_.contains("root") && base_["root"].is_array() ? base_["root"] : Json::array();
    Json blocks = Json::object();
    Json root = Json::array();
    QHash<QString, QList<std::string>> keptAfter;  // paragraph id (or "") -> other blocks after it
    QString lastText;
    for (const Json& id : oldRoot) {
        if (!id.is_string()) continue;
        const std::string key = id.get<std::string>();
        if (!oldBlocks.contains(key)) continue;
        if (tessik::detail_editor_pane_state::isTextBlock(oldBlocks[key])) {
            lastText = json::toQ(id.get<std::string>());
        } else {
            keptAfter[lastText].append(key);
        }
    }
    auto keep = [&](const QString& after) {
        for (const std::string& key : keptAfter.value(after)) {
            root.push_back(key);
            blocks[key] = oldBlocks[key];
        }
    };
    keep(QString());
    for (const docedit::NodePtr& n : document_->nodes()) {
        const docedit::TextNode* t = docedit::asText(n);
        if (!t) continue;
        const std::string key = json::toStd(n->id());
        Json block = oldBlocks.contains(key) ? oldBlocks[key]
                                             : primary_note::textBlock(n->id(), QStringLiteral("paragraph"), QString());
        if (oldBlocks.contains(key) && block["content"]["text"] != json::toStd(t->text().text())) {
            block["content"]["spans"] = Json::array();  // spans of the old text no longer fit
        }
        block["content"]["text"] = json::toStd(t->text().text());
        root.push_back(key);
        blocks[key] = std::move(block);
        keep(n->id());
    }
    doc["root"] = std::move(root);
    doc["blocks"] = std::move(blocks);
    return doc;
}

void EditorPaneState::onEdited() {
    if (!loaded_) return;
    unsavedEdits_ = true;
    // The document goes to the note store; the entry itself is saved by the
    // page, which the change callback tells.
    hand();
    if (args_.onContentChanged) args_.onContentChanged();
}

void EditorPaneState::hand() {
    if (!args_.note || args_.note->isMasked()) return;
    unsavedEdits_ = false;
    NoteService::instance().savePrimaryJsonDebounced(blockDocument(), args_.note, noteId());
}

void EditorPaneState::flushSaveChain() { flushSaveChainAsync(); }

QCoro::Task<void> EditorPaneState::flushSaveChainAsync() {
    if (!args_.note || args_.note->isMasked()) co_return;
    if (unsavedEdits_) hand();
    const QString id = noteId();
    if (!NoteService::instance().hasPendingPrimaryJson(id)) co_return;
    try {
        co_await NoteService::instance().flushPrimaryJson(id);
    } catch (...) {
        // The note store keeps the document and tries again; the status
        // signal already told the user.
        qWarning().noquote() << "[EditorPane] flush failed:" << failureMessage(std::current_exception());
    }
}

void EditorPaneState::scrollToBlockById(const QString& blockId) {
    scrolledBlockId_ = blockId;
    Q_EMIT scrollRequested(blockId);
}

void EditorPaneState::flushMetaChange() {
    if (!args_.note || args_.note->isMasked()) return;
    hand();
    flushSaveChain();
}
