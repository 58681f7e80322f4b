#pragma once
// Thumbnails of notes as PNG bytes. Nothing renders pages yet, so no note has
// one; callers show their fallback (the tab preview its title label).
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>

#include <memory>
#include <optional>

class NoteEntry;

class NoteThumbnailService {
public:
    static NoteThumbnailService& instance();
    // None for a note with a note password and for every note until pages are rendered.
    QCoro::Task<std::optional<QByteArray>> getThumbnail(std::shared_ptr<NoteEntry> note);
};
