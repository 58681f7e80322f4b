#include "widgets/ai/chat/ai_chat_template_picker.h"

#include "utils/bilingual.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantMap>

namespace tessik::detail_ai_chat_template_picker {

const char* const kCategories[] = {"all", "work", "study", "research", "life", "dev", "writing", "management"};

QString categoryColor(const QString& key) {
    static const QHash<QString, QString> colors{
        {QStringLiteral("work"), QStringLiteral("#4B7BEC")},    {QStringLiteral("study"), QStringLiteral("#FF9F43")},
        {QStringLiteral("research"), QStringLiteral("#A29BFE")}, {QStringLiteral("life"), QStringLiteral("#00B894")},
        {QStringLiteral("dev"), QStringLiteral("#636E72")},      {QStringLiteral("writing"), QStringLiteral("#E17055")},
        {QStringLiteral("management"), QStringLiteral("#0984E3")},
    };
    return colors.value(key, QStringLiteral("#9BA4B5"));
}

}  // namespace tessik::detail_ai_chat_template_picker

using namespace tessik::detail_ai_chat_template_picker;

QList<AiTemplate> filterTemplates(const QList<AiTemplate>& all, const QString& category, const QString& query) {
    const QString q = query.trimmed().toLower();
    QList<AiTemplate> out;
    for (const AiTemplate& t : all) {
        if (category != u"all" && t.category != category) continue;
        if (!q.isEmpty() && !t.nameEn.toLower().contains(q) && !t.nameZh.contains(q) &&
            !t.descriptionEn.toLower().contains(q) && !t.descriptionZh.contains(q)) {
            continue;
        }
        out << t;
    }
    return out;
}

AiChatTemplatePicker::AiChatTemplatePicker(QObject* parent) : QObject(parent) {}

void AiChatTemplatePicker::setControllerObject(QObject* controller) {
    auto* next = qobject_cast<AiChatController*>(controller);
    if (next == controller_) return;
    controller_ = next;
    Q_EMIT changed();
}

void AiChatTemplatePicker::setQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == query_) return;
    query_ = trimmed;
    Q_EMIT changed();
}

void AiChatTemplatePicker::setCategory(const QString& key) {
    if (key == category_) return;
    category_ = key;
    Q_EMIT changed();
}

QVariantList AiChatTemplatePicker::categories() const {
    QVariantList out;
    for (const char* key : kCategories) {
        const QString k = QString::fromLatin1(key);
        out << QVariantMap{{QStringLiteral("key"), k},
                           {QStringLiteral("label"), AiTemplate::categoryLabel(k, interfaceIsChinese())}};
    }
    return out;
}

QVariantList AiChatTemplatePicker::templates() const {
    const bool zh = interfaceIsChinese();
    QVariantList out;
    for (const AiTemplate& t : filterTemplates(AiTemplate::builtInTemplates(), category_, query_)) {
        out << QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("name"), zh ? t.nameZh : t.nameEn},
                           {QStringLiteral("emoji"), t.emoji},
                           {QStringLiteral("color"), categoryColor(t.category)}};
    }
    return out;
}

bool AiChatTemplatePicker::aiAvailable() const { return controller_ && controller_->hasProvider(); }

void AiChatTemplatePicker::choose(const QString& id) {
    if (!aiAvailable()) return;
    for (const AiTemplate& t : AiTemplate::builtInTemplates()) {
        if (t.id != id) continue;
        QCoro::connect(controller_->applyTemplate(t), controller_.data(), [] {});
        return;
    }
}
