#pragma once
// The packages the application is built from, as the build found them: a
// table generated from the system's package records (see
// cmake/OssLicenses.cmake), read only by the licences page.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace oss_licenses {

struct PackageRef {
    QString name;
};

struct Package {
    QString name;
    QString description;
    QStringList authors;
    bool isMarkdown = false;
    // Part of the platform itself, not listed.
    bool isSdk = false;
    QList<PackageRef> dependencies;
    QList<PackageRef> devDependencies;
    std::optional<QString> homepage;
    std::optional<QString> repository;
    std::optional<QString> version;
    std::optional<QString> license;
};

// Every package the build resolved, in the generator's order.
const QList<Package>& allPackages();
// The application's direct dependencies.
const QList<PackageRef>& directDependencies();

}  // namespace oss_licenses
