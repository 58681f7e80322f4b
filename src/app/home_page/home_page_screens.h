#pragma once
// The page's screens as the views show them: the view made for each screen,
// the one the view last said it shows whole (and what waits for the vault's
// window to show), and the main screen's view made ahead while a vault's key
// is derived. The page chooses the screen; the views reach this as the
// page's `screens`.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

class HomePageContext;

class HomePageScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(bool mainViewAhead READ mainViewAhead NOTIFY mainViewAheadChanged)

public:
    // `screen` is the page's choice: "unlock", "gate" or "main".
    HomePageScreens(HomePageContext& context, std::function<QString()> screen, QObject* parent = nullptr);

    // The view shown for a screen; other subsystems point "gate" (the
    // welcome screen) and "main" (the main frame) at theirs.
    Q_INVOKABLE QUrl viewFor(const QString& screen) const { return screenViews_.value(screen); }
    void setScreenView(const QString& screen, const QUrl& view) { screenViews_.insert(screen, view); }
    // The view says a screen has faded in whole.
    Q_INVOKABLE void screenShown(const QString& screen);
    bool vaultWindowShown() const;
    void whenVaultWindowShown(QObject* receiver, std::function<void()> then);
    // The page's screen changed: what waited for the vault's window runs
    // once it shows (without a view to say so, the screen chosen counts as
    // shown), and the main view made ahead is let go once the main screen
    // shows it (queued by the page, after the views have followed the screen).
    void runVaultWindowWaiters();
    void dropMainViewOnceShown();
    // Nothing waits for a window that will not show.
    void dropWaiters() { vaultWindowWaiters_.clear(); }

    // True while a vault's key is derived with no vault open: the main
    // screen's view is then made, hidden, in the idle main thread, and shown
    // once the vault opens. It ends when the main screen shows or the opening
    // is refused.
    bool mainViewAhead() const { return mainViewAhead_; }
    void setMainViewAhead(bool ahead);
    // The first screen's frame is up: a view asked for ahead is made now.
    void firstFrameDrawn();

Q_SIGNALS:
    void mainViewAheadChanged();

private:
    HomePageContext& context_;
    std::function<QString()> screen_;
    QHash<QString, QUrl> screenViews_;
    // The screen the view last said it shows whole; a page without a view
    // (or before it reports) counts the screen it chose as shown.
    QString shownScreen_;
    bool screensReported_ = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> vaultWindowWaiters_;
    bool mainViewAhead_ = false;
    bool mainViewWanted_ = false;
};
