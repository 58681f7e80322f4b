#include "l10n/s.h"

#include <QtCore/QDebug>
#include <QtCore/QMutex>

#include <atomic>

namespace {

QMutex g_mutex;
std::shared_ptr<const AppLocalizations> g_current;
// Kept beside the catalogue so the bilingual pick never takes the lock.
std::atomic<int> g_state{0};  // 0 none, 1 English, 2 Chinese

}  // namespace

void S::init(std::shared_ptr<const AppLocalizations> catalogue, const QString& localeName) {
    if (!catalogue) {
        qDebug().noquote() << QStringLiteral("⛔⛔⛔【严重错误】S.init 失败：AppLocalizations.of(context) 返回 null");
        qDebug().noquote() << QStringLiteral("当前语言区域：") + (localeName.isEmpty() ? QStringLiteral("(未知)") : localeName);
        qDebug().noquote() << QStringLiteral("请检查窗口是否按语言区域解析规则（仅 en 与 zh）加载了语言目录。");
        return;
    }
    const bool chinese = dynamic_cast<const AppLocalizationsZh*>(catalogue.get()) != nullptr;
    QMutexLocker lock(&g_mutex);
    g_current = std::move(catalogue);
    g_state.store(chinese ? 2 : 1, std::memory_order_release);
}

std::shared_ptr<const AppLocalizations> S::current() {
    QMutexLocker lock(&g_mutex);
    if (!g_current) {
        throw std::runtime_error(
            "S.current 为空！\n"
            "原因：语言资源加载失败，AppLocalizations 尚未初始化。\n"
            "解决：在根应用中配置语言区域解析规则，并在窗口构建时调用 S.init。");
    }
    return g_current;
}

bool S::hasCurrent() { return g_state.load(std::memory_order_acquire) != 0; }

bool S::currentIsChinese() { return g_state.load(std::memory_order_acquire) == 2; }

std::shared_ptr<const AppLocalizations> S::initFromSetting(const QString& localeSetting) {
    const AppLocale locale = resolveLocale(localeFromSetting(localeSetting), systemPreferredLocale());
    std::shared_ptr<const AppLocalizations> catalogue;
    if (AppLocalizationsDelegate::isSupported(locale)) {
        // A rebuild in the same language keeps the catalogue object it has.
        {
            QMutexLocker lock(&g_mutex);
            if (g_current && g_current->localeName() == canonicalLanguageCode(locale.languageCode)) return g_current;
        }
        catalogue = AppLocalizationsDelegate::load(locale);
    }
    init(catalogue, locale.name());
    return catalogue;
}

void S::resetForTesting() {
    QMutexLocker lock(&g_mutex);
    g_current.reset();
    g_state.store(0, std::memory_order_release);
}
