#pragma once
// A deck as a PowerPoint package: every part composed here as text, each
// shape placed on the slide canvas with its own sizes and colours (one
// master, one blank layout, no placeholders), packed as a ZIP.
#include "models/slides/deck_spec.h"
#include "ui/slides/slide_theme.h"
#include "utils/coro.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

// A slide picture's bytes by its resource id; nothing when it cannot be read.
using SlideMediaResolver = std::function<QCoro::Task<std::optional<QByteArray>>(QString)>;
// Slides done and the slide count, after each slide.
using SlideExportProgress = std::function<void(int, int)>;

class SlidePptxExporter {
public:
    SlidePptxExporter(DeckSpec deck, SlideTheme theme, SlideMediaResolver resolveMedia);

    // The package, or nothing for a deck without slides. A table whose
    // "rows" is neither a list nor null fails the export (InvalidInputError).
    QCoro::Task<std::optional<QByteArray>> build(SlideExportProgress onProgress = {});

    // The shared text helpers, open for the tests.
    // XML-escaped, with the characters XML cannot hold dropped.
    static QString esc(const QString& text);
    static QString hex(const QColor& c);
    static qint64 sz(double px);
    QString faintLineHex() const;
    // An image entry's extension from its id, else from its MIME type.
    static QString extOf(const QString& resourceId, const std::optional<QString>& mime);

    // One slide part; `mediaPath` is the slide's image entry, empty without one.
    QString slideXml(const DeckSlide& slide, const QString& mediaPath, int w, int h) const;

private:
    DeckSpec deck_;
    SlideTheme theme_;
    SlideMediaResolver resolveMedia_;
};
