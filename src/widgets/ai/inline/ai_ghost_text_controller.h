#pragma once
// The ghost text shown after the caret: one suggestion at a time, its first
// line drawn faint and italic by the editor's overlay painter. Tab takes it
// (accept hands the whole text to the editor), anything else dismisses it.
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>
#include <optional>

class AiGhostTextController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLineChars = 120;
    static constexpr double kMinWidth = 40;
    static constexpr double kMaxWidth = 2000;
    static constexpr double kOpacity = 0.38;

    struct Shown {
        QString text;
        QPointF position;  // the caret's top-right corner, globally
        QColor color;
        QFont font;
        double maxWidth = 0;
    };

    using QObject::QObject;
    ~AiGhostTextController() override;

    // Replaces whatever is shown.
    void show(QPointF position, QFont font, QColor color, std::function<void(const QString&)> onAccept,
              double maxWidth, QString text);
    // Only while shown.
    void updateText(const QString& text);
    // Hides it and hands its text to the accept callback (not an empty one).
    void accept();
    // Idempotent; calls nothing.
    void dismiss();

    bool isVisible() const { return visible_; }
    const std::optional<Shown>& shown() const { return shown_; }
    int revision() const { return revision_; }

    // What is drawn of a suggestion: its first line, cut to 120 and "...".
    static QString displayLine(const QString& text);
    static double clampWidth(double maxWidth);

Q_SIGNALS:
    // Shown, hidden or its text changed: the painter draws again.
    void changed();

private:
    std::optional<Shown> shown_;
    bool visible_ = false;
    std::function<void(const QString&)> onAccept_;
    int revision_ = 0;
};
