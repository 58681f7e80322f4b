#include "core/licenses/license_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(LicenseRegistry, TheBundledLicencesInTheirOrderProducedOnRead) {
    LicenseRegistry registry;
    int produced = 0;
    registry.addLicense([&produced] {
        ++produced;
        return app_licenses::bundledLicenses()();
    });
    EXPECT_EQ(produced, 0) << "nothing is produced until the licences page asks";
    const QList<LicenseEntry> entries = registry.licenses();
    EXPECT_EQ(produced, 1);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].packages, QStringList{"Mermaid"});
    EXPECT_TRUE(entries[0].text.startsWith(QStringLiteral("MIT License")));
    EXPECT_EQ(entries[1].packages, (QStringList{"Noto Sans SC", "Noto Sans", "Noto Emoji"}));
    EXPECT_TRUE(entries[1].text.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007")));
    EXPECT_TRUE(entries[1].text.contains(QStringLiteral("OTHER DEALINGS IN THE FONT SOFTWARE.")));
}

}  // namespace
