#pragma once
// Loads the bytes of a note's cover image, retrying while the attachment may
// still be on its way (a cover set a moment ago is often not written yet).
// Waits 120, 250, 500, 800, 1200, 2000 ms, then 3 s, and gives up once 30 s
// have passed since the first attempt. A new cover id ends the old load.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class CoverImageLoader {
public:
    // Answers the bytes, or none when they cannot be read (a failure too).
    using Reply = std::function<void(std::optional<QByteArray>)>;
    using Resolver = std::function<void(const QString& coverImageId, Reply reply)>;

    enum class Status { none, pending, loaded, failed };

    explicit CoverImageLoader(std::shared_ptr<TimerSource> timers = TimerSource::system(),
                              std::shared_ptr<const Clock> clock = Clock::system());
    ~CoverImageLoader();
    CoverImageLoader(const CoverImageLoader&) = delete;
    CoverImageLoader& operator=(const CoverImageLoader&) = delete;

    // Starts a load for a new id; an unchanged id is not loaded again. No id,
    // an empty one or no resolver leaves nothing to load.
    void update(const std::optional<QString>& coverImageId, Resolver resolver);

    Status status() const { return status_; }
    const QByteArray& bytes() const { return bytes_; }
    int attempts() const { return attempts_; }
    const std::optional<QString>& lastCoverImageId() const { return lastId_; }

    // Called after every change of status.
    std::function<void()> onChanged;

private:
    void attempt(quint64 generation);
    void finish(Status status, QByteArray bytes = {});

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<TimerSource::Handle> wait_;
    Resolver resolver_;
    std::optional<QString> lastId_;
    quint64 generation_ = 0;
    qint64 startedMs_ = 0;
    int waitIndex_ = 0;
    int attempts_ = 0;
    Status status_ = Status::none;
    QByteArray bytes_;
};
