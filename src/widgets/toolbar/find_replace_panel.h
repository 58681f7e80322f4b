#pragma once
// What the find and replace panel of one editor shows and where its controls
// go: a view of the editor state's find fields, options and matches. The
// panel itself (FindReplacePanelOverlay.qml) keeps no state of its own.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

class RichDocEditorState;

class FindReplacePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the rich editor")
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY changed)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(QString findText READ findText NOTIFY changed)
    Q_PROPERTY(QString replaceText READ replaceText NOTIFY changed)
    Q_PROPERTY(bool replaceMode READ replaceMode NOTIFY changed)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    Q_PROPERTY(bool caseSensitive READ caseSensitive NOTIFY changed)
    Q_PROPERTY(bool wholeWord READ wholeWord NOTIFY changed)
    Q_PROPERTY(bool useRegex READ useRegex NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit FindReplacePanelModel(RichDocEditorState* state, QObject* parent = nullptr);

    QColor panelColor() const;
    QColor inkColor() const;
    QString findText() const;
    QString replaceText() const;
    bool replaceMode() const;
    int matchCount() const;
    int currentIndex() const;
    QString counterText() const { return counterFor(matchCount(), currentIndex()); }
    bool caseSensitive() const;
    bool wholeWord() const;
    bool useRegex() const;
    QString errorText() const;
    // Labels and tooltips in the interface language.
    QVariantMap texts() const;

    // "0/0" without a current match, else "index + 1/count".
    static QString counterFor(int matchCount, int currentIndex);
    // "Label (keys)".
    static QString shortcut(const QString& label, const QString& keys);

    Q_INVOKABLE void close();
    Q_INVOKABLE void toggleReplace();
    Q_INVOKABLE void queryChanged(const QString& text);
    Q_INVOKABLE void replaceTextChanged(const QString& text);
    Q_INVOKABLE void submitFind();
    Q_INVOKABLE void prev();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleCase();
    Q_INVOKABLE void toggleWholeWord();
    Q_INVOKABLE void toggleRegex();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void replaceAll();
    Q_INVOKABLE void drag(qreal dx, qreal dy);
    // The panel's own keys (Escape, Control+F/H, F3, Shift+F3); true when used.
    Q_INVOKABLE bool panelKey(int key, int modifiers);

Q_SIGNALS:
    void changed();
    // The find field takes the keyboard with all its text selected.
    void focusFindField();

private:
    void closeByUser();

    QPointer<RichDocEditorState> state_;
};
