#include "platform/preferences.h"

#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>

QString Preferences::defaultFile() { return QDir(AppPaths::supportDir()).filePath(QStringLiteral("preferences.json")); }

Preferences::Preferences(QString file) : file_(std::move(file)) {}

std::optional<QString> Preferences::value(const QString& key) const {
    try {
        const std::optional<QByteArray> bytes = atomic_file::readIfExists(file_);
        if (!bytes) return std::nullopt;
        const std::optional<Json> doc = json::parse(*bytes);
        const std::string k = key.toStdString();
        if (!doc || !doc->is_object() || !doc->contains(k) || !(*doc)[k].is_string()) return std::nullopt;
        return json::toQ((*doc)[k].get<std::string>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<void> Preferences::setValue(QString key, QString value) {
    Json doc = Json::object();
    if (const std::optional<QByteArray> bytes = atomic_file::readIfExists(file_)) {
        if (std::optional<Json> read = json::parse(*bytes); read && read->is_object()) doc = std::move(*read);
    }
    doc[key.toStdString()] = value.toStdString();
    AtomicWriter writer;
    QFuture<void> written = writer.write(file_, json::dumpPretty(doc, 2));
    co_await written;
}
