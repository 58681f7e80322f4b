#include "core/agent_api/agent_api_token_storage.h"

#include "core/agent_api/agent_api_config.h"
#include "core/agent_api/agent_api_log.h"
#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "utils/coro.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

namespace tessik::detail_agent_api_token_storage {

QString keyName() { return QString::fromLatin1(AgentApiTokenStorage::kKey); }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

struct Stored {
    std::optional<QString> value;
    bool readFailed = false;
};

QCoro::Task<Stored> readKeychain() {
    Stored out;
    try {
        out.value = co_await Keychain::instance().read(keyName());
    } catch (const std::exception& e) {
        qCDebug(lcAgentApi).noquote() << "[AgentApiTokenStorage] read failed: " + describe(e);
        out.readFailed = true;
    }
    co_return out;
}

// A file holding anything but a token (cut short, edited) counts as none.
bool isToken(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

QCoro::Task<Stored> readFile() {
    const QString path = AgentApiTokenStorage::filePath();
    Stored out;
    try {
        auto reading = coro::inBackground([path] { return atomic_file::readIfExists(path); });
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (bytes) {
            const QString text = QString::fromLatin1(*bytes).trimmed();
            if (isToken(text)) out.value = text;
        }
    } catch (const std::exception& e) {
        qCDebug(lcAgentApi).noquote() << "[AgentApiTokenStorage] file read failed: " + describe(e);
        out.readFailed = true;
    }
    co_return out;
}

// Written whole, owner-only (the support folder is the user's alone too).
QCoro::Task<void> writeFile(QString token) {
    QFuture<void> written = AtomicWriter().write(AgentApiTokenStorage::filePath(), token.toLatin1() + '\n');
    co_await written;
}

// A token left in the file by a run without a keychain, once a keychain has
// it: a second copy of the secret would only go stale.
QCoro::Task<void> removeFile() {
    const QString path = AgentApiTokenStorage::filePath();
    auto removing = coro::inBackground([path] { return !QFile::exists(path) || QFile::remove(path); });
    if (!co_await std::move(removing)) qCDebug(lcAgentApi) << "[AgentApiTokenStorage] the token file could not be removed";
}

}  // namespace tessik::detail_agent_api_token_storage

bool AgentApiTokenStorage::keptInFile() { return !Keychain::instance().persistent(); }

QString AgentApiTokenStorage::filePath() { return QDir(AppPaths::supportDir()).filePath(QString::fromLatin1(kFileName)); }

QCoro::Task<std::optional<QString>> AgentApiTokenStorage::read() {
    namespace d = tessik::detail_agent_api_token_storage;
    if (!keptInFile()) {
        const d::Stored stored = co_await d::readKeychain();
        if (stored.value && !stored.value->isEmpty()) co_return stored.value;
        if (stored.readFailed) co_return std::nullopt;
    }
    const d::Stored stored = co_await d::readFile();
    co_return stored.value;
}

QCoro::Task<void> AgentApiTokenStorage::write(QString token) {
    namespace d = tessik::detail_agent_api_token_storage;
    if (keptInFile()) {
        co_await d::writeFile(token);
        co_return;
    }
    co_await Keychain::instance().write(d::keyName(), token);
    co_await d::removeFile();
}

QCoro::Task<AgentApiTokenChoice> AgentApiTokenStorage::migrateOrGenerate(AppSettings& settings) {
    namespace d = tessik::detail_agent_api_token_storage;
    const bool inFile = keptInFile();
    d::Stored stored;
    if (inFile) stored = co_await d::readFile();
    else stored = co_await d::readKeychain();
    AgentApiTokenChoice choice;
    if (stored.value && !stored.value->isEmpty()) {
        settings.aiAgentApiToken = *stored.value;
        choice.token = *stored.value;
        if (!inFile) co_await d::removeFile();
        co_return choice;
    }
    if (stored.readFailed) {
        // A store that cannot be read may still hold the token every client
        // is configured with: writing over it would lock them all out.
        choice.thisRunOnly = true;
        choice.token = settings.aiAgentApiToken.isEmpty() ? AgentApiConfig::generateToken() : settings.aiAgentApiToken;
        settings.aiAgentApiToken = choice.token;
        co_return choice;
    }
    // What to keep: the file's token from a run without a keychain, an older
    // settings file's, or a new one.
    std::optional<QString> kept;
    if (!inFile) {
        const d::Stored left = co_await d::readFile();
        kept = left.value;
    }
    const char* what = kept ? "move" : !settings.aiAgentApiToken.isEmpty() ? "migrate" : "generate";
    choice.token = kept ? *kept : !settings.aiAgentApiToken.isEmpty() ? settings.aiAgentApiToken : AgentApiConfig::generateToken();
    try {
        co_await write(choice.token);
    } catch (const std::exception& e) {
        qCDebug(lcAgentApi).noquote() << QStringLiteral("[AgentApiTokenStorage] %1 write failed: ").arg(QLatin1String(what)) +
                                             d::describe(e);
        // The settings file, or the token file, still holds it: keep it as it is.
        choice.thisRunOnly = !kept;
    }
    settings.aiAgentApiToken = choice.token;
    co_return choice;
}
