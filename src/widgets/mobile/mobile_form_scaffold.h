#pragma once
// The full-screen form page of the small-screen layouts: where the form, its
// fade and the bottom bar sit around the on-screen keyboard, whether the form
// scrolls, and which focused field to scroll into view.
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

namespace mobile_form {

constexpr double kPadding = 16;
// Room the form keeps free for the bottom bar.
constexpr double kBarAllowance = 64;
constexpr double kFadeHeight = 16;
// A revealed field's top lies this far down the free part of the viewport.
constexpr double kRevealAlignment = 0.4;

// Scroll offset that shows a field of the given top (in content
// coordinates) and height at the alignment, within the scrollable range.
double revealOffset(double fieldTop, double fieldHeight, double viewportHeight, double contentHeight);

}  // namespace mobile_form

class MobileFormScaffoldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The form's Flickable: its contentItem holds the fields.
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // Bottom inset of the on-screen keyboard (0 when none).
    Q_PROPERTY(double keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY layoutChanged)
    // Bottom system inset (a home indicator); desktop windows have none.
    Q_PROPERTY(double systemBottomInset READ systemBottomInset WRITE setSystemBottomInset NOTIFY layoutChanged)
    // Height of the page below its app bar.
    Q_PROPERTY(double pageHeight READ pageHeight WRITE setPageHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY canPopChanged)

    Q_PROPERTY(bool keyboardUp READ keyboardUp NOTIFY layoutChanged)
    Q_PROPERTY(bool canScroll READ canScroll NOTIFY canScrollChanged)
    Q_PROPERTY(bool fadeVisible READ fadeVisible NOTIFY fadeVisibleChanged)
    Q_PROPERTY(double formBottomPadding READ formBottomPadding NOTIFY layoutChanged)
    Q_PROPERTY(double minContentHeight READ minContentHeight NOTIFY layoutChanged)
    Q_PROPERTY(double fadeBottom READ fadeBottom NOTIFY layoutChanged)
    Q_PROPERTY(double barBottom READ barBottom NOTIFY layoutChanged)
    Q_PROPERTY(double barInsetPadding READ barInsetPadding NOTIFY layoutChanged)
public:
    explicit MobileFormScaffoldState(QObject* parent = nullptr);

    QQuickItem* flickable() const { return flickable_; }
    void setFlickable(QQuickItem* f);
    double keyboardInset() const { return keyboardInset_; }
    void setKeyboardInset(double k);
    double systemBottomInset() const { return systemBottomInset_; }
    void setSystemBottomInset(double i);
    double pageHeight() const { return pageHeight_; }
    void setPageHeight(double h);
    bool canPop() const { return canPop_; }
    void setCanPop(bool c);

    bool keyboardUp() const { return keyboardInset_ > 0; }
    bool canScroll() const { return canScroll_; }
    bool fadeVisible() const { return canScroll_ && keyboardUp(); }
    double formBottomPadding() const { return keyboardInset_ + mobile_form::kBarAllowance + mobile_form::kPadding; }
    double minContentHeight() const;
    // Distances from the page bottom.
    double fadeBottom() const { return keyboardInset_ + mobile_form::kBarAllowance; }
    double barBottom() const { return keyboardInset_; }
    // The bar keeps clear of the system inset only while the keyboard is down.
    double barInsetPadding() const { return keyboardUp() ? 0 : systemBottomInset_; }

    // Looks again at whether the form is taller than its viewport.
    Q_INVOKABLE void updateCanScroll();
    // The window's focus moved to `focused`. Returns whether the field will
    // be scrolled into view after the next frame.
    Q_INVOKABLE bool focusChanged(QQuickItem* focused);
    // Scrolls `focused` into view now (the view animates the move).
    Q_INVOKABLE void reveal(QQuickItem* focused);
    // The system back gesture: whether the page may be left. A refused
    // gesture does nothing else.
    Q_INVOKABLE bool handleBack();

Q_SIGNALS:
    void flickableChanged();
    void layoutChanged();
    void canPopChanged();
    void canScrollChanged();
    void fadeVisibleChanged();
    // The form should scroll to this content offset.
    void revealRequested(double contentY);
    void popRequested();

private:
    void changeLayout(double& field, double value);
    void watchWindow(QQuickWindow* window);
    bool insideForm(QQuickItem* item) const;
    QQuickItem* contentItem() const;

    QPointer<QQuickItem> flickable_;
    double keyboardInset_ = 0;
    double systemBottomInset_ = 0;
    double pageHeight_ = 0;
    bool canPop_ = true;
    bool canScroll_ = false;
    // The focused field last handled; the same field regaining focus is not
    // scrolled again.
    QPointer<QQuickItem> lastFocused_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> flickableConnections_;
    QMetaObject::Connection focusConnection_;
    QMetaObject::Connection firstFrameConnection_;
    QMetaObject::Connection revealConnection_;
};

// A shown-or-hidden flag the home page keeps while its content scrolls; true
// at first, and listeners hear only real changes.
class MobileClusterScrollFadeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
public:
    using QObject::QObject;
    bool visible() const { return visible_; }
    void setVisible(bool v);

Q_SIGNALS:
    void visibleChanged();

private:
    bool visible_ = true;
};
