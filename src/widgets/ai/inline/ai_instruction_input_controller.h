#pragma once
// The small panel that asks what the AI should do with the selection before
// a free instruction runs. OK with a non-blank instruction submits it
// trimmed; OK with a blank one, Cancel, the close button, Escape and a tap
// outside cancel. Either way it closes once.
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AiInstructionInputController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor")
    Q_PROPERTY(QPointF anchor READ anchor CONSTANT)
    Q_PROPERTY(QPointF dragOffset READ dragOffset NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)
    Q_PROPERTY(bool closed READ isClosed NOTIFY changed)

public:
    static constexpr double kWidth = 380;
    static constexpr double kHeight = 190;
    static constexpr int kFadeMs = 140;

    AiInstructionInputController(QPointF anchor, QColor ink, QColor surface, std::function<void(const QString&)> onSubmit,
                                 std::function<void()> onClosed, QObject* parent = nullptr);

    QPointF anchor() const { return anchor_; }
    QPointF dragOffset() const { return drag_; }
    QColor accentColor() const;
    // The interface language: the view picks its own labels by it.
    bool chinese() const;
    QColor inkColor() const { return ink_; }
    QColor surfaceColor() const { return surface_; }
    bool isClosed() const { return closed_; }

    // `origin`: the overlay's top-left, globally (the anchor is global).
    Q_INVOKABLE QPointF placement(double overlayWidth, double overlayHeight, double topInset = 0,
                                  double bottomInset = 0, QPointF origin = {}) const;
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dragBy(double dx, double dy);

Q_SIGNALS:
    void changed();

private:
    QPointF anchor_;
    QColor ink_;
    QColor surface_;
    std::function<void(const QString&)> onSubmit_;
    std::function<void()> onClosed_;
    QPointF drag_;
    bool closed_ = false;
};
