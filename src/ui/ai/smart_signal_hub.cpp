#include "ui/ai/smart_signal_hub.h"

#include "utils/bilingual.h"
#include "widgets/common/passing_texts.h"

namespace tessik::detail_smart_signal_hub {

QColor tinted(const char* hex, double alpha) {
    QColor c = QColor::fromString(QLatin1String(hex));
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace tessik::detail_smart_signal_hub

SignalLook signalLookOf(SignalType type, const QString& message) {
    using tessik::detail_smart_signal_hub::tinted;
    const auto own = [&](const QString& fallback) { return message.isEmpty() ? fallback : message; };
    switch (type) {
    case SignalType::error:
        return {tinted("#F44336", 0.9), own(bilingual(QStringLiteral("Error"), QStringLiteral("错误"))), true};
    case SignalType::auth:
        return {tinted("#FF5722", 0.9), own(bilingual(QStringLiteral("Auth Required"), QStringLiteral("需要认证"))), true};
    case SignalType::warning:
        return {tinted("#FFC107", 0.9), own(bilingual(QStringLiteral("Warning"), QStringLiteral("警告"))), false};
    case SignalType::refactoring:
        return {tinted("#3F51B5", 0.8), own(bilingual(QStringLiteral("Refactoring..."), QStringLiteral("重构中..."))), true};
    case SignalType::saving:
        // A saving state names itself, whatever message it came with.
        return {tinted("#FF9800", 0.8), bilingual(QStringLiteral("Saving..."), QStringLiteral("保存中...")), true};
    case SignalType::saved:
        return {tinted("#4CAF50", 0.7), own(bilingual(QStringLiteral("Saved"), QStringLiteral("已保存"))), false};
    case SignalType::info:
        return {tinted("#2196F3", 0.6), own(bilingual(QStringLiteral("Info"), QStringLiteral("信息"))), false};
    case SignalType::idle:
        break;
    }
    return {tinted("#9E9E9E", 0.3), bilingual(QStringLiteral("System Ready"), QStringLiteral("系统就绪")), false};
}

SmartSignalHubModel::SmartSignalHubModel(QObject* parent) : QObject(parent) {
    connect(&SignalService::instance(), &SignalService::delivered, this, [this] {
        // A state's own message is the tooltip for a moment only.
        const QString message = SignalService::instance().deliveredMessage();
        if (!message.isEmpty() && look().label == message) passing_texts::shown(QStringLiteral("smartSignalHub"), message);
        Q_EMIT changed();
    });
}

QString SmartSignalHubModel::type() const { return SignalService::instance().typeName(); }

SignalLook SmartSignalHubModel::look() const {
    const SignalService& s = SignalService::instance();
    // The delivered state, as the other status views show it.
    const QString name = s.typeName();
    SignalType type = SignalType::idle;
    for (SignalType t : {SignalType::error, SignalType::auth, SignalType::warning, SignalType::refactoring,
                         SignalType::saving, SignalType::saved, SignalType::info}) {
        if (signalTypeName(t) == name) type = t;
    }
    return signalLookOf(type, s.deliveredMessage());
}

bool SmartSignalHubModel::hasAction() const { return SignalService::instance().hasAction(); }

void SmartSignalHubModel::press() const { SignalService::instance().runAction(); }
