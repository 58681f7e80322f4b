#pragma once
// A per-user key-value store of small texts that are not secrets (the sync
// device id), kept as a JSON object in one file of the support folder.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class Preferences {
public:
    // "preferences.json" in the support folder.
    static QString defaultFile();

    explicit Preferences(QString file = defaultFile());

    // Nothing for a missing key, a missing file or one that does not parse.
    std::optional<QString> value(const QString& key) const;
    // Written atomically, other keys kept; IoError on failure.
    QCoro::Task<void> setValue(QString key, QString value);

    const QString& file() const { return file_; }

private:
    QString file_;
};
