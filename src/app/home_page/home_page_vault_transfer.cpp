#include "app/home_page/home_page_vault_transfer.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "core/library/library_entries.h"
#include "core/vault/cross_vault_transfer.h"
#include "core/vault/vault_registry.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

#include <chrono>
#include <QtCore/QPointer>

namespace tessik::detail_home_page_vault_transfer {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString failedText(const QString& why) { return bilingual(QStringLiteral("Transfer failed: ") + why, QStringLiteral("转移失败：") + why); }

QString noMkText() { return failedText(tr2("Target vault has no MK", "目标笔记库没有主密钥")); }

QString purpose() { return tr2("Move to Another Vault", "移动到其他笔记库"); }

}  // namespace tessik::detail_home_page_vault_transfer

namespace dvt = tessik::detail_home_page_vault_transfer;
using namespace std::chrono_literals;

HomePageVaultTransfer::HomePageVaultTransfer(HomePageContext& context, std::unique_ptr<HomePageVaultTransferPeers> peers)
    : HomePagePart(context, QStringLiteral("vaultTransfer")), peers_(std::move(peers)) {}

QCoro::Task<std::optional<VaultPickerResult>> HomePageVaultTransfer::pick(VaultTransferMode mode, int count) {
    const QString current = context().vaultFolder().value_or(QString());
    if (picker_) {
        std::optional<VaultPickerResult> chosen = co_await picker_(current, mode, count);
        co_return chosen;
    }
    QQuickItem* context = peers_->dialogHost();
    if (!context) co_return std::nullopt;
    std::optional<VaultPickerResult> chosen = co_await showVaultPickerDialog(context, current, mode, count);
    co_return chosen;
}

QCoro::Task<void> HomePageVaultTransfer::flushNote(const QString& noteId) {
    if (EditorPaneState* pane = peers_->findMountedEditorState(noteId)) co_await pane->flushSaveChainAsync();
    co_await NoteService::instance().flushAllPrimaryJsonBarrier();
}

QCoro::Task<void> HomePageVaultTransfer::transferOne(QString noteId, const VaultPickerResult& target, VaultTransferMode mode) {
    // Read only after what was typed last reached the store: a move trashes
    // the source, and pending saves go with it.
    QPointer<HomePageVaultTransfer> self(this);
    co_await flushNote(noteId);
    NoteTransferPackage package = co_await CrossVaultTransfer::exportNoteFromCurrentVault(noteId);
    const bool keepCreated = mode == VaultTransferMode::move || target.preserveCreationDate;
    co_await CrossVaultTransfer::importNoteToVault(std::move(package), keepCreated, *target.masterKey, target.path);
    if (mode != VaultTransferMode::move) co_return;
    // The page closed meanwhile: the note stays in both vaults, nothing lost.
    if (!self) co_return;
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw StateError(QStringLiteral("FileService not initialized"), QStringLiteral("笔记库尚未打开"));
    co_await repo->trash().moveToTrash(noteId);
}

QCoro::Task<void> HomePageVaultTransfer::rememberTarget(const VaultPickerResult& target) {
    if (!target.fromBrowse) co_return;
    VaultRegistry* found = peers_->vaultRegistry();
    if (!found) co_return;
    VaultRegistry& registry = *found;
    co_await registry.createAndSaveBookmark(target.path);
    co_await registry.addRecent(target.path);
}

QCoro::Task<void> HomePageVaultTransfer::forgetMovedNotes(QSet<QString> files) {
    QPointer<HomePageVaultTransfer> self(this);
    if (!peers_->hasTabs() || files.isEmpty()) co_return;
    if (peers_->tabsEnabled()) {
        QList<QString> ids;
        for (const std::shared_ptr<NoteEntry>& tab : peers_->openTabs()) {
            if (files.contains(tab->file())) ids << tab->id();
        }
        if (ids.isEmpty()) co_return;
        for (const QString& id : ids) {
            try {
                co_await WindowRegistry::instance().unregisterNote(id);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[Transfer] window registry:" << e.what();
            }
        }
        if (!self || !context().isMounted()) co_return;
        if (!peers_->hasTabs()) co_return;
        peers_->removeTabsOfMovedNotes(files);
        co_await peers_->saveTabsSession();
    } else if (context().isMounted()) {
        peers_->removeTabsOfMovedNotes(files);
    }
}

QCoro::Task<void> HomePageVaultTransfer::moveOrCopyToVault(std::shared_ptr<NoteEntry> note, VaultTransferMode mode) {
    QPointer<HomePageVaultTransfer> self(this);
    if (!note || !peers_->hasNotePasswords()) co_return;
    if (!co_await peers_->ensureUnlockedOrSnack(dvt::purpose()) || !self) co_return;
    if (!context().vaultFolder()) co_return;
    const QString noteId = library::noteIdOf(*note);
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) co_return;
    try {
        const QList<IndexRecord> records = co_await repo->list();
        for (const IndexRecord& r : records) {
            if (r.id == noteId && r.hasNp && !FileService::instance().getCachedNpPassword(noteId)) {
                if (self) context().showSnack(dvt::tr2("Please unlock the note first", "请先解锁该笔记"));
                co_return;
            }
        }
    } catch (const std::exception& e) {
        if (self) context().showSnack(dvt::failedText(failureMessage(e)));
        co_return;
    }
    if (!self) co_return;
    const std::optional<VaultPickerResult> target = co_await pick(mode, 1);
    if (!self || !target) co_return;
    if (!target->masterKey) {
        context().showSnack(dvt::noMkText());
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await transferOne(noteId, *target, mode);
        if (!self) co_return;
        if (mode == VaultTransferMode::move) {
            QSet<QString> files;
            files.insert(note->file());
            co_await forgetMovedNotes(std::move(files));
        }
        if (!self) co_return;
        co_await rememberTarget(*target);
        if (!self) co_return;
        co_await peers_->scanLibrary();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        context().showSnack(dvt::failedText(failureMessage(failure)));
        co_return;
    }
    const QString text = mode == VaultTransferMode::move
                             ? bilingual(QStringLiteral("Note moved to "), QStringLiteral("笔记已移动到 "))
                             : bilingual(QStringLiteral("Note copied to "), QStringLiteral("笔记已复制到 "));
    context().showSnack(text + target->label, 2000ms);
}

QCoro::Task<void> HomePageVaultTransfer::batchMoveOrCopyToVault(QList<std::shared_ptr<NoteEntry>> notes, VaultTransferMode mode) {
    QPointer<HomePageVaultTransfer> self(this);
    if (notes.isEmpty() || !peers_->hasNotePasswords()) co_return;
    if (!co_await peers_->ensureUnlockedOrSnack(dvt::purpose()) || !self) co_return;
    if (!context().vaultFolder()) co_return;
    const std::optional<VaultPickerResult> target = co_await pick(mode, int(notes.size()));
    if (!self || !target) co_return;
    if (!target->masterKey) {
        context().showSnack(dvt::noMkText());
        co_return;
    }
    int succeeded = 0;
    int failed = 0;
    QSet<QString> moved;
    std::exception_ptr failure;
    try {
        for (const std::shared_ptr<NoteEntry>& note : notes) {
            try {
                co_await transferOne(library::noteIdOf(*note), *target, mode);
                ++succeeded;
                if (mode == VaultTransferMode::move) moved.insert(note->file());
            } catch (const std::exception& e) {
                qWarning().noquote() << "[Transfer] note" << note->file() << "failed:" << e.what();
                ++failed;
            }
            if (!self) co_return;
        }
        if (!moved.isEmpty()) co_await forgetMovedNotes(moved);
        if (!self) co_return;
        if (succeeded > 0) co_await rememberTarget(*target);
        if (!self) co_return;
        co_await peers_->scanLibrary();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        context().showSnack(dvt::failedText(failureMessage(failure)));
        co_return;
    }
    if (failed > 0) {
        const QString ok = QString::number(succeeded);
        const QString bad = QString::number(failed);
        context().showSnack(bilingual(ok + QStringLiteral(" succeeded, ") + bad + QStringLiteral(" failed"),
                                   QStringLiteral("成功 ") + ok + QStringLiteral(" 个，失败 ") + bad + QStringLiteral(" 个")),
                         3000ms);
        co_return;
    }
    const QString n = QString::number(notes.size());
    const QString text = mode == VaultTransferMode::move
                             ? bilingual(n + QStringLiteral(" notes moved to "), QStringLiteral("已移动 ") + n + QStringLiteral(" 个笔记到 "))
                             : bilingual(n + QStringLiteral(" notes copied to "), QStringLiteral("已复制 ") + n + QStringLiteral(" 个笔记到 "));
    context().showSnack(text + target->label, 2000ms);
}
