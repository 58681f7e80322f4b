#pragma once
// The hover preview of a tab: 600 ms after the pointer came to rest on a tab,
// its note's thumbnail (or, without one, a label with its title) shows below
// it until the pointer leaves, the tabs change or Escape is pressed.
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

class TabPreviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the tabs of the home page")
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    // The tab the preview belongs to, -1 while none is shown.
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // A data URL of the PNG, empty when the title label shows.
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kHoverDelay{600};
    // PNG bytes of the note, or none (a note password, nothing rendered).
    using ThumbnailFetch = std::function<QCoro::Task<std::optional<QByteArray>>(std::shared_ptr<NoteEntry>)>;
    // The tab's note by index, null outside the list.
    using TabLookup = std::function<std::shared_ptr<NoteEntry>(int index)>;

    TabPreviewController(std::shared_ptr<TimerSource> timers, TabLookup tabAt, QObject* parent = nullptr);
    ~TabPreviewController() override;
    void setThumbnailFetch(ThumbnailFetch fetch) { fetch_ = std::move(fetch); }

    bool isShown() const { return shown_; }
    int tabIndex() const { return shown_ ? index_ : -1; }
    QString title() const { return title_; }
    QString thumbnail() const { return thumbnail_; }
    std::optional<QString> pendingPath() const { return path_; }

    // The pointer entered the tab at the index.
    Q_INVOKABLE void showTabPreview(int index);
    // The pointer left the tab at the index: its preview goes (the next
    // tab's, whose enter may come first, stays).
    Q_INVOKABLE void hoverExited(int index);
    // The tabs changed, a key or a press, or the page goes.
    Q_INVOKABLE void dismiss();
    // A key went down: Escape removes a shown preview. Never consumes the key.
    Q_INVOKABLE bool keyPressed(int key);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fire(int index, QString path);
    void removeShown();

    std::shared_ptr<TimerSource> timers_;
    TabLookup tabAt_;
    ThumbnailFetch fetch_;
    std::unique_ptr<TimerSource::Handle> timer_;
    std::optional<QString> path_;
    bool shown_ = false;
    int index_ = -1;
    QString title_;
    QString thumbnail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
