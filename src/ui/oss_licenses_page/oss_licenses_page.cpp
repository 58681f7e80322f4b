#include "ui/oss_licenses_page/oss_licenses_page.h"

#include "core/licenses/license_registry.h"
#include "platform/url_launcher.h"

#include <QtCore/QQueue>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <algorithm>

namespace tessik::detail_oss_licenses_page {

QList<LicenseItem> manualEntries() {
    LicenseItem mermaid;
    mermaid.name = QStringLiteral("Mermaid");
    mermaid.description = QStringLiteral("Diagramming and charting tool for flowcharts, sequence diagrams, and more.");
    mermaid.version = app_licenses::mermaidVersion();
    mermaid.licenseType = QStringLiteral("MIT");
    mermaid.licenseText = app_licenses::mitMermaidText();
    mermaid.address = QStringLiteral("https://mermaid.js.org");
    mermaid.direct = mermaid.manual = true;
    LicenseItem noto;
    noto.name = QStringLiteral("Noto Sans SC / Noto Sans / Noto Emoji");
    noto.description = QStringLiteral("Google Noto fonts — beautiful open-source fonts for all languages.");
    noto.version = QStringLiteral("—");
    noto.licenseType = QStringLiteral("OFL 1.1");
    noto.licenseText = app_licenses::silOpenFontLicenseText();
    noto.address = QStringLiteral("https://fonts.google.com/noto");
    noto.direct = noto.manual = true;
    return {mermaid, noto};
}

}  // namespace tessik::detail_oss_licenses_page

namespace oss_licenses_page {

QString detectLicenseType(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return QStringLiteral("Unknown");
    const QString t = text->toLower();
    auto any = [&t](std::initializer_list<const char*> phrases) {
        for (const char* p : phrases) {
            if (t.contains(QLatin1String(p))) return true;
        }
        return false;
    };
    if (any({"apache license", "apache-2.0", "apache 2.0"})) return QStringLiteral("Apache 2.0");
    if (any({"mit license", "mit "})) return QStringLiteral("MIT");
    if (any({"bsd 2-clause", "bsd-2-clause"})) return QStringLiteral("BSD-2");
    if (any({"bsd 3-clause", "bsd-3-clause", "bsd"})) return QStringLiteral("BSD-3");
    if (any({"mozilla public license"})) return QStringLiteral("MPL 2.0");
    if (any({"open font license", "ofl"})) return QStringLiteral("OFL 1.1");
    if (any({"isc license"}) || t.startsWith(QLatin1String("isc "))) return QStringLiteral("ISC");
    if (any({"lesser general public", "lgpl"})) return QStringLiteral("LGPL");
    if (any({"general public license", "gpl"})) return QStringLiteral("GPL");
    return QStringLiteral("Custom");
}

QList<LicenseItem> buildItems(const QList<oss_licenses::Package>& all, const QList<oss_licenses::PackageRef>& direct) {
    QHash<QString, const oss_licenses::Package*> byName;
    for (const oss_licenses::Package& p : all) byName.insert(p.name, &p);
    // Breadth first through run-time dependencies only.
    QSet<QString> runtime;
    QQueue<QString> queue;
    for (const oss_licenses::PackageRef& ref : direct) queue.enqueue(ref.name);
    while (!queue.isEmpty()) {
        const QString name = queue.dequeue();
        if (runtime.contains(name)) continue;
        runtime.insert(name);
        if (const oss_licenses::Package* p = byName.value(name)) {
            for (const oss_licenses::PackageRef& dep : p->dependencies) {
                if (!runtime.contains(dep.name)) queue.enqueue(dep.name);
            }
        }
    }
    QSet<QString> directNames;
    for (const oss_licenses::PackageRef& ref : direct) directNames.insert(ref.name);

    QList<LicenseItem> packages;
    for (const oss_licenses::Package& p : all) {
        if (p.isSdk || !runtime.contains(p.name)) continue;
        LicenseItem item;
        item.name = p.name;
        item.description = p.description;
        item.version = p.version.value_or(QString());
        item.licenseType = detectLicenseType(p.license);
        item.licenseText = p.license.value_or(QString());
        item.address = p.homepage ? p.homepage : p.repository;
        item.direct = directNames.contains(p.name);
        packages << item;
    }
    std::stable_sort(packages.begin(), packages.end(), [](const LicenseItem& a, const LicenseItem& b) {
        if (a.direct != b.direct) return a.direct;
        // Plain code-unit order: upper case and "_" before lower case.
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return tessik::detail_oss_licenses_page::manualEntries() + packages;
}

QColor badgeColor(const QString& licenseType) {
    static const QHash<QString, QColor> colours{
        {QStringLiteral("MIT"), QColor(0x2E7D32)},      {QStringLiteral("Apache 2.0"), QColor(0x1565C0)},
        {QStringLiteral("BSD-2"), QColor(0x00695C)},    {QStringLiteral("BSD-3"), QColor(0x00695C)},
        {QStringLiteral("OFL 1.1"), QColor(0x6A1B9A)},  {QStringLiteral("MPL 2.0"), QColor(0xE65100)},
        {QStringLiteral("ISC"), QColor(0x558B2F)},      {QStringLiteral("LGPL"), QColor(0xBF360C)},
        {QStringLiteral("GPL"), QColor(0xBF360C)},
    };
    return colours.value(licenseType, QColor(0x546E7A));
}

}  // namespace oss_licenses_page

OssLicensesPageState::OssLicensesPageState(QList<LicenseItem> items, QObject* parent)
    : DialogController(DialogTheme::current(), parent), all_(std::move(items)) {
    for (int i = 0; i < all_.size(); ++i) filtered_ << i;
    selected_ = all_.isEmpty() ? -1 : 0;
}

void OssLicensesPageState::onSearch(const QString& text) {
    query_ = text;
    QList<int> next;
    const QString q = text.toLower();
    for (int i = 0; i < all_.size(); ++i) {
        const LicenseItem& item = all_.at(i);
        if (q.isEmpty() || item.name.toLower().contains(q) || item.description.toLower().contains(q) ||
            item.licenseType.toLower().contains(q))
            next << i;
    }
    filtered_ = next;
    // With nothing listed the details keep what they showed.
    if (!filtered_.isEmpty() && (selected_ < 0 || !filtered_.contains(selected_))) selected_ = filtered_.first();
    Q_EMIT listChanged();
}

QVariantMap OssLicensesPageState::describe(int index) const {
    const LicenseItem& item = all_.at(index);
    return {{QStringLiteral("index"), index},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("description"), item.description},
            {QStringLiteral("version"), item.version},
            {QStringLiteral("licenseType"), item.licenseType},
            {QStringLiteral("badge"), oss_licenses_page::badgeColor(item.licenseType)},
            {QStringLiteral("licenseText"), item.licenseText},
            {QStringLiteral("address"), item.address.value_or(QString())},
            {QStringLiteral("direct"), item.direct},
            {QStringLiteral("manual"), item.manual}};
}

QVariantList OssLicensesPageState::items() const {
    QVariantList out;
    out.reserve(filtered_.size());
    for (int i : filtered_) {
        QVariantMap row = describe(i);
        // The list rows need no licence text.
        row.remove(QStringLiteral("licenseText"));
        out << row;
    }
    return out;
}

QVariantMap OssLicensesPageState::selected() const {
    if (selected_ < 0 || selected_ >= all_.size()) return {};
    return describe(selected_);
}

void OssLicensesPageState::select(int index) {
    if (index < 0 || index >= all_.size() || index == selected_) return;
    selected_ = index;
    Q_EMIT listChanged();
}

void OssLicensesPageState::openAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    if (UrlLauncher::instance().canOpen(url)) UrlLauncher::instance().open(url);
}

double OssLicensesPageState::desktopPanelHeight(double screenHeight) {
    return std::clamp(screenHeight * 0.82, 400.0, 580.0);
}

QCoro::Task<void> OssLicensesPage::show(QQuickItem* context) {
    auto* dialog = new OssLicensesPageState(
        oss_licenses_page::buildItems(oss_licenses::allPackages(), oss_licenses::directDependencies()));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("ui/oss_licenses_page/OssLicensesPage.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
