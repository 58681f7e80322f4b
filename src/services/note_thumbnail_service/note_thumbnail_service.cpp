#include "services/note_thumbnail_service/note_thumbnail_service.h"

NoteThumbnailService& NoteThumbnailService::instance() {
    static NoteThumbnailService service;
    return service;
}

QCoro::Task<std::optional<QByteArray>> NoteThumbnailService::getThumbnail(std::shared_ptr<NoteEntry>) {
    co_return std::nullopt;
}
