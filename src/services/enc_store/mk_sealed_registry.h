#pragma once
// Where other subsystems keep files sealed with the master key
// (VaultSealing::encryptWithMk): reminders, chat history and the like. A
// password change re-seals every registered file under the new key inside
// its journal, so these values stay readable after the master key changes.
//
// Each file must hold exactly one sealed text. Subsystems register their
// locations once at start-up; the registry is process-wide.
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct MkSealedLocation {
    QString folder;      // relative to the vault root, "/"-separated
    QString nameFilter;  // wildcard, e.g. "*.enc"
    bool recursive = false;
};

class MkSealedRegistry {
public:
    static MkSealedRegistry& instance();

    // Returns a handle for remove(). ArgumentError when the folder could
    // leave the vault (absolute, "..", empty segments are fine).
    int add(MkSealedLocation location);
    void remove(int handle);
    QList<MkSealedLocation> locations() const;

    // Vault-relative paths of the regular files (no links) the locations
    // name under `vaultRoot`, sorted. Blocking.
    static QStringList filesIn(const QString& vaultRoot, const QList<MkSealedLocation>& locations);

private:
    mutable QMutex mutex_;
    QList<QPair<int, MkSealedLocation>> entries_;
    int next_ = 1;
};
