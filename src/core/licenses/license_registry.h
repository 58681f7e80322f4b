#pragma once
// Licences of the fonts and libraries the application ships, for the licences
// page of the help subsystem. Texts are produced only when the page asks.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

struct LicenseEntry {
    QStringList packages;
    QString text;
};

class LicenseRegistry {
public:
    using Collector = std::function<QList<LicenseEntry>()>;

    static LicenseRegistry& instance();

    void addLicense(Collector collector);
    // Every entry, in the order the collectors were added.
    QList<LicenseEntry> licenses() const;

private:
    QList<Collector> collectors_;
};

namespace app_licenses {
// The diagram library's MIT licence ("Mermaid"), then the SIL Open Font
// License 1.1 of "Noto Sans SC", "Noto Sans" and "Noto Emoji".
LicenseRegistry::Collector bundledLicenses();
QString mitMermaidText();
// The version of Mermaid the app ships, as package.json pins it.
QString mermaidVersion();
QString silOpenFontLicenseText();
}  // namespace app_licenses
