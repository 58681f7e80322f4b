#pragma once
// Hands URLs to the desktop's default handler (browser, mail client).
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QUrl>

#include <memory>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether a handler can be asked to open the URL at all.
    virtual bool canOpen(const QUrl& url) const = 0;
    // Asks the default handler to open the URL; false when it refused.
    // Call on the UI thread.
    virtual bool open(const QUrl& url) = 0;

    static UrlLauncher& instance();
    // Replaces the process-wide launcher (tests).
    static void setInstance(std::unique_ptr<UrlLauncher> launcher);
};

// QDesktopServices, which on Linux goes through the portal or xdg-open.
class DesktopUrlLauncher : public UrlLauncher {
public:
    // False without a GUI application (headless tools and tests).
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};

// Records what would have been opened.
class MemoryUrlLauncher : public UrlLauncher {
public:
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;

    QList<QUrl> opened() const;
    void setCanOpen(bool canOpen);
    // Makes `open` throw, as a broken handler would.
    void setFailing(bool failing);

private:
    mutable QMutex mutex_;
    QList<QUrl> opened_;
    bool canOpen_ = true;
    bool failing_ = false;
};
