#pragma once
// Turns a short description into sticker images: one request to the
// configured OpenAI-compatible image endpoint for 4, 7 or 10 pictures of one
// subject on a transparent background, each added to the material library.
// Nothing is placed on a note.
//
// The API key goes only to the address of the configuration it belongs to,
// never over plain http except to this machine, and is never logged.
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MaterialLibraryService;

struct ImageStickerResult {
    int successCount = 0;
    int requestedCount = 0;
    std::optional<QString> errorToken;

    bool isFullSuccess() const { return !errorToken && successCount == requestedCount; }
};

// One run's cancel: closes the request it was attached to and stops the
// adding of images. Safe to cancel more than once.
class ImageStickerCancelToken {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // The generator's request: closed at once when already cancelled.
    void attach(std::function<void()> close);

private:
    bool cancelled_ = false;
    std::function<void()> close_;
};

class ImageStickerGenerator {
public:
    static constexpr std::chrono::seconds kTimeout{240};

    static ImageStickerGenerator& instance();

    // Never throws: every failure is a token in the result.
    QCoro::Task<ImageStickerResult> generate(int count, QString prompt,
                                             std::shared_ptr<ImageStickerCancelToken> cancelToken = {});

    // A 200 reply's images into the library, one after another.
    QCoro::Task<ImageStickerResult> addImagesFromReply(int count, QString prompt, QByteArray body,
                                                       std::shared_ptr<ImageStickerCancelToken> cancelToken = {});

    // "prompt_empty", "prompt_too_long", "no_provider", "not_cloud" or none.
    static std::optional<QString> validate(int count, const QString& prompt);
    static QString composePrompt(const QString& prompt);
    static QString normalizeForSingleSubject(const QString& prompt);
    static QString classifyHttpError(int status, const QByteArray& body);
    static QString safeBodySnippet(const QString& body);
    // The base URL with one trailing "/" removed, then "/images/generations".
    static QString endpointFor(const QString& baseUrl);
    // https anywhere; http only to this machine.
    static bool transportAllowed(const QString& baseUrl);
    // What the log shows of an address: no user, password, query or fragment.
    static QString maskedAddress(const QString& url);

    // Tests: the time limit's timers and the library written to.
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    void setLibrary(MaterialLibraryService* library) { library_ = library; }

private:
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    MaterialLibraryService* library_ = nullptr;
};
