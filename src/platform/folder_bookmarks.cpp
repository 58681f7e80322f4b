#include "platform/folder_bookmarks.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

namespace {

IoError notNeeded() {
    return IoError(QStringLiteral("Folder bookmarks are not used on this system"),
                   QStringLiteral("此系统不使用文件夹书签"), QStringLiteral("bookmarks_not_needed"));
}

const QString kPrefix = QStringLiteral("memory-bookmark:");

}  // namespace

FolderBookmarks& FolderBookmarks::instance() {
    return InstanceSlot<FolderBookmarks>::getOr([] { return std::make_unique<UnneededFolderBookmarks>(); });
}

void FolderBookmarks::setInstance(std::unique_ptr<FolderBookmarks> bookmarks) {
    InstanceSlot<FolderBookmarks>::exchange(std::move(bookmarks));
}

QString UnneededFolderBookmarks::create(const QString&) { throw notNeeded(); }

QString UnneededFolderBookmarks::resolve(const QString&) { throw notNeeded(); }

QString MemoryFolderBookmarks::create(const QString& folder) {
    QMutexLocker lock(&mutex_);
    ++calls_;
    return kPrefix + folder;
}

QString MemoryFolderBookmarks::resolve(const QString& bookmark) {
    QMutexLocker lock(&mutex_);
    ++calls_;
    const QString folder = bookmark.startsWith(kPrefix) ? bookmark.mid(kPrefix.size()) : QString();
    if (folder.isEmpty() || broken_.contains(folder)) {
        throw IoError(QStringLiteral("Stale bookmark"), QStringLiteral("书签已失效"), QStringLiteral("stale_bookmark"));
    }
    return folder;
}

bool MemoryFolderBookmarks::startAccess(const QString& folder) {
    QMutexLocker lock(&mutex_);
    ++calls_;
    accessed_ << folder;
    return true;
}

void MemoryFolderBookmarks::stopAccess(const QString& folder) {
    QMutexLocker lock(&mutex_);
    stopped_ << folder;
}

QStringList MemoryFolderBookmarks::stopped() const {
    QMutexLocker lock(&mutex_);
    return stopped_;
}

QStringList MemoryFolderBookmarks::accessed() const {
    QMutexLocker lock(&mutex_);
    return accessed_;
}

int MemoryFolderBookmarks::calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
}

void MemoryFolderBookmarks::breakFolder(const QString& folder) {
    QMutexLocker lock(&mutex_);
    broken_ << folder;
}
