#pragma once
// The app's formula typesetter: TeX to SVG drawings with their box, on a small
// pool of worker threads (never the UI thread), each running its own
// JavaScript engine. Results are kept by formula text and mode in a cache
// bounded by memory, so every view and export shares one typesetting.
//
// Views: ask `cached()` while painting; on a miss call `typeset()` and repaint
// when `formulaReady` comes. Exports on their own threads may wait with
// `typesetAndWait()`.
#include "core/math/typeset_formula.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tessik::detail_math_typesetter {
class Pool;
}

class MathTypesetter : public QObject {
    Q_OBJECT
public:
    enum class Priority {
        Normal,       // exports, documents being laid out
        Interactive,  // what the user is looking at or typing: goes ahead of waiting work
    };

    struct Options {
        int threads = 2;
        qint64 cacheBytes = 32LL * 1024 * 1024;
        // A formula whose script has run this long (its worker's processor
        // time, not the time a busy machine held the worker off) is broken
        // off and fails.
        std::chrono::milliseconds timeout{10000};
    };

    MathTypesetter();
    explicit MathTypesetter(const Options& options, QObject* parent = nullptr);
    ~MathTypesetter() override;

    // The application's typesetter, made on first use; it lives on the
    // application's thread whichever thread asks first.
    static MathTypesetter& instance();

    // Starts the workers; each loads its engine in the background. Requests
    // made before start() start the workers themselves.
    void start();
    // Stops the workers (waiting for the formulas they are on); requests still
    // waiting fail. Called at exit.
    void shutdown();

    // The finished formula, when it is in the cache. Never waits.
    std::optional<TypesetFormula> cached(const QString& tex, MathMode mode) const;

    // Typesets on a worker. A cached formula gives a finished future at once;
    // the same formula asked for twice is typeset once.
    QFuture<TypesetFormula> typeset(const QString& tex, MathMode mode, Priority priority = Priority::Normal);

    // Typesets and waits. For export threads and tools; a view must not wait.
    TypesetFormula typesetAndWait(const QString& tex, MathMode mode);

    const Options& options() const { return options_; }
    qint64 cacheBytes() const;
    int cacheEntries() const;
    void clearCache();
    // Workers that have loaded an engine: one until formulas queue up.
    int engines() const;

Q_SIGNALS:
    // A formula asked for through typeset() is ready. Emitted on this object's thread.
    void formulaReady(const QString& tex, MathMode mode);

private:
    // Emits formulaReady for what the workers finished since the last call.
    Q_INVOKABLE void deliverReady();

    Options options_;
    std::shared_ptr<tessik::detail_math_typesetter::Pool> pool_;
    std::mutex readyMutex_;
    std::vector<std::pair<QString, MathMode>> ready_;
};
