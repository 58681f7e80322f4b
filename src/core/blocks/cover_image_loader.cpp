#include "core/blocks/cover_image_loader.h"

#include "core/blocks/note_header_meta.h"

CoverImageLoader::CoverImageLoader(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock)
    : timers_(std::move(timers)), clock_(std::move(clock)) {}

CoverImageLoader::~CoverImageLoader() = default;

void CoverImageLoader::update(const std::optional<QString>& coverImageId, Resolver resolver) {
    if (coverImageId == lastId_) return;
    lastId_ = coverImageId;
    ++generation_;
    wait_.reset();
    bytes_.clear();
    attempts_ = 0;
    waitIndex_ = 0;
    resolver_ = std::move(resolver);
    if (!coverImageId || coverImageId->isEmpty() || !resolver_) {
        finish(Status::none);
        return;
    }
    startedMs_ = clock_->nowMs();
    status_ = Status::pending;
    if (onChanged) onChanged();
    attempt(generation_);
}

void CoverImageLoader::attempt(quint64 generation) {
    ++attempts_;
    std::weak_ptr<int> alive = alive_;
    const Resolver resolver = resolver_;
    resolver(*lastId_, [this, alive, generation](std::optional<QByteArray> bytes) {
        // The header is gone or another cover took over: this load just ends.
        if (alive.expired() || generation != generation_) return;
        if (bytes && !bytes->isEmpty()) {
            finish(Status::loaded, *bytes);
            return;
        }
        if (clock_->nowMs() - startedMs_ >= note_header_meta::kCoverLoadLimit.count()) {
            finish(Status::failed);
            return;
        }
        const auto delay = note_header_meta::coverRetryDelay(waitIndex_);
        wait_ = timers_->startSingleShot(delay, [this, alive, generation] {
            if (alive.expired() || generation != generation_) return;
            ++waitIndex_;
            attempt(generation);
        });
    });
}

void CoverImageLoader::finish(Status status, QByteArray bytes) {
    wait_.reset();
    status_ = status;
    bytes_ = std::move(bytes);
    if (onChanged) onChanged();
}
