#pragma once
// Offscreen renderings compared with committed PNGs, channel by channel.
// TESSIK_UPDATE_INK_GOLDENS=1 writes the expected images instead (look at
// each one before committing it).
#include "support/helpers.h"

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ink_golden {

// Anti-aliasing may differ by a few levels between rasteriser builds.
inline constexpr int kTolerance = 3;

inline QString path(const QString& name) { return testSourcePath(QStringLiteral("core/ink/golden/") + name + ".png"); }

// The largest channel difference, or -1 when the sizes differ.
inline int maxChannelDiff(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                              std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
        }
    }
    return worst;
}

inline void expectMatches(const QImage& actual, const QString& name) {
    if (qEnvironmentVariableIsSet("TESSIK_UPDATE_INK_GOLDENS")) {
        ASSERT_TRUE(actual.save(path(name), "PNG")) << name.toStdString();
        return;
    }
    const QImage expected(path(name));
    ASSERT_FALSE(expected.isNull()) << "missing " << path(name).toStdString();
    const int diff = maxChannelDiff(actual, expected);
    EXPECT_GE(diff, 0) << name.toStdString() << ": size differs";
    EXPECT_LE(diff, kTolerance) << name.toStdString();
}

inline QImage blank(int w, int h, QColor fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

}  // namespace ink_golden
