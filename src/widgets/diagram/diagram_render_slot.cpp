#include "widgets/diagram/diagram_render_slot.h"

#include "core/diagram/diagram_block.h"
#include "core/diagram/diagram_render_service.h"
#include "widgets/diagram/diagram_fullscreen_controller.h"

#include <QtCore/QVariantMap>

#include <algorithm>

QCoro::Task<std::optional<DiagramRenderResult>> DiagramRenderSlot::render(QString source, QString language,
                                                                          Json options, RenderFn render) {
    const int generation = ++generation_;
    rendering_ = true;
    std::weak_ptr<bool> alive = alive_;
    // Apart, not inside a conditional expression: g++ 12 mishandles a co_await in one.
    DiagramRenderResult r;
    if (render) {
        r = co_await render(source, language, options);
    } else {
        r = co_await DiagramRenderService::instance().renderAsync(source, language, options);
    }
    if (alive.expired() || generation != generation_) co_return std::nullopt;
    take(r);
    rendering_ = false;
    co_return r;
}

void DiagramRenderSlot::clear() {
    last_.reset();
    rendering_ = false;
}

void DiagramRenderSlot::take(const DiagramRenderResult& result) {
    last_ = result;
    if (result.hasPicture()) {
        lastGood_ = result;
        picture_ = diagramPictureOf(result);
    }
}

const DiagramRenderResult* DiagramRenderSlot::shown() const {
    if (last_ && last_->hasPicture()) return &*last_;
    if (lastGood_ && lastGood_->hasPicture()) return &*lastGood_;
    return nullptr;
}

double DiagramRenderSlot::pictureWidth() const {
    return picture_.isNull() ? 0 : picture_.width() / picture_.devicePixelRatio();
}

double DiagramRenderSlot::pictureHeight() const {
    return picture_.isNull() ? 0 : picture_.height() / picture_.devicePixelRatio();
}

QString DiagramRenderSlot::errorBarText() const {
    if (!last_ || last_->hasPicture()) return {};
    return diagram_block::errorBarText(*last_);
}

int diagramCaretLine(const QString& code, int position) {
    const int at = std::clamp(position, 0, int(code.size()));
    return int(code.left(at).count(QLatin1Char('\n')));
}

QVariantList diagramWidthEntries(std::optional<int> renderWidth, bool fullscreen) {
    QVariantList out;
    for (const auto& e : diagram_block::renderWidthMenu(renderWidth, fullscreen)) {
        out << QVariantMap{{QStringLiteral("value"), e.value}, {QStringLiteral("label"), e.label},
                           {QStringLiteral("selected"), e.selected}};
    }
    return out;
}
