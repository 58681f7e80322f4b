#pragma once
// The system clipboard's plain text. Dialogs that hand secrets to the
// clipboard (recovery keys) also take them back out, so tests need to see
// both without a desktop.
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;

    static Clipboard& instance();
    // Replaces the process-wide clipboard (tests).
    static void setInstance(std::unique_ptr<Clipboard> clipboard);
};

// The desktop clipboard through the GUI application; does nothing without one.
class GuiClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// Holds the text in memory and counts the writes.
class MemoryClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
    int writes() const;

private:
    mutable QMutex mutex_;
    QString text_;
    int writes_ = 0;
};
