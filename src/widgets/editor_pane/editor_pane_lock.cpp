// The note's own password: set it, or remove it once the stored note proves it.
#include "widgets/editor_pane/editor_pane_note_lock.h"

#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"

#include <QtQuick/QQuickItem>

EditorPaneNoteLock::EditorPaneNoteLock(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("noteLock")) {}

bool EditorPaneNoteLock::noteLocked() const { return pane().args().note && pane().args().note->meta().hasNp; }

QString EditorPaneNoteLock::lockTooltip() const {
    return noteLocked() ? bilingual(QStringLiteral("Remove Note Password"), QStringLiteral("移除笔记密码"))
                        : bilingual(QStringLiteral("Lock Note"), QStringLiteral("锁定笔记"));
}

void EditorPaneNoteLock::toggleNoteLock() {
    QCoro::connect(handleToggleNoteLock(), this, [] {});
}

QCoro::Task<void> EditorPaneNoteLock::handleToggleNoteLock() {
    std::weak_ptr<bool> alive = pane().aliveToken();
    // Fails with "FileService not initialized" before any dialog.
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    if (!pane().args().note) co_return;
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    const QString id = note->id();
    QPointer<QQuickItem> context = pane().editorItem();
    auto snack = [this, alive](const QString& text) {
        if (!alive.expired() && pane().args().showSnack) pane().args().showSnack(text);
    };
    auto changedTo = [this, alive, note](bool locked) {
        if (alive.expired()) return;
        note->meta().hasNp = locked;
        Q_EMIT noteLockChanged();
        if (pane().args().onNoteLockChanged) pane().args().onNoteLockChanged(locked);
        if (pane().args().onContentChanged) pane().args().onContentChanged();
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
        const std::optional<QString> hint = repo->notePasswords().getNpHint(id);
        bool confirmed = false;
        if (pane().args().askRemoveNotePassword) {
            QCoro::Task<bool> asked = pane().args().askRemoveNotePassword(std::move(verify), hint);
            confirmed = co_await std::move(asked);
        } else {
            QCoro::Task<bool> asked = showRemoveNotePasswordDialog(
                context.data(), std::move(verify), hint,
                pane().args().paperColorHex.isEmpty() ? std::nullopt
                                                      : std::optional<QString>(pane().args().paperColorHex));
            confirmed = co_await std::move(asked);
        }
        if (!confirmed) co_return;
        try {
            co_await repo->notePasswords().clearNotePassword(id);
            FileService::instance().clearSessionCache(id);
            changedTo(false);
            snack(bilingual(QStringLiteral("Note unlocked"), QStringLiteral("笔记已解锁")));
        } catch (const std::exception& e) {
            snack(bilingual(QStringLiteral("Operation failed: "), QStringLiteral("操作失败: ")) + failureMessage(e));
        }
        co_return;
    }

    MasterPasswordResult chosen;
    if (pane().args().askNewNotePassword) {
        QCoro::Task<MasterPasswordResult> asked = pane().args().askNewNotePassword();
        chosen = co_await std::move(asked);
    } else {
        MasterPasswordDialogOptions options;
        if (!pane().args().paperColorHex.isEmpty()) options.paperColorHex = pane().args().paperColorHex;
        QCoro::Task<MasterPasswordResult> asked =
            showMasterPasswordDialog(context.data(), MasterPasswordMode::setNotePassword, std::move(options));
        chosen = co_await std::move(asked);
    }
    if (!chosen.isSuccess()) co_return;
    try {
        co_await repo->notePasswords().setNotePassword(id, *chosen.password, chosen.hint);
        FileService::instance().cacheNpPassword(id, *chosen.password);
        changedTo(true);
        snack(bilingual(QStringLiteral("Note locked"), QStringLiteral("笔记已锁定")));
    } catch (const std::exception& e) {
        snack(bilingual(QStringLiteral("Set failed: "), QStringLiteral("设置失败: ")) + failureMessage(e));
    }
}

