#pragma once
// A deck as a PDF of slide pictures: each slide drawn off screen in its
// read-only form at three pixels per canvas unit, one page of 960 points'
// width per slide, written as it is captured.
#include "models/slides/deck_spec.h"
#include "ui/slides/slide_pptx_exporter.h"
#include "ui/slides/slide_theme.h"
#include "utils/coro.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <optional>

class QQmlEngine;

class SlidePdfExporter {
public:
    static constexpr int kPixelRatio = 3;
    static constexpr double kPageWidthPt = 960;

    SlidePdfExporter(DeckSpec deck, SlideTheme theme, SlideMediaResolver resolveMedia, QQmlEngine* engine);

    // The PDF, or nothing for a deck without slides. A slide that cannot be
    // drawn off screen fails the export (StateError).
    QCoro::Task<std::optional<QByteArray>> build(SlideExportProgress onProgress = {});

    // Each picture of the deck fetched and decoded once (its first frame).
    QCoro::Task<QHash<QString, QImage>> preResolveMedia();
    // One slide's picture at the pixel ratio; null when the capture gave nothing.
    QImage captureSlide(const DeckSlide& slide, QSize canvas, const QHash<QString, QImage>& decoded) const;

private:
    DeckSpec deck_;
    SlideTheme theme_;
    SlideMediaResolver resolveMedia_;
    QPointer<QQmlEngine> engine_;
};
