#pragma once
// The open-source licences page: the components the application is built
// from, searchable, with each one's licence text.
#include "ui/oss_licenses_page/oss_licenses.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

struct LicenseItem {
    QString name;
    QString description;
    QString version;
    QString licenseType;
    QString licenseText;
    std::optional<QString> address;
    bool direct = false;
    bool manual = false;
};

namespace oss_licenses_page {
// The badge's licence name read from a licence text: the first phrase
// that matches wins, "Unknown" without text and "Custom" without a match.
QString detectLicenseType(const std::optional<QString>& text);
// The manual entries first, then the packages the direct dependencies reach
// at run time (platform and development packages left out), direct ones
// first, each group by name.
QList<LicenseItem> buildItems(const QList<oss_licenses::Package>& all, const QList<oss_licenses::PackageRef>& direct);
// The badge colour of a licence name.
QColor badgeColor(const QString& licenseType);
}  // namespace oss_licenses_page

class OssLicensesPageState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through OssLicensesPage::show")
    Q_PROPERTY(QString query READ query WRITE onSearch NOTIFY listChanged)
    // [{index, name, licenseType, badge, direct, manual}] of the filtered items.
    Q_PROPERTY(QVariantList items READ items NOTIFY listChanged)
    Q_PROPERTY(int totalCount READ totalCount CONSTANT)
    // -1 without a selection.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY listChanged)
    // {name, description, version, licenseType, badge, licenseText, address} or empty.
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY listChanged)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)

public:
    explicit OssLicensesPageState(QList<LicenseItem> items, QObject* parent = nullptr);

    QString query() const { return query_; }
    // Not trimmed; a selection that is still listed stays.
    void onSearch(const QString& text);
    QVariantList items() const;
    int totalCount() const { return int(all_.size()); }
    int selectedIndex() const { return selected_; }
    QVariantMap selected() const;
    bool chinese() const { return interfaceIsChinese(); }
    const QList<LicenseItem>& allItems() const { return all_; }
    QList<int> filtered() const { return filtered_; }

    // An index into all items.
    Q_INVOKABLE void select(int index);
    // Only web links leave the app.
    Q_INVOKABLE void openAddress(const QString& address);
    // The details panel's limits on a desktop window of that height.
    static double desktopPanelHeight(double screenHeight);
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

Q_SIGNALS:
    void listChanged();

private:
    QVariantMap describe(int index) const;

    QList<LicenseItem> all_;
    QList<int> filtered_;
    int selected_ = -1;
    QString query_;
};

namespace OssLicensesPage {
QCoro::Task<void> show(QQuickItem* context);
}
