#include "widgets/common/window_textures.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTexture>

QSGTexture* windowTexture(QQuickWindow* window, const QString& key, const QImage& image) {
    static QMutex lock;
    static QHash<QQuickWindow*, QHash<QString, QSGTexture*>> all;
    QMutexLocker locked(&lock);
    auto it = all.find(window);
    if (it == all.end()) {
        it = all.insert(window, {});
        // Emitted where the scene graph lives, while its textures may still go.
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, [window] {
            QMutexLocker gone(&lock);
            if (const auto at = all.find(window); at != all.end()) {
                qDeleteAll(*at);
                at->clear();
            }
        }, Qt::DirectConnection);
        // A render loop that serves several windows invalidates its scene
        // graph only with the last of them: the others' textures would stay
        // to the end of the process, and a later window made at the same
        // address would be handed them.
        QObject::connect(window, &QObject::destroyed, [window] {
            QMutexLocker gone(&lock);
            qDeleteAll(all.take(window));
        });
    }
    QSGTexture*& texture = (*it)[key];
    if (!texture) texture = window->createTextureFromImage(image);
    return texture;
}

PaintedPictures::Picture PaintedPictures::get(const QString& key, const QSize& size,
                                              const std::function<void(QPainter&)>& draw) {
    QMutexLocker locked(&lock_);
    if (const auto it = made_.constFind(key); it != made_.constEnd()) return {key, *it};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    draw(p);
    p.end();
    // Drawn again when asked for again; a window's textures stay by key.
    if (made_.size() >= 1024) made_.clear();
    made_.insert(key, image);
    return {key, image};
}
