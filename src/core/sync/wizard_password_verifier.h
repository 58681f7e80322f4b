#pragma once
// What a clone from the cloud checks before it sets a local vault up: how
// the cloud vault stands (before any password is asked), and whether a typed
// password opens its sealed "vault_meta.enc". A vault set up with a wrong
// password would never read the notes its other devices upload. Both take
// their remote operations from the caller and never fail.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

enum class CloudClonePreflight {
    verifyAgainstMeta,  // "vault_meta.enc" is there: check the password against it
    blockMissingMeta,   // notes but no metadata: the creating device must sync once first
    blockUnknown,       // the cloud vault's state could not be established
    confirmEmptyVault,  // neither metadata nor notes: the password cannot be checked
};

namespace clone_check {

// Downloads a remote file into a local one; a missing remote file fails with
// an HTTP error whose status (after " => ") is 404.
using Download = std::function<QCoro::Task<void>(QString localFile)>;
using DownloadRemote = std::function<QCoro::Task<void>(QString remotePath, QString localFile)>;
using ListNotes = std::function<QCoro::Task<QStringList>()>;

// The status an HTTP error names after " => ", or nothing.
std::optional<int> statusOf(const std::exception_ptr& failure);

QCoro::Task<CloudClonePreflight> preflightCloudClone(Download downloadMeta, ListNotes listNotes, QString tempFile);

// Null when `password` opens the cloud metadata, else `wrongPasswordText`.
// A missing "vault_meta.enc" is accepted only when the preflight found an
// empty vault (`confirmedEmpty`): metadata gone after a preflight that saw it
// must not let any password through.
QCoro::Task<std::optional<QString>> verifyVaultPasswordViaCloudMeta(DownloadRemote downloadRemote, QString mkJsonFile,
                                                                     QString password, QString syncDir, QString vaultId,
                                                                     QString wrongPasswordText, bool confirmedEmpty);

}  // namespace clone_check
