#pragma once
// Modal dialogs shown over a window: the controller every dialog's state
// derives from, the presentation over a barrier, and the awaitable result.
// A dialog's view only draws its controller; a controller works without a
// window, so its behaviour is tested directly.
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

class QKeyEvent;

// An inline English and Chinese pair, picked for the interface language.
inline QString dialogText(const char* en, const char* zh) {
    return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh));
}

class DialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are opened through their show functions")
    Q_PROPERTY(DialogTheme* theme READ theme CONSTANT)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
    Q_PROPERTY(double keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(double bodyMaxHeight READ bodyMaxHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)
public:
    // Windows at least this wide show dialogs on frosted panels.
    static constexpr double kWideFrom = 600;

    explicit DialogController(DialogColors colors, QObject* parent = nullptr);
    ~DialogController() override;

    DialogTheme* theme() const { return theme_; }
    double windowWidth() const { return windowWidth_; }
    void setWindowWidth(double w);
    double windowHeight() const { return windowHeight_; }
    void setWindowHeight(double h);
    double keyboardInset() const { return keyboardInset_; }
    void setKeyboardInset(double h);
    // A width that is not a number counts as wide.
    static bool isWide(double width);
    bool wide() const { return isWide(windowWidth_); }
    // Scrolling content gets the window height less the keyboard and 200,
    // held between 200 and 600.
    static double bodyMaxHeightFor(double windowHeight, double keyboardInset);
    double bodyMaxHeight() const { return bodyMaxHeightFor(windowHeight_, keyboardInset_); }

    bool isOpen() const { return open_; }
    // The input system's time of the last key press, click or touch the
    // window delivered while open: the one that closed the dialog when input
    // did. 0 when there was none or it had no time.
    qint64 lastInputMs() const { return lastInputMs_; }

    // Escape on key-down while this is the dialog in front.
    Q_INVOKABLE virtual void escapePressed() {}
    // A press on the barrier around the dialog.
    Q_INVOKABLE virtual void outsideTapped() {}

    // Open dialogs, oldest first, and the one in front.
    static QList<DialogController*> openDialogs();
    static DialogController* topDialog();

    // Starts watching the window's keys (Escape, and what keyObserved sees).
    void attachTo(QQuickWindow* window);
    // The item that shows the dialog: Escape counts only while the keyboard
    // is inside it (not, say, in a folder chooser opened from the dialog).
    void setView(QQuickItem* view) { view_ = view; }
    QQuickWindow* window() const { return window_; }

Q_SIGNALS:
    void layoutChanged();
    // Emitted once, when the dialog closes (its result is then final).
    void closed();

protected:
    // Ends the dialog; later calls do nothing.
    void finish();
    // Every key press and release of the window while open; never consumed.
    virtual void keyObserved(const QKeyEvent& event) { Q_UNUSED(event); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogTheme* theme_;
    double windowWidth_ = 800;
    double windowHeight_ = 600;
    double keyboardInset_ = 0;
    bool open_ = true;
    qint64 lastInputMs_ = 0;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> view_;
};

struct DialogPresentation {
    // The theme's default barrier is black at 54 %.
    QColor barrier = QColor(0, 0, 0, 138);
    bool dismissOnOutsideTap = false;
    bool animate = true;
};

// Shows `view` (a QML file of the module, e.g. "widgets/dialogs/Foo.qml",
// whose root takes the required property `dialog`) for `dialog` over the
// window of `context`. The overlay owns the dialog from then on and deletes
// it once it has closed. False (the dialog untouched) when there is no
// window or the view cannot be built.
bool presentDialog(QQuickItem* context, DialogController* dialog, const QString& view,
                   const DialogPresentation& how = {});

// The value `read` gives when the dialog closes, or `fallback` when it goes
// away without closing (its window or host was torn down).
template <typename R>
QFuture<R> dialogResult(DialogController* dialog, std::function<R()> read, R fallback) {
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> future = promise->future();
    if (!dialog->isOpen()) {
        promise->addResult(read());
        promise->finish();
        return future;
    }
    QObject::connect(dialog, &DialogController::closed, dialog, [promise, read] {
        if (promise->future().isFinished()) return;
        promise->addResult(read());
        promise->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, [promise, fallback] {
        if (promise->future().isFinished()) return;
        promise->addResult(fallback);
        promise->finish();
    });
    return future;
}

// Presents and awaits: `fallback` when it cannot be shown.
template <typename R, typename D>
QCoro::Task<R> runDialog(QQuickItem* context, D* dialog, QString view, DialogPresentation how, R fallback) {
    std::function<R()> read = [dialog] { return dialog->result(); };
    QFuture<R> future = dialogResult<R>(dialog, read, fallback);
    if (!presentDialog(context, dialog, view, how)) {
        delete dialog;
        co_return fallback;
    }
    R value = co_await future;
    co_return value;
}

// Glyphs of the Material Icons font by icon name, for the dialogs' views.
class DialogIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;
    static QString fontFamily() { return QStringLiteral("Material Icons"); }
    // Empty for a name the table does not hold.
    Q_INVOKABLE static QString glyph(const QString& name);
};
