#include "core/tags/tag_domains.h"
#include "support/coro.h"
#include "utils/errors.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

class DomainTest : public ::testing::Test {
protected:
    void load() {
        const TagFiles f = files.functions();
        runSync(service.loadForVault(f.write, f.read, f.setAside));
    }
    QStringList ids() const {
        QStringList out;
        for (const TagDomain& d : service.domains()) out << d.id;
        return out;
    }

    TagDomainService service;
    MemoryTagFiles files;
};

}  // namespace

TEST_F(DomainTest, MinimalDomainReadsDefaults) {
    const TagDomain d = TagDomain::fromJson(parseJson(R"({"id":"x","sortOrder":2.7,"confidence":1})"));
    EXPECT_EQ(d.label, "");
    EXPECT_EQ(d.labelEn, "");
    EXPECT_FALSE(d.iconName);
    EXPECT_FALSE(d.colorLight);
    EXPECT_TRUE(d.tagIds.isEmpty());
    EXPECT_EQ(d.source, DomainSource::ai);
    EXPECT_EQ(d.sortOrder, 2);
    EXPECT_DOUBLE_EQ(d.confidence, 1.0);
    EXPECT_DOUBLE_EQ(TagDomain::fromJson(Json::object()).confidence, 0.8);
    EXPECT_EQ(TagDomain::fromJson(Json::object()).sortOrder, 999);
    EXPECT_EQ(json::dump(TagDomain::fromJson(parseJson(R"({"id":"x"})")).toJson()),
              QByteArray(R"({"id":"x","label":"","labelEn":"","iconName":null,"colorLight":null,"colorDark":null,)"
                         R"("tagIds":[],"source":"ai","confidence":0.8,"sortOrder":999})"));
}

TEST_F(DomainTest, LoadsSortedAndVersionGatesTheList) {
    files.state->files.insert("tag_domains", R"({"domains":[{"id":"b","sortOrder":5},{"id":"a","sortOrder":1},
        {"id":"c","sortOrder":5},"junk"]})");
    load();
    EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(service.hasDomains());

    files.state->files.insert("tag_domains", R"({"version":0,"domains":[{"id":"a"}]})");
    load();
    EXPECT_FALSE(service.hasDomains());
}

TEST_F(DomainTest, DamagedFileLeavesNoDomainsAndIsKeptAside) {
    files.state->files.insert("tag_domains", R"({"version":1,"domains":[{"id":"a","tagIds":["x",3]}]})");
    load();
    EXPECT_FALSE(service.hasDomains());
    EXPECT_TRUE(files.state->setAside.contains("tag_domains"));
}

TEST_F(DomainTest, SetDomainsWritesTheFileInOrder) {
    load();
    TagDomain d;
    d.id = "code";
    d.label = "编程";
    d.labelEn = "Programming";
    d.iconName = "code";
    d.colorLight = 0xFF2563EB;
    d.tagIds = {"qt", "cpp"};
    d.source = DomainSource::rule;
    d.sortOrder = 1;
    runSync(service.setDomains({d}));
    const Json written = json::parse(files.file("tag_domains")).value();
    std::vector<std::string> keys;
    for (const auto& [k, v] : written.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "domains", "lastClassifiedAt"}));
    EXPECT_EQ(written["domains"][0]["colorLight"], 4280640491u);
    EXPECT_EQ(written["domains"][0]["source"], "rule");
    EXPECT_EQ(TagDomain::fromJson(written["domains"][0]).toJson(), d.toJson());

    files.state->failingKeys.insert("tag_domains");
    EXPECT_THROW(runSync(service.setDomains({})), IoError);
    EXPECT_FALSE(service.hasDomains()) << "the new list stays in memory";
}

TEST_F(DomainTest, ColoursIconsAndUncategorizedTags) {
    TagDomain d;
    d.id = "some-domain";
    const QColor light = d.resolveColor(Brightness::light);
    const int pair = static_cast<int>(TagDomain::idHash(d.id) % 15);
    EXPECT_EQ(light, TagDomain::paletteAt(pair).light);
    EXPECT_EQ(d.resolveColor(Brightness::dark), TagDomain::paletteAt(pair).dark);
    EXPECT_EQ(TagDomain::idHash("some-domain"), 1448670272u) << "stable across runs";
    d.colorDark = 0xFF000001;
    EXPECT_EQ(d.resolveColor(Brightness::dark).rgba(), 0xFF000001);

    EXPECT_EQ(d.resolveIcon(), "label_outline");
    d.iconName = "unknown";
    EXPECT_EQ(d.resolveIcon(), "label_outline");
    d.iconName = "gaming";
    EXPECT_EQ(d.resolveIcon(), "sports_esports_outlined");

    EXPECT_EQ(service.uncategorizedTags({"a", "b"}), (QSet<QString>{"a", "b"}));
    TagDomain g;
    g.tagIds = {"a"};
    runSync(service.setDomains({g}));
    EXPECT_EQ(service.uncategorizedTags({"a", "b"}), QSet<QString>{"b"});
}
