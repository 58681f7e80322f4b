#pragma once
// The vault folders the user has opened: most recent first (at most 24), the
// one used last, and folder bookmarks where the platform needs them. All of
// it lives in the "vault_registry" section of the settings file. Instances
// hold no state; every update of the section runs under one process-wide
// lock, so two updates never interleave their read and write.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class FolderBookmarks;
class SettingsService;

class VaultRegistry {
public:
    static constexpr int kMaxRecents = 24;

    // The process-wide settings store and platform bookmarks when null.
    explicit VaultRegistry(SettingsService* settings = nullptr, FolderBookmarks* bookmarks = nullptr);

    // Stored recents that still exist (duplicates dropped); the stored list is
    // rewritten when it changed, unless no folder at all is reachable.
    QCoro::Task<QStringList> listRecent();
    // Puts the folder first; ignored when it does not exist.
    QCoro::Task<void> addRecent(QString path);
    // addRecent, and the folder becomes the last used one.
    QCoro::Task<void> setLastUsed(QString path);
    // Drops the folder from recents, and from last used when it is that one.
    QCoro::Task<void> removeRecent(QString path);
    // The last used folder when it exists, else the first reachable recent.
    QCoro::Task<std::optional<QString>> getLastUsed();
    QCoro::Task<std::optional<QString>> lastUsedOrNull() { return getLastUsed(); }
    struct LastAndRecent {
        std::optional<QString> last;
        QStringList recent;
    };
    // getLastUsed and listRecent from one read of the registry (a launch
    // asks for both at once).
    QCoro::Task<LastAndRecent> lastUsedAndRecent();

    // Stores a bookmark made by the platform; never fails to the caller, and
    // does nothing where folders need no bookmarks.
    QCoro::Task<void> createAndSaveBookmark(QString path);
    QCoro::Task<void> saveBookmark(QString path, QString bookmark);
    QCoro::Task<std::optional<QString>> getBookmark(QString path);
    QCoro::Task<void> removeBookmark(QString path);
    // Whether the folder can be reached: through its bookmark where they are
    // needed, directly (it exists) where they are not.
    QCoro::Task<bool> beginScopedAccess(QString path);
    QCoro::Task<void> beginScopedAccessForAllBookmarks();

    // Separators collapsed, "." and ".." resolved, no trailing separator.
    static QString lexicalForm(const QString& path);
    // `path` first, then the others without it, at most kMaxRecents in all.
    static QStringList withFront(const QStringList& recents, const QString& path);
    // Absolute, links resolved, lexical; nullopt unless a folder is there.
    static std::optional<QString> normalizePath(const QString& path);

private:
    struct Unified {
        QStringList recents;
        std::optional<QString> lastUsed;
        Json bookmarks = Json::object();
    };
    QCoro::Task<Unified> readUnified();
    QCoro::Task<void> writeUnified(std::optional<QString> lastUsed, QStringList recents, std::optional<Json> bookmarks);
    static Unified parse(const Json& section);
    // listRecent's answer for what was read, under the caller's hold.
    QCoro::Task<QStringList> recentOf(const Unified& u);

    SettingsService& settings_;
    FolderBookmarks& bookmarks_;
};
