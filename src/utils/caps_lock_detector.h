#pragma once
// Tracks whether Caps Lock is on while the user types into a password field,
// from the letters typed and the Shift state (no platform reports the lock
// state itself portably). One tracker per password form.
#include <QtCore/QObject>
#include <QtCore/QString>

class KeyboardState;
class QKeyEvent;

class CapsLockTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool capsLockOn READ capsLockOn NOTIFY changed)
    Q_PROPERTY(bool stateKnown READ stateKnown NOTIFY changed)
    Q_PROPERTY(bool showWarning READ showWarning NOTIFY changed)

public:
    enum class KeyPhase { Down, Repeat, Up };

    // `keyboard` gives the Shift state; the platform's when null.
    explicit CapsLockTracker(const KeyboardState* keyboard = nullptr, QObject* parent = nullptr);

    bool capsLockOn() const { return capsLockOn_; }
    bool stateKnown() const { return stateKnown_; }
    // The form warns only once a key has shown the state.
    bool showWarning() const { return capsLockOn_ && stateKnown_; }
    // "Caps Lock is ON" in the interface language.
    static QString warningText();

    // Returns true when `capsLockOn` changed. The event still goes on to the
    // text field.
    bool handleKeyEvent(const QKeyEvent& event);
    bool handleKey(KeyPhase phase, int key, const QString& text);
    // For QML key handlers, which see key presses only.
    Q_INVOKABLE bool handleKeyPress(int key, const QString& text, bool autoRepeat);

Q_SIGNALS:
    void changed();

private:
    const KeyboardState* keyboard_;
    bool capsLockOn_ = false;
    bool stateKnown_ = false;
};
