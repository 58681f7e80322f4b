#pragma once
// Modal frosted sheets that rise from the bottom edge: the sheet's size, the
// drag that resizes or dismisses it and the result it closes with. The views
// (overlay with scrim, sheet shell) only draw what this decides.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <deque>
#include <functional>
#include <utility>

namespace frosted_sheet {

// A draggable sheet moves between these fractions of the available height.
constexpr double kMinChildSize = 0.4;
constexpr double kMaxChildSize = 0.9;
// A fixed sheet is as tall as its content, up to this fraction, so a strip of
// scrim stays free to tap.
constexpr double kMaxFixedSize = 0.9;
// Letting go of a sheet dragged down closes it when it moves down faster
// than this (logical px per second) or is more than this fraction of its
// height below its resting place.
constexpr double kDismissVelocity = 700;
constexpr double kDismissFraction = 0.5;
// Velocity is measured over the pointer's last moves within this window.
constexpr qint64 kVelocityWindowMs = 100;

}  // namespace frosted_sheet

class FrostedBottomSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through FrostedSheets.showFrostedBottomSheet")
    Q_PROPERTY(bool draggable READ draggable CONSTANT)
    Q_PROPERTY(bool showHandle READ showHandle CONSTANT)
    Q_PROPERTY(double initialChildSize READ initialChildSize CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(double availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY availableHeightChanged)
    Q_PROPERTY(double contentHeight READ contentHeight WRITE setContentHeight NOTIFY contentHeightChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportHeightChanged)
    Q_PROPERTY(double extent READ extent NOTIFY extentChanged)
    Q_PROPERTY(double sheetHeight READ sheetHeight NOTIFY sheetHeightChanged)
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragOffsetChanged)
    Q_PROPERTY(double contentOffset READ contentOffset NOTIFY contentOffsetChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY finished)
    Q_PROPERTY(QVariant result READ result NOTIFY finished)
public:
    struct Options {
        bool draggable = false;
        double initialChildSize = 0.6;
        // The range a draggable sheet is dragged in.
        double minChildSize = frosted_sheet::kMinChildSize;
        double maxChildSize = frosted_sheet::kMaxChildSize;
        bool showHandle = true;
        bool useRootNavigator = false;
    };

    FrostedBottomSheetController(QColor surface, QColor onSurface, Options options, QObject* parent = nullptr);
    ~FrostedBottomSheetController() override;

    bool draggable() const { return options_.draggable; }
    bool showHandle() const { return options_.showHandle; }
    double initialChildSize() const { return options_.initialChildSize; }
    QColor surface() const { return surface_; }
    QColor onSurface() const { return onSurface_; }

    // Height the sheet may use: the host's height.
    double availableHeight() const { return available_; }
    void setAvailableHeight(double h);
    // Natural height of what the sheet holds: in a fixed sheet the handle and
    // the content, in a draggable sheet the content it scrolls.
    double contentHeight() const { return contentHeight_; }
    void setContentHeight(double h);
    // Height the content of a draggable sheet is shown in.
    double viewportHeight() const { return viewport_; }
    void setViewportHeight(double h);

    // Fraction of the available height a draggable sheet takes.
    double extent() const { return extent_; }
    double sheetHeight() const;
    // How far below its resting place the sheet has been dragged.
    double dragOffset() const { return dragOffset_; }
    // Scroll position of a draggable sheet's content (0 at the top).
    double contentOffset() const { return contentOffset_; }
    double maxContentOffset() const;
    bool dragging() const { return dragging_; }
    bool closed() const { return closed_; }
    QVariant result() const { return result_; }

    // A pointer drag over the sheet, in scene y and milliseconds.
    Q_INVOKABLE void dragStart(double y, qint64 ms);
    Q_INVOKABLE void dragMove(double y, qint64 ms);
    // Closes the sheet or puts it back at rest.
    Q_INVOKABLE void dragEnd(qint64 ms);
    // A wheel or touchpad scroll; dy > 0 moves the content down like a
    // pointer dragged down. It resizes and scrolls but never dismisses.
    Q_INVOKABLE void scroll(double dy);

    // Closes with a value; only the first close counts.
    Q_INVOKABLE void close(const QVariant& value);
    Q_INVOKABLE void dismiss() { close(QVariant()); }
    // The view reports that its closing animation has ended.
    Q_INVOKABLE void closeAnimationDone();

    // The sheet that is in front, if any (sheets may open over sheets).
    static FrostedBottomSheetController* topSheet();
    void attachTo(QQuickItem* host, QQuickItem* view);

Q_SIGNALS:
    // value is invalid when the sheet was dismissed.
    void finished(const QVariant& value);
    // Each only when its value changed, so views can bind sizes both ways.
    void availableHeightChanged();
    void contentHeightChanged();
    void viewportHeightChanged();
    void extentChanged();
    void sheetHeightChanged();
    void dragOffsetChanged();
    void contentOffsetChanged();
    void draggingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves by dy (down positive): a draggable sheet scrolls its content,
    // then resizes, then (when allowed) follows the pointer down.
    void apply(double dy, bool mayLeaveRest);
    double velocity() const;
    struct Snapshot {
        double extent, sheetHeight, dragOffset, contentOffset;
    };
    Snapshot snapshot() const { return {extent_, sheetHeight(), dragOffset_, contentOffset_}; }
    // Holds the offsets to what the sizes allow, then announces what moved.
    void settle(const Snapshot& before);

    QColor surface_;
    QColor onSurface_;
    Options options_;
    double available_ = 0;
    double contentHeight_ = 0;
    double viewport_ = 0;
    double extent_ = 0;
    double dragOffset_ = 0;
    double contentOffset_ = 0;
    bool dragging_ = false;
    double lastY_ = 0;
    std::deque<std::pair<qint64, double>> samples_;
    bool closed_ = false;
    QVariant result_;
    QPointer<QQuickItem> view_;
    QPointer<QObject> window_;
    // Had the keyboard before the sheet took it; gets it back on close.
    QPointer<QQuickItem> previousFocus_;
};

// Feeds pointer drags and wheel turns over a sheet to its controller, with
// the events' own timestamps so fling speeds do not depend on event delivery.
class FrostedSheetDragArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FrostedBottomSheetController* controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit FrostedSheetDragArea(QQuickItem* parent = nullptr);
    FrostedBottomSheetController* controller() const { return controller_; }
    void setController(FrostedBottomSheetController* c);

Q_SIGNALS:
    void controllerChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<FrostedBottomSheetController> controller_;
    bool pressed_ = false;
    qint64 lastTimestamp_ = 0;
};

// Item { FrostedSheetHost.host: true } shows sheets opened from inside it
// within its own bounds, unless they ask for the window.
class FrostedSheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached only")
    QML_ATTACHED(FrostedSheetHost)
    Q_PROPERTY(bool host READ host WRITE setHost NOTIFY hostChanged)
public:
    using QObject::QObject;
    static FrostedSheetHost* qmlAttachedProperties(QObject* object) { return new FrostedSheetHost(object); }
    bool host() const { return host_; }
    void setHost(bool h);
    // The item a sheet opened from `context` is shown in.
    static QQuickItem* hostFor(QQuickItem* context, bool useRootNavigator);
Q_SIGNALS:
    void hostChanged();

private:
    bool host_ = false;
};

// The entry point as seen from QML.
class FrostedSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // options: draggable, initialChildSize, showHandle, useRootNavigator.
    // The builder's root may declare `sheet` (to close it with a value) and
    // `scrollController` (the controller of a draggable sheet, else null).
    // Returns the open sheet, or null when it cannot open.
    Q_INVOKABLE FrostedBottomSheetController* showFrostedBottomSheet(QQmlComponent* builder, QQuickItem* context,
                                                                     const QColor& onSurface, const QColor& surface,
                                                                     const QVariantMap& options = {});
    Q_INVOKABLE bool isSheetOpen() const { return FrostedBottomSheetController::topSheet() != nullptr; }
};

// C++ callers: completes `done` with the value the sheet closes with (invalid
// when dismissed or not opened). Returns the open sheet or nullptr.
FrostedBottomSheetController* showFrostedBottomSheet(QQmlComponent* builder, QQuickItem* context,
                                                     const QColor& onSurface, const QColor& surface,
                                                     const FrostedBottomSheetController::Options& options,
                                                     std::function<void(const QVariant&)> done);
