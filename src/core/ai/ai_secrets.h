#pragma once
// Masking of secrets in AI error texts before they are logged or shown: key
// shapes, bearer and authorisation values, URL query strings, and the keys
// the service was configured with, whatever their shape.
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace ai_secrets {

QString sanitize(const QString& text);

// The configured keys that `sanitize` masks as they are. Keys shorter than
// four characters are not masked: they would blank ordinary words.
void setConfiguredKeys(const QStringList& keys);
// A key in use for one call (a connection test of unsaved settings); the
// guard forgets it again.
class TemporaryKey {
public:
    explicit TemporaryKey(QString key);
    ~TemporaryKey();
    TemporaryKey(const TemporaryKey&) = delete;
    TemporaryKey& operator=(const TemporaryKey&) = delete;

private:
    QString key_;
};

}  // namespace ai_secrets
