#pragma once
// The system clipboard: plain text, HTML, pictures and file lists to read;
// plain text and PNG pictures to write. Dialogs that hand secrets to the
// clipboard (recovery keys) also take them back out, so tests need to see
// both without a desktop.
#include <QtCore/QMutex>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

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
    // Writes and reads back: false when the text did not arrive (no desktop,
    // another program took the clipboard at once), so a cut keeps its text.
    virtual bool trySetText(const QString& text);
    // A PNG picture, replacing what is on offer.
    virtual bool setPng(const QByteArray& png) = 0;

    // The "text/html" representation; empty when none is offered.
    QString html() const;
    // "file://" and other addresses of "text/uri-list" (comment lines left out).
    QList<QUrl> uriList() const;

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
    bool setPng(const QByteArray& png) override;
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
    bool trySetText(const QString& text) override;
    bool setPng(const QByteArray& png) override;
    int writes() const;
    // Every later write fails and leaves the clipboard as it is.
    void setFailWrites(bool fail);

private:
    mutable QMutex mutex_;
    bool failWrites_ = false;
    QString text_;
    QList<QPair<QString, QByteArray>> data_;
    int writes_ = 0;
};
