#include "ui/slides/slide_theme.h"

QVariantMap SlideTheme::toVariant() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("background"), background},
            {QStringLiteral("foreground"), foreground},
            {QStringLiteral("muted"), muted},
            {QStringLiteral("accent"), accent},
            {QStringLiteral("titleWeight"), titleWeight},
            {QStringLiteral("titleLetterSpacing"), titleLetterSpacing},
            {QStringLiteral("uppercaseEyebrow"), uppercaseEyebrow}};
}

const SlideTheme& slideThemeFor(const QString& name) {
    static const SlideTheme editorial{QStringLiteral("editorial"), QColor(0xFCFCFA), QColor(0x1F2421), QColor(0x767C77),
                                      QColor(0x5B7553), 600, 0.3, true};
    static const SlideTheme paper{QStringLiteral("paper-classic"), QColor(0xF6F1E7), QColor(0x2B2622), QColor(0x6E6557),
                                  QColor(0x5B7553), 600, 0.2, false};
    static const SlideTheme mono{QStringLiteral("mono-bold"), QColor(0x15171A), QColor(0xF4F5F6), QColor(0x9AA0A6),
                                 QColor(0x8FB996), 800, -0.5, true};
    if (name == QLatin1String("mono-bold")) return mono;
    if (name == QLatin1String("paper-classic")) return paper;
    return editorial;
}

QSize slideCanvasFor(const QString& aspectRatio) {
    return aspectRatio == QLatin1String("4:3") ? QSize(960, 720) : QSize(1280, 720);
}
