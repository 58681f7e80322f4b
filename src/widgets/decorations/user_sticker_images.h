#pragma once
// The pictures of user stickers: the machine-local library first, the
// vault's copy (by content hash) second. Loads run asynchronously; painters
// ask for what is known now and repaint on changed().
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>
#include <optional>

enum class UserStickerLoadState { loading, loaded, waitingForSync, permanentlyMissing, npLocked };

// Where the bytes come from. The library part stays empty until the
// material library lands; the default reads the open vault's copy.
class UserStickerSource {
public:
    virtual ~UserStickerSource() = default;
    // A note with its own password that is not unlocked in this process.
    virtual bool noteLocked(const QString& noteId) = 0;
    virtual std::optional<QByteArray> cachedLibraryBytes(const QString& resourceId) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> libraryBytes(QString resourceId) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> vaultBytes(QString sha256Hex) = 0;
    // Hands a vault copy to the library (not awaited).
    virtual void addToLibrary(const QByteArray& bytes) = 0;
};

// In memory, for tests.
class MemoryUserStickerSource : public UserStickerSource {
public:
    QHash<QString, QByteArray> library;
    QHash<QString, QByteArray> vault;
    QSet<QString> lockedNotes;
    int libraryReads = 0;
    int vaultReads = 0;
    QList<QByteArray> addedToLibrary;
    bool noteLocked(const QString& noteId) override { return lockedNotes.contains(noteId); }
    std::optional<QByteArray> cachedLibraryBytes(const QString&) override { return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> libraryBytes(QString resourceId) override;
    QCoro::Task<std::optional<QByteArray>> vaultBytes(QString sha256Hex) override;
    void addToLibrary(const QByteArray& bytes) override { addedToLibrary << bytes; }
};

class UserStickerImages : public QObject {
    Q_OBJECT

public:
    struct Entry {
        UserStickerLoadState state = UserStickerLoadState::loading;
        QImage image;          // when loaded and decodable
        bool undecodable = false;
    };

    static UserStickerImages& instance();
    // Replaces the source (none: the open vault's) and forgets what was
    // loaded (tests, vault change).
    void setSource(std::unique_ptr<UserStickerSource> source);

    // What is known now; the first ask of an id starts its load. A resource
    // id that is not "user-" + a canonical UUID is missing, never read.
    Entry lookup(const QString& resourceId, const QString& sha256, const QString& noteId);
    // Forget every entry so the next paint loads again (a sync round ended).
    void reload();

signals:
    void changed();

private:
    UserStickerImages();
    QCoro::Task<void> load(QString key, QString resourceId, QString sha256, QString noteId, quint64 generation);
    void settle(const QString& key, quint64 generation, Entry entry);

    std::unique_ptr<UserStickerSource> source_;
    QHash<QString, Entry> entries_;
    quint64 generation_ = 0;
};
