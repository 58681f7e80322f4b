#include "app/home_page/home_page_last_opened.h"

#include "app/home_page/home_page_context.h"
#include "foundation/io/atomic_file.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <exception>

std::optional<QString> HomePageLastOpened::lastOpenedNoteFile() const {
    const std::optional<QString> vault = page_.vaultFolder();
    if (!vault) return std::nullopt;
    return QDir(*vault).filePath(QStringLiteral("last_opened_note.txt"));
}

QCoro::Task<void> HomePageLastOpened::saveLastOpenedNote(QString noteId) {
    std::weak_ptr<bool> self = alive_;
    const std::optional<QString> file = lastOpenedNoteFile();
    if (!file) co_return;
    if (noteId.isEmpty()) {
        if (QFile::exists(*file) && !QFile::remove(*file)) co_return;
    } else {
        try {
            AtomicWriter writer;
            QFuture<void> written = writer.write(*file, noteId.toUtf8());
            co_await written;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Tabs] the last opened note was not saved:" << e.what();
            co_return;
        }
        if (self.expired()) co_return;
    }
    lastOpenedNoteId_ = noteId;
}

QCoro::Task<void> HomePageLastOpened::loadLastOpenedNote() {
    lastOpenedNoteId_.reset();
    const std::optional<QString> file = lastOpenedNoteFile();
    if (!file) co_return;
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) co_return;
    const QString id = QString::fromUtf8(in.readAll()).trimmed();
    if (!id.isEmpty()) lastOpenedNoteId_ = id;
}
