#pragma once
// The whole-vault import: a ".nbk" or ".zip" package unpacked into the
// chosen folder (made when missing; files of the same names replaced, after
// asking when it holds a vault), then the offer to switch to it. It reports every outcome
// itself and also gives it back, so a caller that asked for a restore says
// "restored" only when one really happened.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

enum class WholeVaultImportOutcome { cancelled, refused, failed, imported };

struct WholeVaultImportSteps {
    std::function<QCoro::Task<std::optional<QString>>()> chooseFile;
    std::function<QCoro::Task<std::optional<QString>>()> chooseFolder;
    // "Switch to imported vault now?" with the new folder; true for Yes.
    std::function<QCoro::Task<bool>(QString vaultPath)> askSwitch;
    // The chosen folder holds a vault: unpack over it? true for yes; not
    // given: no.
    std::function<QCoro::Task<bool>(QString folder)> askUnpackOverVault;
    std::function<QCoro::Task<bool>(QString vaultPath)> openVault;
    std::function<void(QString text)> report;
    // Whether a vault of this identity exists already; the restored one is
    // then a copy with an identity of its own (RestoreOptions).
    std::function<bool(QString identity)> identityTaken;
    // The open vault's folder: neither it nor a folder inside it takes a
    // package (its keys would be replaced, its sync would carry the copy).
    std::optional<QString> openVaultFolder;
};

namespace whole_vault_import {
// Whether the file starts like a ZIP archive ("PK", at least 4 bytes).
bool looksLikePackage(const QString& path);
// Whether `folder` is `vault` or lies inside it (links resolved).
bool insideVault(const QString& folder, const QString& vault);
}  // namespace whole_vault_import

// Never throws: every failure is reported and given back as `failed`.
QCoro::Task<WholeVaultImportOutcome> importWholeVaultPackage(WholeVaultImportSteps steps);
