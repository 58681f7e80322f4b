#pragma once
// Colours the Mermaid source of a code field: the six patterns run over the
// whole text (a string may span lines), and each line takes the spans that
// fall in it. Set on a QML TextEdit through its textDocument.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

#include "core/diagram/mermaid_highlight.h"

class MermaidSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit MermaidSyntaxHighlighter(QTextDocument* document);
    bool dark() const { return dark_; }
    void setDark(bool dark);

protected:
    void highlightBlock(const QString& text) override;

private:
    const QList<mermaid_highlight::Span>& spansNow();

    bool dark_ = false;
    QString spansFor_;
    bool spansDark_ = false;
    QList<mermaid_highlight::Span> spans_;
};

// The QML side: `document` is a TextEdit's textDocument.
class MermaidHighlight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

public:
    using QObject::QObject;
    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    MermaidSyntaxHighlighter* highlighter() const { return highlighter_; }

Q_SIGNALS:
    void changed();

private:
    QPointer<QQuickTextDocument> document_;
    QPointer<MermaidSyntaxHighlighter> highlighter_;
    bool dark_ = false;
};
