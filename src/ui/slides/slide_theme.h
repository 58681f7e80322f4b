#pragma once
// The three deck themes: colours and title type shared by every view that
// draws a slide, and the slide canvas a deck's aspect ratio gives.
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

struct SlideTheme {
    QString name;
    QColor background;
    QColor foreground;
    QColor muted;
    QColor accent;
    int titleWeight = 600;
    double titleLetterSpacing = 0;
    bool uppercaseEyebrow = false;

    QVariantMap toVariant() const;
};

// "mono-bold" and "paper-classic" by their exact names; anything else is
// the editorial theme.
const SlideTheme& slideThemeFor(const QString& name);

// 960 × 720 for exactly "4:3", else 1280 × 720.
QSize slideCanvasFor(const QString& aspectRatio);
