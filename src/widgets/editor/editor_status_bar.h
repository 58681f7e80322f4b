#pragma once
// The figures under the rich editor: the word count and how far the page is
// scrolled. The view binds its inputs and draws what this gives.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The scroll position the percentage describes; none before layout or with
// several positions attached.
struct ScrollMetrics {
    double offset = 0;
    double maxExtent = 0;
};

class EditorStatusBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int wordCount READ wordCount WRITE setWordCount NOTIFY changed)
    Q_PROPERTY(int percent READ percent WRITE setPercent NOTIFY changed)
    Q_PROPERTY(QString paperColorHex READ paperColorHex WRITE setPaperColorHex NOTIFY changed)
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    // The interface language the texts are in; a switch while a note is open
    // writes them again.
    Q_PROPERTY(bool chinese READ chinese WRITE setChinese NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(int fontSize READ fontSize NOTIFY changed)

public:
    using QObject::QObject;

    // 0..100 of the scrollable range; 100 when nothing scrolls, 0 without a position.
    static int computePercent(const std::optional<ScrollMetrics>& metrics);
    static QString textFor(int wordCount, int percent, bool narrow);
    static QString tooltipFor(int wordCount, int percent);

    int wordCount() const { return wordCount_; }
    void setWordCount(int n);
    int percent() const { return percent_; }
    void setPercent(int p);
    QString paperColorHex() const { return paper_; }
    void setPaperColorHex(const QString& hex);
    qreal screenWidth() const { return width_; }
    void setScreenWidth(qreal w);
    bool compact() const { return compact_; }
    void setCompact(bool c);
    bool chinese() const { return chinese_; }
    void setChinese(bool c);
    bool narrow() const { return width_ < 360; }

    QString text() const { return textFor(wordCount_, percent_, narrow()); }
    QString tooltip() const { return tooltipFor(wordCount_, percent_); }
    QColor color() const;
    int fontSize() const;

Q_SIGNALS:
    void changed();

private:
    int wordCount_ = 0;
    int percent_ = 0;
    QString paper_;
    qreal width_ = 1000;
    bool compact_ = false;
    bool chinese_ = false;
};
