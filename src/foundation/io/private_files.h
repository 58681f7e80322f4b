#pragma once
// What the app writes into a vault or its support folder belongs to its owner
// alone: files 0600, folders 0700, whatever the process's umask. Every writer
// there makes its folders and opens its files through these.
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace private_files {

inline constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes `dir` and every missing parent, each new folder 0700; folders that
// exist keep their mode. False when it cannot be made (errno says why).
bool makeFolders(const QString& dir);

// Opens `file` for writing, creating it 0600 when it is missing; an existing
// file is narrowed to its owner first. Its folder must exist.
bool openForWriting(QFile& file, QIODevice::OpenMode mode);

// Takes group and others off an existing file or folder (the owner's bits stay).
void narrow(const QString& path);

// The mode a rewrite of a file that has `current` keeps: the owner's bits,
// and at least read and write for the owner.
unsigned ownerOnly(unsigned current);

// Folders this process must not write into (a vault it opened read-only,
// which another app holds), as absolute paths; empty lets every write go.
// The atomic writer refuses a file inside one with IoError "read_only",
// makeFolders and openForWriting fail there with EROFS.
void setReadOnlyFolders(const QStringList& folders);
bool isReadOnly(const QString& path);
void refuseIfReadOnly(const QString& path);

}  // namespace private_files
