#pragma once
// Private temporary files for decrypted attachments that another application
// opens. Everything lives below "<temp>/tessik_secure_temp": one session
// folder per process, one folder per file, all made with mkdtemp (mode 700);
// files are created exclusively with mode 600, so nothing can be planted or
// read by another user on the way.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

class SecureTempManager {
public:
    static SecureTempManager& instance();
    // `systemTemp` stands for the system's temporary folder (tests).
    explicit SecureTempManager(QString systemTemp = {});

    // A fresh private folder holding a new empty file named after `name`
    // (sanitised); returns the file's path. IoError when a folder or the file
    // cannot be made, or when the shared root is not a private folder of ours.
    // `folderPrefix` starts the folder's name, so a leftover says what made it.
    QCoro::Task<QString> createTrackedFile(QString name, QString folderPrefix = {});
    // createTrackedFile, then the bytes written and synced.
    QCoro::Task<QString> writeTrackedFile(QString name, QByteArray bytes, QString folderPrefix = {});
    // Removes a file handed out and its folder, and forgets the folder. A path
    // this manager did not hand out is left alone.
    void removeTrackedFile(const QString& path);
    // Mode 600; a failure is ignored.
    QCoro::Task<void> setStrictPermissions(QString file);
    // Removes every folder handed out and the session folder; the number of
    // handed-out folders removed.
    QCoro::Task<int> cleanupAll();
    // Removes the session folders of ended processes; their number. Those of
    // running ones (a sub-window's process, another start) stay.
    QCoro::Task<int> cleanupOrphans();

    // A single safe path segment: the part after the last separator, no
    // control characters, not "." or "..", at most 200 bytes; "file" when
    // nothing is left.
    static QString sanitizeFileName(const QString& name);

    const QString& sessionId() const { return sessionId_; }
    QString rootPath() const;
    std::optional<QString> sessionDir() const;

private:
    QString ensureSessionDirLocked();

    QString systemTemp_;
    QString sessionId_;
    mutable QMutex mutex_;
    std::optional<QString> sessionDir_;
    QSet<QString> tracked_;
};
