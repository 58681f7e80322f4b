#pragma once
// Bookmarks that let a sandboxed application reach a folder outside its
// sandbox again after a restart. Linux applications are not confined that
// way: the real implementation here answers "not needed", and callers use
// folder paths directly.
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class FolderBookmarks {
public:
    virtual ~FolderBookmarks() = default;

    // Whether folders need bookmarks to stay reachable.
    virtual bool needed() const = 0;
    // Bookmark text for an absolute folder path. Throws IoError on failure.
    virtual QString create(const QString& folder) = 0;
    // The folder a bookmark designates. Throws IoError when it is stale.
    virtual QString resolve(const QString& bookmark) = 0;
    // Starts access to a resolved folder; false when refused.
    virtual bool startAccess(const QString& folder) = 0;
    // Ends an access started above.
    virtual void stopAccess(const QString&) {}

    static FolderBookmarks& instance();
    // Replaces the process-wide implementation (tests).
    static void setInstance(std::unique_ptr<FolderBookmarks> bookmarks);
};

// This platform: nothing to bookmark, every folder is reached by its path.
class UnneededFolderBookmarks : public FolderBookmarks {
public:
    bool needed() const override { return false; }
    QString create(const QString& folder) override;
    QString resolve(const QString& bookmark) override;
    bool startAccess(const QString&) override { return true; }
};

// A platform that needs bookmarks, kept in memory (tests).
class MemoryFolderBookmarks : public FolderBookmarks {
public:
    bool needed() const override { return true; }
    QString create(const QString& folder) override;
    QString resolve(const QString& bookmark) override;
    bool startAccess(const QString& folder) override;
    void stopAccess(const QString& folder) override;

    QStringList accessed() const;
    QStringList stopped() const;
    int calls() const;
    // Bookmarks of these folders fail to resolve.
    void breakFolder(const QString& folder);

private:
    mutable QMutex mutex_;
    QStringList accessed_;
    QStringList stopped_;
    QStringList broken_;
    int calls_ = 0;
};
