#pragma once
// What the tag code reads of a listed note. The note model adapts its listed
// notes (file path and NoteMeta.tags) to it.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

struct TaggedNote {
    // The note's file path: its identity in the library.
    QString path;
    // The tag texts the note displays; may throw for a damaged note.
    std::function<QStringList()> tags;
};
