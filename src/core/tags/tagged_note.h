#pragma once
// What the tag code reads of a listed note. The note model adapts its listed
// notes (file path and NoteMeta.tags) to it.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <optional>

struct TaggedNote {
    // The note's file path: its identity in the library.
    QString path;
    // The tag texts the note displays; may throw for a damaged note.
    std::function<QStringList()> tags;
    // Read only by tools that send a note to the AI; unset elsewhere. The
    // body (read from the vault) is none when it must not leave the app: the
    // note has a password of its own, or cannot be read.
    std::function<QString()> title{};
    std::function<QCoro::Task<std::optional<QString>>()> body{};

    // The tags, a damaged note counting as carrying none.
    QStringList tagsOrNone() const {
        try {
            return tags ? tags() : QStringList();
        } catch (const std::exception&) {
            return {};
        }
    }
};
