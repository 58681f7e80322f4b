#include "core/agent_api/agent_api_values.h"

#include "core/agent_api/agent_api_server.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

namespace agent_api_values {

namespace {

[[noreturn]] void wrongType(const char* key, const char* en, const char* zh) {
    throw TypeError(QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(en)),
                    QStringLiteral("“%1”必须是%2").arg(QLatin1String(key), QString::fromUtf8(zh)));
}

const Json* present(const Json& body, const char* key) {
    if (!body.is_object()) return nullptr;
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

std::optional<QString> text(const Json& body, const char* key) {
    const Json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a text", "文本");
    return json::toQ(v->get<std::string>());
}

std::optional<bool> boolean(const Json& body, const char* key) {
    const Json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "true or false", "布尔值");
    return v->get<bool>();
}

std::optional<double> number(const Json& body, const char* key) {
    const Json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongType(key, "a number", "数字");
    return v->get<double>();
}

std::optional<QStringList> textList(const Json& body, const char* key) {
    const Json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "a list of texts", "文本列表");
    QStringList out;
    for (const Json& item : *v) {
        if (!item.is_string()) wrongType(key, "a list of texts", "文本列表");
        out << json::toQ(item.get<std::string>());
    }
    return out;
}

std::optional<Json> object(const Json& body, const char* key) {
    const Json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_object()) wrongType(key, "an object", "对象");
    return *v;
}

void readCreateOptions(const Json& body, ApiCreateNoteOptions& into) {
    into.content = text(body, "content").value_or(QString());
    into.kind = text(body, "kind").value_or(QStringLiteral("journal"));
    into.pinned = boolean(body, "pinned").value_or(false);
    into.headerPreset = text(body, "headerPreset");
    into.subtitle = text(body, "subtitle");
    into.dropCap = boolean(body, "dropCap");
    into.coverImageId = text(body, "coverImageId");
    into.dueDate = text(body, "dueDate");
    into.taskStatus = text(body, "taskStatus");
    into.taskPriority = text(body, "taskPriority");
}

Json error(const QString& text, int status) { return Json{{"error", json::toStd(text)}, {"status", status}}; }

Json failure(const std::exception& e) {
    const bool client = dynamic_cast<const TypeError*>(&e) || dynamic_cast<const ArgumentError*>(&e);
    if (const auto* body = dynamic_cast<const AgentApiBodyError*>(&e)) return error(body->message(), body->status());
    return error(failureMessage(e), client ? 400 : 500);
}

Json failure(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return failure(ex);
    } catch (...) {
        return error(QStringLiteral("Unknown error"), 500);
    }
}

std::optional<qint64> parseIsoMs(const QString& raw) {
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QString text = raw.trimmed();
    if (!shape.match(text).hasMatch()) return std::nullopt;
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        return day.startOfDay().toMSecsSinceEpoch();
    }
    QString t = text;
    t[10] = QLatin1Char('T');
    // Qt reads at most three fraction digits; more are cut (rounded down).
    static const QRegularExpression longFraction(QStringLiteral(R"(([.,]\d{3})\d+)"));
    t.replace(longFraction, QStringLiteral("\\1"));
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid()) return std::nullopt;
    return when.toMSecsSinceEpoch();
}

QString isoLocalMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace agent_api_values
