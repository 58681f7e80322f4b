#pragma once
// Writes of note files that callers seal themselves (notes made in batches,
// notes written by the agent), in step with the index saves that make them
// durable. Reached with EncryptedRepo::fileWrites(); each operation keeps the
// repository alive until it ends, so the handle itself may go at once.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class EncryptedRepo;

class VaultFileWrites {
public:
    explicit VaultFileWrites(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // Replaces the file's content atomically, flushed before it returns.
    QCoro::Task<void> atomicSavePublic(QString path, QByteArray data);
    // A tear-free write whose flush to disk waits for the next index save,
    // which makes it durable before the index lands: for a file that only a
    // record not yet saved refers to (a note of a batch being created).
    QCoro::Task<void> writeDurableWithIndex(QString path, QByteArray data);
    // The same split for files written off the UI thread: when true, a caller
    // may write them itself with AtomicWriter::writeUnsynced and hand each
    // written path to addUnsyncedWrite before the index lists it; when false
    // (a writer handed in) they go through writeDurableWithIndex.
    bool writesUnsyncedDirectly() const;
    void addUnsyncedWrite(const QString& path);

private:
    // The coroutines hold the repository, never the handle.
    static QCoro::Task<void> save(std::shared_ptr<EncryptedRepo> repo, QString path, QByteArray data);
    static QCoro::Task<void> writeDurable(std::shared_ptr<EncryptedRepo> repo, QString path, QByteArray data);

    std::shared_ptr<EncryptedRepo> repo_;
};
