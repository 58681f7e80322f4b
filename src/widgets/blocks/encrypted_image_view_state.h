#pragma once
// The rules of one image of a note: loading its encrypted bytes with three
// retries, the size it shows at, resizing by its edge, and its menu (copy,
// save as, alignment, replace, delete). The view only draws them.
#include "core/editor/block_menu.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>

struct ImageViewHost {
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> resolve;
    std::function<void(const QString& key, const QVariant& value)> onMetadataChanged;
    std::function<QCoro::Task<std::optional<QString>>(QString path)> replaceImage;
    std::function<void(const QString& message)> toast;
    std::function<qint64()> nowMs;
};

class EncryptedImageViewState : public QObject {
    Q_OBJECT
public:
    enum class Display { unsupported, loading, failed, shown };

    EncryptedImageViewState(QString url, ImageViewHost host, std::shared_ptr<TimerSource> timers,
                            QObject* parent = nullptr);
    ~EncryptedImageViewState() override;

    static bool isLoadableUrl(const QString& url);
    // The shown box for a natural size and a width (live or stored): kept
    // at most 800 high, the aspect kept. None for a free height.
    static std::optional<QSizeF> imageBoxSize(std::optional<QSizeF> natural, std::optional<double> width);
    // "image_" + milliseconds + the URL path's extension (dot included) of
    // at most 5 characters, else ".png".
    static QString suggestedSaveName(const QString& url, qint64 nowMs);
    // The menu's rows, "✓" on the current alignment.
    static QList<BlockMenuItem> menuRows(const QString& align);

    void setUrl(const QString& url);
    const QString& url() const { return url_; }
    Display display() const;
    const std::optional<QByteArray>& bytes() const { return bytes_; }
    std::optional<QSizeF> naturalSize() const { return natural_; }
    int attempts() const { return attempts_; }

    // Resizing by the edge handle; only the primary button starts it.
    void startResize(double pointerX, double renderedWidth, std::optional<double> nodeWidth, bool primaryButton);
    void moveResize(double pointerX);
    void endResize();
    std::optional<double> liveWidth() const { return liveWidth_; }

    // Menu actions that need the loaded bytes do nothing without them.
    bool copyImage();
    QCoro::Task<bool> saveAs();
    QCoro::Task<> replace();

Q_SIGNALS:
    void changed();

private:
    void load(int attempt);
    QCoro::Task<> loadAttempt(quint64 generation, int attempt);
    QString url_;
    ImageViewHost host_;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<TimerSource::Handle> retry_;
    quint64 generation_ = 0;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QByteArray> bytes_;
    std::optional<QSizeF> natural_;
    int attempts_ = 0;
    std::optional<double> dragStartX_;
    double dragStartWidth_ = 0;
    std::optional<double> liveWidth_;
};
