#include "ui/slides/slide_pdf_exporter.h"

#include "ui/slides/slide_media_image.h"
#include "ui/slides/slides_presentation_screen_state.h"
#include "utils/errors.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace tessik::detail_slide_pdf {

QImage firstFrame(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    return reader.read();
}

StateError drawFailed(const QString& why) {
    return StateError(QStringLiteral("A slide could not be drawn for the PDF: %1").arg(why),
                      QStringLiteral("无法为 PDF 绘制幻灯片：%1").arg(why));
}

// Lets the event loop run between steps, so the window keeps answering.
QCoro::Task<void> yieldToEvents() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace tessik::detail_slide_pdf

SlidePdfExporter::SlidePdfExporter(DeckSpec deck, SlideTheme theme, SlideMediaResolver resolveMedia, QQmlEngine* engine)
    : deck_(std::move(deck)), theme_(std::move(theme)), resolveMedia_(std::move(resolveMedia)), engine_(engine) {}

QCoro::Task<QHash<QString, QImage>> SlidePdfExporter::preResolveMedia() {
    QStringList ids;
    for (const DeckSlide& s : deck_.slides) {
        if (s.media && !s.media->resourceId.isEmpty() && !ids.contains(s.media->resourceId)) ids << s.media->resourceId;
    }
    QHash<QString, QImage> out;
    for (const QString& id : ids) {
        if (!resolveMedia_) break;
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await resolveMedia_(id);
        } catch (...) {
            continue;  // a picture that cannot be read leaves its slide's placeholder
        }
        if (!bytes || bytes->isEmpty()) continue;
        const QImage image = tessik::detail_slide_pdf::firstFrame(*bytes);
        if (!image.isNull()) out.insert(id, image);
    }
    co_return out;
}

QImage SlidePdfExporter::captureSlide(const DeckSlide& slide, QSize canvas, const QHash<QString, QImage>& decoded) const {
    using namespace tessik::detail_slide_pdf;
    if (!engine_) throw drawFailed(QStringLiteral("no view engine"));
    SlideDecodedMedia media(decoded);
    // Handed to the view, still this function's: the engine must never collect it.
    QQmlEngine::setObjectOwnership(&media, QQmlEngine::CppOwnership);
    QQmlComponent component(engine_.data(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/ui/slides/SlideCapture.qml")));
    const QVariantMap initial{{QStringLiteral("slide"), SlidesPresentationScreenState::slideForView(slide)},
                              {QStringLiteral("theme"), theme_.toVariant()},
                              {QStringLiteral("canvas"), QSizeF(canvas)},
                              {QStringLiteral("decodedMedia"), QVariant::fromValue(&media)},
                              {QStringLiteral("ratio"), kPixelRatio}};
    std::unique_ptr<QObject> made(component.createWithInitialProperties(initial));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) throw drawFailed(component.errorString());
    // A window that is never shown: the slide is laid out and painted once for the picture.
    QQuickWindow window;
    window.setColor(Qt::transparent);
    window.resize(canvas * kPixelRatio);
    item->setParentItem(window.contentItem());
    window.create();
    QImage image = window.grabWindow();
    item->setParentItem(nullptr);
    return image;
}

QCoro::Task<std::optional<QByteArray>> SlidePdfExporter::build(SlideExportProgress onProgress) {
    if (deck_.slides.isEmpty()) co_return std::nullopt;
    const QSize canvas = slideCanvasFor(deck_.aspectRatio);
    const QHash<QString, QImage> decoded = co_await preResolveMedia();
    const int total = int(deck_.slides.size());
    const QSizeF page(kPageWidthPt, canvas.height() * kPageWidthPt / canvas.width());

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // painter units are points
    writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                                     QMarginsF(), QPageLayout::Point));
    QPainter painter;
    int pages = 0;
    for (int i = 0; i < deck_.slides.size(); ++i) {
        co_await tessik::detail_slide_pdf::yieldToEvents();
        // One picture in memory at a time: each page is written as it is drawn.
        const QImage picture = captureSlide(deck_.slides[i], canvas, decoded);
        if (!picture.isNull()) {
            if (pages == 0) {
                if (!painter.begin(&writer)) throw tessik::detail_slide_pdf::drawFailed(QStringLiteral("PDF writer"));
            } else {
                writer.newPage();
            }
            painter.drawImage(QRectF(QPointF(0, 0), page), picture);
            ++pages;
        }
        if (onProgress) onProgress(i + 1, total);
    }
    // Not one picture: no document rather than an empty one called done.
    if (pages == 0) throw tessik::detail_slide_pdf::drawFailed(QStringLiteral("no slide gave a picture"));
    painter.end();
    buffer.close();
    co_return std::optional<QByteArray>(bytes);
}
