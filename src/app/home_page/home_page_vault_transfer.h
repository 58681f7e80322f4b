#pragma once
// Copying or moving notes of the open vault into another vault on this
// machine, from a note's menu or a selection. The other vault is never
// opened: each note is read here, written there as a new note under that
// vault's key, and for a move only then put into this vault's trash, so a
// failure half-way leaves the note in both vaults, never in neither.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_vault_transfer_peers.h"
#include "widgets/dialogs/vault_picker_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

class HomePageVaultTransfer : public HomePagePart {
    Q_OBJECT
public:
    // The vault picker, replaceable so tests answer it.
    using Picker = std::function<QCoro::Task<std::optional<VaultPickerResult>>(QString currentVault, VaultTransferMode mode,
                                                                                int noteCount)>;

    HomePageVaultTransfer(HomePageContext& context, std::unique_ptr<HomePageVaultTransferPeers> peers);
    void setPicker(Picker picker) { picker_ = std::move(picker); }

    QCoro::Task<void> moveOrCopyToVault(std::shared_ptr<NoteEntry> note, VaultTransferMode mode);
    QCoro::Task<void> batchMoveOrCopyToVault(QList<std::shared_ptr<NoteEntry>> notes, VaultTransferMode mode);

private:
    QCoro::Task<std::optional<VaultPickerResult>> pick(VaultTransferMode mode, int count);
    // The note's pane and every pending save reach the store before the note is read.
    QCoro::Task<void> flushNote(const QString& noteId);
    QCoro::Task<void> transferOne(QString noteId, const VaultPickerResult& target, VaultTransferMode mode);
    QCoro::Task<void> rememberTarget(const VaultPickerResult& target);
    QCoro::Task<void> forgetMovedNotes(QSet<QString> files);

    std::unique_ptr<HomePageVaultTransferPeers> peers_;
    Picker picker_;
};
