#include "widgets/blocks/encrypted_image_view_state.h"

#include "core/images/image_rotate_crop.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtCore/QBuffer>

#include <algorithm>

namespace detail_encrypted_image_view_state {
constexpr std::chrono::milliseconds kRetries[] = {std::chrono::milliseconds(120), std::chrono::milliseconds(300),
                                                  std::chrono::milliseconds(600)};
}

EncryptedImageViewState::EncryptedImageViewState(QString url, ImageViewHost host, std::shared_ptr<TimerSource> timers,
                                                 QObject* parent)
    : QObject(parent), url_(std::move(url)), host_(std::move(host)), timers_(std::move(timers)) {
    load(0);
}

EncryptedImageViewState::~EncryptedImageViewState() = default;

bool EncryptedImageViewState::isLoadableUrl(const QString& url) {
    return url.startsWith(QLatin1String("att://")) || url.startsWith(QLatin1String("attachment://")) ||
           url.startsWith(QLatin1String("qv://asset/"));
}

std::optional<QSizeF> EncryptedImageViewState::imageBoxSize(std::optional<QSizeF> natural,
                                                            std::optional<double> width) {
    if (!natural || natural->height() <= 0 || natural->width() <= 0) {
        if (width) return QSizeF(*width, -1);
        return std::nullopt;
    }
    const double aspect = natural->width() / natural->height();
    if (width) {
        const double h = *width / aspect;
        if (h > 800) return QSizeF(aspect * 800, 800);
        return QSizeF(*width, h);
    }
    if (natural->height() > 800) return QSizeF(aspect * 800, 800);
    return *natural;
}

QString EncryptedImageViewState::suggestedSaveName(const QString& url, qint64 nowMs) {
    const QString path = QUrl(url).path();
    const QString name = path.section(QLatin1Char('/'), -1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    QString ext = QStringLiteral(".png");
    if (dot >= 0) {
        const QString found = name.mid(dot);
        if (found.size() >= 2 && found.size() <= 5) ext = found;
    }
    return QStringLiteral("image_") + QString::number(nowMs) + ext;
}

QList<BlockMenuItem> EncryptedImageViewState::menuRows(const QString& align) {
    const QString effective = align == QLatin1String("center") || align == QLatin1String("right")
                                  ? align
                                  : QStringLiteral("left");
    auto item = [](const char* id, const QString& label, const char* icon) {
        return BlockMenuItem{QString::fromLatin1(id), QString::fromLatin1(icon), label};
    };
    auto alignItem = [&](const char* id, const char* value, const QString& label, const char* icon) {
        BlockMenuItem i = item(id, label, icon);
        if (effective == QLatin1String(value)) i.trailing = QStringLiteral("\u2713");
        return i;
    };
    BlockMenuItem remove = item("delete", bilingual(QStringLiteral("Delete"), QStringLiteral("删除")), "delete_outline");
    remove.danger = true;
    return {item("copy", bilingual(QStringLiteral("Copy Image"), QStringLiteral("复制图片")), "content_copy"),
            item("save_as", bilingual(QStringLiteral("Save As..."), QStringLiteral("另存为...")), "save"),
            BlockMenuItem::separator(),
            alignItem("align_left", "left", bilingual(QStringLiteral("Align Left"), QStringLiteral("左对齐")), "format_align_left"),
            alignItem("align_center", "center", bilingual(QStringLiteral("Align Center"), QStringLiteral("居中")),
                      "format_align_center"),
            alignItem("align_right", "right", bilingual(QStringLiteral("Align Right"), QStringLiteral("右对齐")),
                      "format_align_right"),
            BlockMenuItem::separator(),
            item("replace", bilingual(QStringLiteral("Replace Image"), QStringLiteral("替换图片")), "find_replace"),
            BlockMenuItem::separator(),
            remove};
}

void EncryptedImageViewState::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    load(0);
}

EncryptedImageViewState::Display EncryptedImageViewState::display() const {
    if (!isLoadableUrl(url_)) return Display::unsupported;
    if (loading_) return Display::loading;
    if (error_ || !bytes_) return Display::failed;
    return Display::shown;
}

void EncryptedImageViewState::load(int attempt) {
    retry_.reset();
    if (!isLoadableUrl(url_)) return;
    if (attempt == 0) {
        ++generation_;
        loading_ = true;
        error_.reset();
        Q_EMIT changed();
    }
    auto running = loadAttempt(generation_, attempt);
}

QCoro::Task<> EncryptedImageViewState::loadAttempt(quint64 generation, int attempt) {
    using namespace detail_encrypted_image_view_state;
    QPointer<EncryptedImageViewState> self(this);
    attempts_ = attempt + 1;
    std::optional<QByteArray> got;
    std::optional<QString> failure;
    try {
        if (host_.resolve) {
            auto resolving = host_.resolve(url_);
            got = co_await std::move(resolving);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A newer address or a gone view drops this answer.
    if (!self || generation != generation_) co_return;
    if (failure || !got || got->isEmpty()) {
        if (attempt >= 3) {
            bytes_.reset();
            if (failure) error_ = failure;
            loading_ = false;
            Q_EMIT changed();
            co_return;
        }
        retry_ = timers_->startSingleShot(kRetries[attempt], [this, generation, attempt] {
            auto keep = std::move(retry_);
            if (generation == generation_) {
                auto next = loadAttempt(generation, attempt + 1);
            }
        });
        co_return;
    }
    QBuffer buffer(&*got);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    natural_ = size.isValid() ? std::optional<QSizeF>(QSizeF(size)) : std::nullopt;
    bytes_ = *got;
    loading_ = false;
    Q_EMIT changed();
}

void EncryptedImageViewState::startResize(double pointerX, double renderedWidth, std::optional<double> nodeWidth,
                                          bool primaryButton) {
    if (!primaryButton) return;
    dragStartX_ = pointerX;
    dragStartWidth_ = renderedWidth > 0 ? renderedWidth : nodeWidth.value_or(200);
    liveWidth_ = dragStartWidth_;
    Q_EMIT changed();
}

void EncryptedImageViewState::moveResize(double pointerX) {
    if (!dragStartX_) return;
    const double w = std::clamp(dragStartWidth_ + (pointerX - *dragStartX_), 50.0, 2000.0);
    if (liveWidth_ == w) return;
    liveWidth_ = w;
    Q_EMIT changed();
}

void EncryptedImageViewState::endResize() {
    dragStartX_.reset();
    if (liveWidth_ && host_.onMetadataChanged) host_.onMetadataChanged(QStringLiteral("width"), *liveWidth_);
    liveWidth_.reset();
    Q_EMIT changed();
}

bool EncryptedImageViewState::copyImage() {
    if (!bytes_) return false;
    // The clipboard says PNG: JPEG or GIF bytes are encoded first.
    const auto png = images::encodeImageAsPng(*bytes_);
    if (!png || !Clipboard::instance().setPng(*png)) return false;
    if (host_.toast) host_.toast(bilingual(QStringLiteral("Image copied"), QStringLiteral("图片已复制")));
    return true;
}

QCoro::Task<bool> EncryptedImageViewState::saveAs() {
    if (!bytes_) co_return false;
    QPointer<EncryptedImageViewState> self(this);
    const QByteArray bytes = *bytes_;
    const qint64 now = host_.nowMs ? host_.nowMs() : 0;
    std::optional<QString> path;
    try {
        auto picking = FileOpenDialog::instance().pickSaveFile(
            bilingual(QStringLiteral("Save Image"), QStringLiteral("保存图片")), suggestedSaveName(url_, now));
        path = co_await std::move(picking);
    } catch (const std::exception&) {
        co_return false;
    }
    if (!path || path->isEmpty()) co_return false;
    QFile out(*path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) co_return false;
    out.close();
    if (self && host_.toast) host_.toast(bilingual(QStringLiteral("Saved to: "), QStringLiteral("已保存到: ")) + *path);
    co_return true;
}

QCoro::Task<> EncryptedImageViewState::replace() {
    QPointer<EncryptedImageViewState> self(this);
    std::optional<QString> path;
    try {
        auto picking = FileOpenDialog::instance().pickFile(imageFileKinds());
        path = co_await std::move(picking);
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || !path || path->isEmpty() || !host_.replaceImage) co_return;
    auto replacing = host_.replaceImage(*path);
    const std::optional<QString> url = co_await std::move(replacing);
    if (!self || !url) co_return;
    loading_ = true;
    bytes_.reset();
    Q_EMIT changed();
}
