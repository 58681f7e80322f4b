#include "widgets/canvas/canvas_presentation.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tessik::detail_canvas_presentation {

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_canvas_presentation

QList<CanvasNode> canvasPresentationFrames(const CanvasData& data) {
    QList<CanvasNode> frames;
    for (const CanvasNode& n : data.nodes) {
        if (n.isGroup() && n.isFrame) frames << n;
    }
    std::stable_sort(frames.begin(), frames.end(), [](const CanvasNode& a, const CanvasNode& b) {
        if (a.zIndex != b.zIndex) return a.zIndex < b.zIndex;
        return a.y < b.y;
    });
    return frames;
}

CanvasData canvasSlideDataForFrame(const CanvasData& data, const CanvasNode& frame) {
    const QStringList children = frame.children.value_or(QStringList());
    const QSet<QString> ids(children.begin(), children.end());
    CanvasData slide;
    slide.version = data.version;
    slide.nodes << frame;
    QSet<QString> onSlide{frame.id};
    for (const CanvasNode& n : data.nodes) {
        if (ids.contains(n.id)) {
            slide.nodes << n;
            onSlide.insert(n.id);
        }
    }
    for (const CanvasEdge& e : data.edges) {
        if (onSlide.contains(e.fromNode) && onSlide.contains(e.toNode)) slide.edges << e;
    }
    slide.viewport = CanvasViewport{};
    return slide;
}

CanvasPresentationController::CanvasPresentationController(Inputs inputs, std::function<void()> onExit, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), onExit_(std::move(onExit)) {
    for (const CanvasNode& frame : inputs_.frames)
        slides_.push_back(std::make_unique<CanvasData>(canvasSlideDataForFrame(inputs_.data, frame)));
}

CanvasPresentationController::~CanvasPresentationController() = default;

QString CanvasPresentationController::position() const {
    return QStringLiteral("%1 / %2").arg(index_ + 1).arg(count());
}

QString CanvasPresentationController::title() const {
    using tessik::detail_canvas_presentation::t;
    return t("Start Presentation", "开始演示") + QStringLiteral("  ·  ") + position();
}

// The bar and pill take the paper as given: black when it is missing or unreadable.
QColor CanvasPresentationController::paperColor() const { return QVcolorFromHex(inputs_.paperHex); }

QColor CanvasPresentationController::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

QVariantMap CanvasPresentationController::texts() const {
    using tessik::detail_canvas_presentation::t;
    return {{QStringLiteral("exit"), t("Exit Presentation", "退出演示")}};
}

void CanvasPresentationController::attachSlide(QQuickItem* item, int i) {
    auto* board = qobject_cast<InfiniteCanvasWidget*>(item);
    if (!board || i < 0 || i >= count()) return;
    InfiniteCanvasSettings s;
    s.data = slides_.at(std::size_t(i)).get();
    s.readOnly = true;
    s.onChanged = [](CanvasData&) {};
    s.paperColorHex = inputs_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.paperHex);
    s.fontFamily = inputs_.fontFamily.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.fontFamily);
    s.fontSize = 13;
    s.loadResource = inputs_.loadResource;
    board->setWidget(std::move(s));
    // Fitted once the page has its size, and again when the window changes it.
    QPointer<InfiniteCanvasWidget> guard(board);
    auto refit = [this, guard] {
        if (guard && guard->width() > 0 && guard->height() > 0) fitSlide(guard);
    };
    connect(board, &QQuickItem::widthChanged, this, refit);
    connect(board, &QQuickItem::heightChanged, this, refit);
    refit();
}

void CanvasPresentationController::fitSlide(InfiniteCanvasWidget* board) {
    if (!board->state()) return;
    InfiniteCanvasWidgetState::FitOptions fit;
    fit.padding = kFitPadding;
    fit.maxZoom = kMaxZoom;
    fit.viewSize = QSizeF(board->width(), board->height());
    board->state()->fitToView(fit);
}

void CanvasPresentationController::setIndex(int i) {
    if (i < 0 || i >= count() || i == index_) return;
    index_ = i;
    Q_EMIT indexChanged();
}

void CanvasPresentationController::next() {
    if (canNext()) Q_EMIT pageRequested(index_ + 1);
}

void CanvasPresentationController::prev() {
    if (canPrev()) Q_EMIT pageRequested(index_ - 1);
}

void CanvasPresentationController::exit() {
    if (exited_) return;
    exited_ = true;
    if (onExit_) onExit_();
}

bool CanvasPresentationController::key(int key) {
    switch (key) {
    case Qt::Key_Escape:
        exit();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
        next();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        prev();
        return true;
    default:
        return false;
    }
}
