#pragma once
// The paper under the Markdown source field and its preview: the paper of
// the editor settings and, when ruled, one rule per text line that moves
// with the scroll position. Only this layer repaints when the text scrolls.
#include "widgets/ink_canvas/paper_background.h"

#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

class SourcePaperItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor paper MEMBER paper_ WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QString paperStyle MEMBER paperStyle_ WRITE setPaperStyle NOTIFY changed)
    Q_PROPERTY(QColor lineColor MEMBER lineColor_ WRITE setLineColor NOTIFY changed)
    Q_PROPERTY(QString lineStyle MEMBER lineStyle_ WRITE setLineStyle NOTIFY changed)
    Q_PROPERTY(bool ruled MEMBER ruled_ WRITE setRuled NOTIFY changed)
    Q_PROPERTY(double lineHeight MEMBER lineHeight_ WRITE setLineHeight NOTIFY changed)
    Q_PROPERTY(double firstBaseline MEMBER baseline_ WRITE setBaseline NOTIFY changed)
    Q_PROPERTY(double scrollOffset MEMBER scrollOffset_ WRITE setScrollOffset NOTIFY changed)
    Q_PROPERTY(double topInset MEMBER topInset_ WRITE setTopInset NOTIFY changed)
    Q_PROPERTY(double extraOffset MEMBER extraOffset_ WRITE setExtraOffset NOTIFY changed)
public:
    explicit SourcePaperItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setPaper(const QColor& v);
    void setPaperStyle(const QString& v);
    void setLineColor(const QColor& v);
    void setLineStyle(const QString& v);
    void setRuled(bool v);
    void setLineHeight(double v);
    void setBaseline(double v);
    void setScrollOffset(double v);
    void setTopInset(double v);
    void setExtraOffset(double v);
    // The rules as painted, in the item's coordinates.
    Q_INVOKABLE QList<double> ruleYs() const;

Q_SIGNALS:
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& v) {
        if (field == v) return;
        field = v;
        update();
        Q_EMIT changed();
    }
    LinedBackgroundSpec lines() const;

    QColor paper_ = Qt::white;
    QString paperStyle_;
    QColor lineColor_ = Qt::black;
    QString lineStyle_;
    bool ruled_ = false;
    double lineHeight_ = 24;
    double baseline_ = 19;
    double scrollOffset_ = 0;
    double topInset_ = 36;
    double extraOffset_ = 0;
};
