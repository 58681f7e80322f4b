#include "app/app_fonts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QRawFont>

#include <memory>

namespace app_fonts {

const QList<FontAsset>& warmedFonts() {
    static const QList<FontAsset> fonts{
        {QStringLiteral("Noto Sans"), QStringLiteral("assets/fonts/NotoSans-Regular.ttf"), {QStringLiteral("Noto Sans")}},
        {QStringLiteral("Noto Sans SC"), QStringLiteral("assets/fonts/NotoSansSC-Regular.ttf"),
         {QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC")}},
        {QStringLiteral("Noto Emoji"), QStringLiteral("assets/fonts/NotoEmoji-Regular.ttf"),
         {QStringLiteral("Noto Emoji"), QStringLiteral("Noto Color Emoji")}},
    };
    return fonts;
}

QString findAsset(const QString& asset) {
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString& base : {appDir, appDir + QStringLiteral("/../share/tessik-notes")}) {
        const QString path = base + QLatin1Char('/') + asset;
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

bool warmFont(const FontAsset& font) {
    const QString path = findAsset(font.asset);
    if (!path.isEmpty() && QFontDatabase::addApplicationFont(path) >= 0) return true;
    // Linux installs these fonts as system packages: loading one of its faces
    // now spares the first text that needs it the wait.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : font.systemFamilies) {
        if (!installed.contains(family)) continue;
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        if (raw.isValid()) return true;
    }
    return false;
}

void warmUpFonts() {
    auto queue = std::make_shared<QList<FontAsset>>(warmedFonts());
    auto step = std::make_shared<std::function<void()>>();
    *step = [queue, step] {
        if (queue->isEmpty()) {
            *step = nullptr;  // break the cycle
            return;
        }
        const FontAsset font = queue->takeFirst();
        if (!warmFont(font)) qDebug().noquote() << "[fonts] not available:" << font.family;
        QTimer::singleShot(0, QCoreApplication::instance(), [step] {
            if (*step) (*step)();
        });
    };
    QTimer::singleShot(0, QCoreApplication::instance(), [step] {
        if (*step) (*step)();
    });
}

}  // namespace app_fonts
