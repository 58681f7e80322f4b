#pragma once
// Textures of small pictures that many items of a window show (a glyph, a
// chip's corners): made once per window and key, and gone with the window's
// scene graph. Items draw them through image nodes instead of painting each
// its own picture. Safe from the render threads of several windows.
#include <QtCore/QString>

class QImage;
class QQuickWindow;
class QSGTexture;

// Owned by the window's cache: a node showing it must not own it.
QSGTexture* windowTexture(QQuickWindow* window, const QString& key, const QImage& image);
