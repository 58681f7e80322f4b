#pragma once
// File names of an export: titles and resource ids made safe to write, the
// run's time stamp, and names kept apart within one run, since a folder or a
// ZIP of the run holds each name once.
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace export_file_names {

// The characters < > : " / \ | ? * CR LF as "_", every run of white space as
// one space, trimmed.
QString sanitize(const QString& title);
// As sanitize, and also every other control character as "_", no leading
// dots (a hidden file, "..") and at most 120 characters with the extension
// kept; `fallback` when nothing is left.
QString safeName(const QString& raw, const QString& fallback);
// The local time as 2024-03-05_14-07-09.
QString timestamp(const QDateTime& local);
// `name` with `extension` unless it already ends with it.
QString withExtension(const QString& name, const QString& extension);

// Gives each name once: a name met before (case ignored, as on the file
// systems of the users' machines) gets " (2)", " (3)"... before its extension.
class UniqueNames {
public:
    QString claim(const QString& name);
    bool contains(const QString& name) const { return taken_.contains(name.toCaseFolded()); }

private:
    QSet<QString> taken_;
};

}  // namespace export_file_names
