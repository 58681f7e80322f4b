// The licences page: the licence names read from texts, which packages it
// lists and in what order, its search, and the build's table against what
// the system's package records say.
#include "ui/oss_licenses_page/oss_licenses_page.h"

#include "platform/url_launcher.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace oss_licenses_page_test {

using oss_licenses::Package;
using oss_licenses::PackageRef;

TEST(OssLicenseType, TheFirstMatchingPhraseNamesTheLicence) {
    struct Case {
        std::optional<QString> text;
        const char* type;
    };
    const Case cases[] = {
        {std::nullopt, "Unknown"},
        {QStringLiteral("  \n "), "Unknown"},
        {QStringLiteral("Licensed under the Apache License, Version 2.0; MIT License too"), "Apache 2.0"},
        {QStringLiteral("The MIT License"), "MIT"},
        {QStringLiteral("you may not permit anyone"), "MIT"},
        {QStringLiteral("SPDX: BSD-2-Clause"), "BSD-2"},
        {QStringLiteral("BSD 3-Clause"), "BSD-3"},
        {QStringLiteral("a BSD style licence"), "BSD-3"},
        {QStringLiteral("Mozilla Public License 2.0"), "MPL 2.0"},
        {QStringLiteral("SIL Open Font License"), "OFL 1.1"},
        {QStringLiteral("ISC Licence text"), "ISC"},
        {QStringLiteral("GNU Lesser General Public License"), "LGPL"},
        {QStringLiteral("GNU General Public License v3"), "GPL"},
        {QStringLiteral("Redistribution and use in source and binary forms are allowed."), "Custom"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oss_licenses_page::detectLicenseType(c.text), QString::fromLatin1(c.type))
            << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

Package pkg(const char* name, QList<PackageRef> deps = {}, QList<PackageRef> dev = {}, bool sdk = false) {
    Package p;
    p.name = QString::fromLatin1(name);
    p.description = QStringLiteral("about ") + p.name;
    p.dependencies = std::move(deps);
    p.devDependencies = std::move(dev);
    p.isSdk = sdk;
    p.license = QStringLiteral("MIT License");
    return p;
}

TEST(OssLicenseItems, ManualEntriesThenRuntimePackagesDirectFirstByCodeUnits) {
    const QList<Package> all{
        pkg("zeta", {{"beta"}, {"Gamma"}, {"sdk"}, {"missing"}}, {{"devonly"}}),
        pkg("alpha"),
        pkg("beta", {{"_under"}}),
        pkg("Gamma"),
        pkg("_under"),
        pkg("sdk", {}, {}, true),
        pkg("devonly"),
        pkg("unrelated"),
    };
    const QList<LicenseItem> items = oss_licenses_page::buildItems(all, {{"zeta"}, {"alpha"}});
    QStringList names;
    for (const LicenseItem& i : items) names << i.name;
    EXPECT_EQ(names, (QStringList{"Mermaid", "Noto Sans SC / Noto Sans / Noto Emoji", "alpha", "zeta", "Gamma", "_under", "beta"}));
    EXPECT_TRUE(items.at(0).manual && items.at(0).direct);
    EXPECT_EQ(items.at(0).licenseType, QStringLiteral("MIT"));
    // The version of the Mermaid the build bundles, as npm installed it.
    QFile installed(testSourcePath(QStringLiteral("../node_modules/mermaid/package.json")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(items.at(0).version.toStdString(), parseJson(installed.readAll().toStdString())["version"].get<std::string>());
    EXPECT_EQ(items.at(1).licenseType, QStringLiteral("OFL 1.1"));
    EXPECT_FALSE(items.at(1).licenseText.isEmpty());
    EXPECT_TRUE(items.at(2).direct);
    EXPECT_FALSE(items.at(2).manual);
    EXPECT_FALSE(items.at(4).direct);
}

class OssLicensesPageTest : public DialogViewTest {
protected:
    static QList<LicenseItem> sample() {
        auto item = [](const char* name, const char* description, const char* type) {
            LicenseItem i;
            i.name = QString::fromLatin1(name);
            i.description = QString::fromLatin1(description);
            i.licenseType = QString::fromLatin1(type);
            return i;
        };
        return {item("first", "one", "MIT"), item("libsubmit", "sends", "GPL"), item("other", "a limit", "BSD-3"),
                item("mitten", "warm", "Custom")};
    }
    static QStringList names(const OssLicensesPageState& page) {
        QStringList out;
        for (int i : page.filtered()) out << page.allItems().at(i).name;
        return out;
    }
};

TEST_F(OssLicensesPageTest, SearchNarrowsTheListAndKeepsAStillListedSelection) {
    OssLicensesPageState page(sample());
    EXPECT_EQ(page.selectedIndex(), 0);
    page.onSearch(QStringLiteral("MIT"));
    EXPECT_EQ(names(page), (QStringList{"first", "libsubmit", "other", "mitten"})) << "types and parts of words";
    page.onSearch(QStringLiteral("mit "));
    EXPECT_TRUE(names(page).isEmpty()) << "the trailing space is kept";
    page.onSearch(QStringLiteral("warm"));
    EXPECT_EQ(page.selectedIndex(), 3) << "the selection moves to the first listed";
    page.onSearch(QStringLiteral("zzzz"));
    EXPECT_EQ(page.selectedIndex(), 3) << "nothing listed: the details stay";
    page.onSearch(QString());
    EXPECT_EQ(names(page).size(), 4);
    EXPECT_EQ(page.selectedIndex(), 3);
    EXPECT_EQ(page.totalCount(), 4);

    for (const auto& [h, want] : {std::pair{480.0, 400.0}, {600.0, 492.0}, {1000.0, 580.0}})
        EXPECT_DOUBLE_EQ(OssLicensesPageState::desktopPanelHeight(h), want);
}

TEST_F(OssLicensesPageTest, OnlyWebAddressesOpen) {
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* urls = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    OssLicensesPageState page(sample());
    for (const char* address : {"https://mermaid.js.org", "http://example.org/x", "file:///etc/passwd",
                                "javascript:alert(1)", "ftp://example.org"})
        page.openAddress(QString::fromLatin1(address));
    EXPECT_EQ(urls->opened(), (QList<QUrl>{QUrl("https://mermaid.js.org"), QUrl("http://example.org/x")}));
    UrlLauncher::setInstance(std::make_unique<DesktopUrlLauncher>());
}

TEST_F(OssLicensesPageTest, TheBuildsTableAgreesWithTheSystemsPackageRecords) {
    const QList<PackageRef>& direct = oss_licenses::directDependencies();
    ASSERT_FALSE(direct.isEmpty());
    QStringList names;
    for (const PackageRef& r : direct) names << r.name;
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Package}\\t${Version}\\n")} + names);
    ASSERT_TRUE(dpkg.waitForFinished(20000));
    const QStringList lines = QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), names.size()) << "a direct package is not installed";
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 2);
        SCOPED_TRACE(f.at(0).toStdString());
        const auto it = std::find_if(oss_licenses::allPackages().cbegin(), oss_licenses::allPackages().cend(),
                                     [&](const Package& p) { return p.name == f.at(0); });
        ASSERT_NE(it, oss_licenses::allPackages().cend());
        EXPECT_EQ(it->version.value_or(QString()), f.at(1));
        QFile copyright(QStringLiteral("/usr/share/doc/%1/copyright").arg(f.at(0)));
        if (copyright.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(it->license.value_or(QString()), QString::fromUtf8(copyright.readAll()));
        }
    }
    const QList<LicenseItem> items = oss_licenses_page::buildItems(oss_licenses::allPackages(), direct);
    EXPECT_GT(items.size(), direct.size());
}

TEST_F(OssLicensesPageTest, TheViewCountsThePackagesAndSaysWhenNoneMatch) {
    openWindow(1000, 700);
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        auto task = OssLicensesPage::show(page());
        shown();
        auto* state = top<OssLicensesPageState>();
        ASSERT_TRUE(state);
        QQuickItem* count = find(QStringLiteral("ossLicensesCount"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->property("text").toString(), QStringLiteral("%1 packages").arg(state->totalCount()));
        QQuickItem* name = find(QStringLiteral("ossLicensesDetailName"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("text").toString(), QStringLiteral("Mermaid"));
        keep(grab(), zh ? QStringLiteral("oss_licenses_zh") : QStringLiteral("oss_licenses_en"));
        click(find(QStringLiteral("ossLicensesSearch")));
        type(QStringLiteral("zzzz"));
        QQuickItem* empty = find(QStringLiteral("ossLicensesEmpty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->property("text").toString(), zh ? QStringLiteral("未找到匹配的包") : QStringLiteral("No matching packages found"));
        EXPECT_EQ(count->property("text").toString(), QStringLiteral("%1 packages").arg(state->totalCount()));
        key(Qt::Key_Escape);
        runSync(std::move(task));
        EXPECT_TRUE(goneSoon(QStringLiteral("ossLicensesPage")));
    }
}

}  // namespace oss_licenses_page_test
