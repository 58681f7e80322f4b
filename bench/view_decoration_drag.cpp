// One pointer move of a decoration drag on a 2,000-block note holding 50
// decorations: the layer reports the move, its host moves the decoration in
// a copy of the list and hands it back, and the layer lays every decoration
// out again (anchors resolved against the blocks' rectangles, the moved one
// drawn anew, the others from their pictures) and paints the frame. Timed
// against the same move with one decoration in the same run, and next to the
// 16 ms frame budget of a 60 Hz display. The host stands in for the editor
// pane; the pane's own save of each move is a debounced request.
#include "bench_main.h"

#include "widgets/decorations/decoration_layer.h"
#include "widgets/decorations/decoration_layer_interaction.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>

#include <chrono>

namespace {

constexpr double kFrameBudgetMs = 16.0;
constexpr int kBlocks = 2000;

// Blocks of 24 px lines down a 700 px wide column, scrolled to block 1,000.
class DragHost : public QObject, public DecorationLayerHost, public DecorationEditSink {
    Q_OBJECT

public:
    explicit DragHost(int count) {
        for (int i = 0; i < kBlocks; ++i) rects_.insert(QStringLiteral("b%1").arg(i), QRectF(40, i * 28.0, 700, 24));
        const char* ids[] = {"sticker-heart", "tape-pink-stripe", "stamp-done", "sticky-note-yellow", "sticker-star"};
        for (int i = 0; i < count; ++i) {
            Decoration d;
            d.id = QString::number(i);
            d.resourceId = ids[i % 5];
            d.kind = i % 5 == 3 ? DecorationKind::stickyNote : DecorationKind::sticker;
            if (i % 5 == 1) d.extras = Json{{"render", "tape"}};
            if (i % 5 == 2) d.extras = Json{{"render", "stamp"}};
            d.anchor = DecorationAnchor{QStringLiteral("b%1").arg(1000 + i / 2), AnchorRelation::after, 60.0 + (i % 8) * 80, -10};
            list_ << d;
        }
    }
    bool showsDecorations() const override { return true; }
    DecorationLayerInputs decorationLayerInputs() const override {
        DecorationLayerInputs in;
        in.decorations = list_;
        in.paperColorHex = QStringLiteral("#FFFFFF");
        return in;
    }
    std::optional<DecorationAnchorResolver> decorationAnchorResolver() const override {
        return DecorationAnchorResolver(
            [this](double y) -> std::optional<QString> {
                const int i = int((y + scroll_) / 28);
                if (i < 0 || i >= kBlocks) return std::nullopt;
                return QStringLiteral("b%1").arg(i);
            },
            [this](const QString& id, bool) -> std::optional<QRectF> {
                const auto it = rects_.constFind(id);
                if (it == rects_.constEnd()) return std::nullopt;
                return *it;
            },
            [this] { return scroll_; });
    }
    QQuickItem* decorationViewport() const override { return nullptr; }
    DecorationEditSink* decorationEdits() override { return this; }

    void onDragStart(const Decoration&) override {}
    void onDragUpdate(const Decoration& d, QPointF delta) override {
        QList<Decoration> next = list_;
        for (Decoration& e : next) {
            if (e.id != d.id) continue;
            e = e.copyWith({.anchor = e.anchor.copyWith({.dx = e.anchor.dx + delta.x(), .dy = e.anchor.dy + delta.y()})});
        }
        list_ = std::move(next);
        emit decorationLayerChanged();
    }
    void onDragEnd(const Decoration&) override {}
    void onTransformUpdate(const Decoration&, const DecorationTransform&) override {}
    void onTransformEnd(const Decoration&) override {}
    void onExtrasUpdate(const Decoration&, const Json&, std::optional<DecorationTransform>) override {}
    void onDelete(const Decoration&) override {}
    void onPaste(const Decoration&) override {}
    void onAnchorModeToggle(const Decoration&, bool) override {}
    void onLayerOrderChange(const Decoration&, DecorationZOrderOp) override {}

signals:
    void decorationLayerChanged();

private:
    QHash<QString, QRectF> rects_;
    QList<Decoration> list_;
    double scroll_ = 1000 * 28.0 - 200;
};

// Pointer moves of one drag; ms per move.
double dragMoves(DecorationLayerItem& layer, QImage& frame, int moves) {
    DecorationLayerInteraction& in = layer.interaction();
    const QRectF box = in.placed().last().box;
    QPointF at = box.center();
    in.press(at, {});
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < moves; ++i) {
        at += QPointF(i % 2 ? 3 : -3, 5);
        in.move(at, {});
        frame.fill(Qt::white);
        QPainter p(&frame);
        layer.paint(&p);
    }
    auto t1 = std::chrono::steady_clock::now();
    in.release(at, {});
    // Selected, the next press would take a handle.
    in.clearSelection();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_DragMoveWithFiftyDecorationsOnATwoThousandBlockNote(benchmark::State& state) {
    DragHost fifty(50), one(1);
    DecorationLayerItem many, single;
    for (auto* l : {&many, &single}) l->setSize(QSizeF(1200, 900));
    many.setHost(&fifty);
    single.setHost(&one);
    QImage frame(1200, 900, QImage::Format_ARGB32_Premultiplied);
    constexpr int kMoves = 10;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        oursMs += dragMoves(many, frame, kMoves);
        floorMs += dragMoves(single, frame, kMoves);
        benchmark::DoNotOptimize(frame.constBits());
    }
    setFloorCounters(state, oursMs / kMoves, floorMs / kMoves);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["share_of_frame_budget"] = oursMs / kMoves / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_DragMoveWithFiftyDecorationsOnATwoThousandBlockNote)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }

#include "view_decoration_drag.moc"
