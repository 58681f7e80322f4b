#pragma once
// Textures of small pictures that many items of a window show (a glyph, a
// chip's corners): made once per window and key, and gone with the window's
// scene graph. Items draw them through image nodes instead of painting each
// its own picture. Safe from the render threads of several windows.
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>

class QPainter;
class QQuickWindow;
class QSGTexture;

// Owned by the window's cache: a node showing it must not own it.
QSGTexture* windowTexture(QQuickWindow* window, const QString& key, const QImage& image);

// The pictures themselves, drawn once per key on a transparent image of their
// size: a list or a tree shows the same few glyphs, dates and counts on every
// row. Each kind of item keeps its own. Safe from several render threads.
class PaintedPictures {
public:
    struct Picture {
        QString key;
        QImage image;
    };
    Picture get(const QString& key, const QSize& size, const std::function<void(QPainter&)>& draw);

private:
    QMutex lock_;
    QHash<QString, QImage> made_;
};
