#pragma once
// Keeps input-method positions within their text in both directions: what
// the application answers the input method (cursor, anchor) and what the
// input method sends (the selection after a commit). A position failure that
// still happens raises `ImeCorruptionTick`, so open editors save at once.
// The caret's rectangle is passed on to the input method whenever it moves,
// for the placement of its candidate window.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>

class QInputMethodEvent;
class QInputMethodQueryEvent;

namespace ime_filter {

// An editing state sent to the input method: "text" and the integer offsets
// "selectionBase", "selectionExtent", "composingBase", "composingExtent".
// Offsets above the text's length (UTF-16) become that length. True when a
// value changed.
bool clampSetEditingStateInPlace(QVariantMap& state);
// A delta from the input method: "oldText", "deltaText", "deltaStart",
// "deltaEnd" and the same four offsets, clamped to the length of the text
// after the delta. A delta whose range does not fit its old text is left as
// it is. True when a value changed.
bool clampDeltaJsonInPlace(QVariantMap& delta);
// Whether an error report is the editor's failure to map an input-method
// position into the document.
bool isImeCorruptionError(const QString& errorText);
inline constexpr const char* kImeCorruptionText = "Couldn't map an IME position to a document position";

}  // namespace ime_filter

// `imeCorruptionDetectedTick`: one process-wide counter, raised by 1 for each
// position failure. Editor panes save when it moves.
class ImeCorruptionTick : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)

public:
    static ImeCorruptionTick& instance();
    int value() const { return value_; }
    void raise();

Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

// Installed on the application: sees every input-method query and event and
// clamps what is out of range; all other events pass untouched.
class ImeMessageFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Installs one filter on the running application (once).
    static ImeMessageFilter* install();

    // The query as the target answered it, with cursor and anchor clamped to
    // its surrounding text. True when something was clamped.
    static bool clampQueryAnswer(QInputMethodQueryEvent& query, const QString& surroundingText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterQuery(QObject* target, QInputMethodQueryEvent* query);
    bool filterInput(QObject* target, QInputMethodEvent* input);
    bool busy_ = false;
};

// Tells the input method where the caret is whenever the focused editor's
// caret rectangle moves (scrolling moves it without a new selection).
class ImePositionBridge : public QObject {
    Q_OBJECT

public:
    static ImePositionBridge* install();

    // The rectangle as the platform wants it: "x", "y", "width", "height".
    static QVariantMap markedTextRect(const QRectF& caret);
    void setCaretRect(const QRectF& caret);
    QRectF lastCaretRect() const { return last_; }

private Q_SLOTS:
    void caretMoved();

private:
    explicit ImePositionBridge(QObject* parent = nullptr);
    void followFocus(QObject* focus);

    QPointer<QObject> focus_;
    QMetaObject::Connection caretConnection_;
    QRectF last_;
};
