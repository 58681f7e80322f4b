#pragma once
// The system clipboard's plain text. Dialogs that hand secrets to the
// clipboard (recovery keys) also take them back out, so tests need to see
// both without a desktop.
#include <QtCore/QMutex>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    // The media types on offer ("text/plain", "image/png", ...) and the bytes
    // of one of them (empty when not offered).
    virtual QStringList formats() const = 0;
    virtual QByteArray data(const QString& mimeType) const = 0;

    static Clipboard& instance();
    // Replaces the process-wide clipboard (tests).
    static void setInstance(std::unique_ptr<Clipboard> clipboard);
};

// The desktop clipboard through the GUI application; does nothing without one.
class GuiClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
    QStringList formats() const override;
    QByteArray data(const QString& mimeType) const override;
};

// Holds the text in memory and counts the writes.
class MemoryClipboard : public Clipboard {
public:
    // Replaces everything on offer, as a real clipboard does.
    void setText(const QString& text) override;
    QString text() const override;
    QStringList formats() const override;
    QByteArray data(const QString& mimeType) const override;
    // Offers bytes of another type beside what is there (an image copied with
    // its text, as spreadsheets do).
    void setData(const QString& mimeType, const QByteArray& bytes);
    int writes() const;

private:
    mutable QMutex mutex_;
    QString text_;
    QList<QPair<QString, QByteArray>> data_;
    int writes_ = 0;
};
