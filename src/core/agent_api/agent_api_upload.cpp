// Resources sent as Base64 and kept as encrypted attachments of a note.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_values.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"

#include <QtCore/QUrl>
#include <QtCore/QUuid>

namespace tessik::detail_agent_api_upload {

// A name that cannot be one file inside the note's attachment folder.
bool unsafeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return true;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

}  // namespace tessik::detail_agent_api_upload

QString AgentApiController::extensionFromMime(const std::optional<QString>& mime) {
    static const QHash<QString, QString> extensions{
        {QStringLiteral("image/png"), QStringLiteral("png")},     {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},     {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")}, {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("text/plain"), QStringLiteral("txt")},    {QStringLiteral("text/markdown"), QStringLiteral("md")}};
    return mime ? extensions.value(*mime, QStringLiteral("bin")) : QStringLiteral("bin");
}

QCoro::Task<Json> AgentApiController::handleUploadResource(AgentApiRequestPtr request, AgentApiParams params) {
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    const Json body = co_await bodyOf(request, AgentApiServer::maxBatchSize);
    Json out = co_await uploadResourceImpl(id, body);
    co_return out;
}

QCoro::Task<Json> AgentApiController::uploadResourceImpl(QString noteId, Json body) {
    namespace v = agent_api_values;
    try {
        if (!listedNote(noteId)) co_return v::error(QStringLiteral("Note not found"), 404);
        const QString data = v::text(body, "data").value_or(QString());
        if (data.isEmpty()) co_return v::error(QStringLiteral("data (base64) is required"), 400);
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || data.size() % 4 == 1) co_return v::error(QStringLiteral("Invalid base64 data"), 400);
        const QByteArray bytes = *decoded;
        if (bytes.size() > kMaxResourceBytes) co_return v::error(QStringLiteral("Resource too large (max 10MB)"), 413);
        const std::optional<QString> filename = v::text(body, "filename");
        const std::optional<QString> mime = v::text(body, "mime");
        QString name = filename ? *filename
                                : QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extensionFromMime(mime);
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
        if (tessik::detail_agent_api_upload::unsafeName(name)) {
            co_return v::error(QStringLiteral("Unsafe resource name"), 400);
        }
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        auto saving = repo->attachments().saveAttachment(bytes, noteId, name);
        const QString path = co_await std::move(saving);
        const qint64 size = bytes.size();
        logAudit(QStringLiteral("POST"), QStringLiteral("/notes/") + noteId + QStringLiteral("/resources"), 201, noteId,
                 QStringLiteral("upload_resource"), size);
        Json out = Json::object();
        out["resourceId"] = json::toStd(name);
        out["url"] = json::toStd(QStringLiteral("att://") + QString::fromLatin1(QUrl::toPercentEncoding(name, "!*'()")));
        out["sizeBytes"] = size;
        out["savedPath"] = json::toStd(path);
        out["status"] = 201;
        co_return out;
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}
