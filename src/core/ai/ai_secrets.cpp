#include "core/ai/ai_secrets.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace ai_secrets {
namespace {

struct KnownKeys {
    QMutex mutex;
    QStringList configured;
    QStringList temporary;  // may hold one key twice: each guard removes its own
};

KnownKeys& knownKeys() {
    static KnownKeys keys;
    return keys;
}

QStringList keysToMask() {
    KnownKeys& k = knownKeys();
    QMutexLocker lock(&k.mutex);
    QStringList out = k.configured + k.temporary;
    out.removeDuplicates();
    // Longer keys first, so a key that contains another is masked whole.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return out;
}

}  // namespace

QString sanitize(const QString& text) {
    static const QRegularExpression openAiKey(QStringLiteral("sk-[A-Za-z0-9]{10,}"));
    static const QRegularExpression anthropicKey(QStringLiteral("sk-ant-[A-Za-z0-9\\-]{10,}"));
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+\\S+"));
    static const QRegularExpression authorization(QStringLiteral("[Aa]uthorization:\\s*\\S+"));
    static const QRegularExpression query(QStringLiteral("\\?[^\\s\\]]+"));

    QString out = text;
    for (const QString& key : keysToMask()) out.replace(key, QStringLiteral("<api-key>"));
    out.replace(openAiKey, QStringLiteral("<api-key>"));
    out.replace(anthropicKey, QStringLiteral("<api-key>"));
    out.replace(bearer, QStringLiteral("Bearer <redacted>"));
    out.replace(authorization, QStringLiteral("Authorization: <redacted>"));
    out.replace(query, QStringLiteral("?<params>"));
    return out;
}

void setConfiguredKeys(const QStringList& keys) {
    QStringList kept;
    for (const QString& key : keys) {
        if (key.size() >= 4) kept << key;
    }
    KnownKeys& k = knownKeys();
    QMutexLocker lock(&k.mutex);
    k.configured = kept;
}

TemporaryKey::TemporaryKey(QString key) : key_(std::move(key)) {
    if (key_.size() < 4) {
        key_.clear();
        return;
    }
    KnownKeys& k = knownKeys();
    QMutexLocker lock(&k.mutex);
    k.temporary << key_;
}

TemporaryKey::~TemporaryKey() {
    if (key_.isEmpty()) return;
    KnownKeys& k = knownKeys();
    QMutexLocker lock(&k.mutex);
    k.temporary.removeOne(key_);
}

}  // namespace ai_secrets
