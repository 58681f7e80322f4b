#include "app/home_page/tab_preview.h"

#include "models/note_model.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

TabPreviewController::TabPreviewController(std::shared_ptr<TimerSource> timers, TabLookup tabAt, QObject* parent)
    : QObject(parent), timers_(std::move(timers)), tabAt_(std::move(tabAt)) {}

TabPreviewController::~TabPreviewController() { *alive_ = false; }

void TabPreviewController::showTabPreview(int index) {
    const std::shared_ptr<NoteEntry> note = tabAt_ ? tabAt_(index) : nullptr;
    if (!note) return;
    path_ = note->file();
    timer_.reset();
    removeShown();
    const QString path = *path_;
    QPointer<TabPreviewController> self = this;
    timer_ = timers_->startSingleShot(kHoverDelay, [self, index, path] {
        if (self) self->fire(index, path);
    });
}

QCoro::Task<void> TabPreviewController::fire(int index, QString path) {
    QPointer<TabPreviewController> self = this;
    timer_.reset();
    const std::shared_ptr<NoteEntry> note = tabAt_ ? tabAt_(index) : nullptr;
    if (!note || path_ != path || !note->isFile(path)) co_return;
    std::optional<QByteArray> png;
    if (fetch_) {
        try {
            auto fetching = fetch_(note);
            png = co_await std::move(fetching);
        } catch (const std::exception& e) {
            // No thumbnail: the title label shows instead.
            qDebug().noquote() << "[TabPreview] no thumbnail:" << e.what();
        }
    }
    // Only the tab still under the pointer gets its preview.
    if (!self || path_ != path) co_return;
    shown_ = true;
    index_ = index;
    title_ = note->title();
    thumbnail_ = png && !png->isEmpty() ? QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png->toBase64())
                                        : QString();
    Q_EMIT changed();
}

void TabPreviewController::hoverExited(int index) {
    const std::shared_ptr<NoteEntry> note = tabAt_ ? tabAt_(index) : nullptr;
    if (!note || !path_ || *path_ == note->file()) dismiss();
}

void TabPreviewController::dismiss() {
    path_.reset();
    timer_.reset();
    removeShown();
}

void TabPreviewController::removeShown() {
    if (!shown_) return;
    shown_ = false;
    index_ = -1;
    title_.clear();
    thumbnail_.clear();
    Q_EMIT changed();
}

bool TabPreviewController::keyPressed(int key) {
    if (key == Qt::Key_Escape && shown_) dismiss();
    return false;
}
