#include "widgets/common/window_textures.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QImage>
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
            qDeleteAll(all.take(window));
        }, Qt::DirectConnection);
    }
    QSGTexture*& texture = (*it)[key];
    if (!texture) texture = window->createTextureFromImage(image);
    return texture;
}
