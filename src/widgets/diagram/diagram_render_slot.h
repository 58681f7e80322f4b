#pragma once
// What both diagram views hold of their renders: the newest render wins over
// any still under way, a result without a picture keeps the last good one
// on show, and the picture decoded once per result.
#include "core/diagram/diagram_render_types.h"
#include "widgets/diagram/diagram_view_hooks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class DiagramRenderSlot {
public:
    using RenderFn = decltype(DiagramViewHooks::render);

    // Renders through `render`, or the process-wide service when it is empty.
    // Gives the result once it is taken; nothing when a newer render overtook
    // it or the slot went away meanwhile (then the caller must not touch its owner).
    QCoro::Task<std::optional<DiagramRenderResult>> render(QString source, QString language, Json options,
                                                           RenderFn render);
    // An empty source: no result and nothing under way.
    void clear();

    bool isRendering() const { return rendering_; }
    int generation() const { return generation_; }
    const std::optional<DiagramRenderResult>& last() const { return last_; }
    const std::optional<DiagramRenderResult>& lastGood() const { return lastGood_; }
    // The newest result with a picture, else the last good one.
    const DiagramRenderResult* shown() const;
    QImage picture() const { return picture_; }
    double pictureWidth() const;
    double pictureHeight() const;
    // The strip under the code when the newest render gave no picture.
    QString errorBarText() const;

private:
    void take(const DiagramRenderResult& result);

    std::optional<DiagramRenderResult> last_;
    std::optional<DiagramRenderResult> lastGood_;
    QImage picture_;
    bool rendering_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The caret's line in `code` (0-based) at UTF-16 offset `position`, clamped.
int diagramCaretLine(const QString& code, int position);
// The render width menu as the views' QML reads it.
QVariantList diagramWidthEntries(std::optional<int> renderWidth, bool fullscreen);
