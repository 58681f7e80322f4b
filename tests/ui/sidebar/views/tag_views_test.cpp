#include "ui/sidebar/views/tag_facet_view.h"
#include "ui/sidebar/views/tag_usage_view.h"

#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace tessik::detail_tag_views_test {

class TagViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runSync(store.loadWithFiles(files.functions()));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override { TagServiceV2::setInstance(nullptr); }

    // A style of its own, so no preset suggested from the name colours the tag.
    void semantic(const QString& tag, std::optional<SemanticColor> color) {
        TagStyle style = store.getStyle(tag);
        style.semantic = color;
        style.colorHex.reset();
        runSync(store.setStyle(tag, style));
    }
    void plain(std::initializer_list<const char*> tags) {
        for (const char* t : tags) semantic(QString::fromUtf8(t), std::nullopt);
    }
    static OrderedMap<QString, int> counts(std::initializer_list<std::pair<const char*, int>> list) {
        OrderedMap<QString, int> out;
        for (const auto& [tag, n] : list) out.insert(QString::fromUtf8(tag), n);
        return out;
    }
    static std::shared_ptr<NoteEntry> tagged(const QString& title, QStringList tags, qint64 updatedMs = 0) {
        NoteMeta meta(title, tags);
        meta.updatedMs = updatedMs;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, QString(),
                                           QDateTime::fromMSecsSinceEpoch(updatedMs));
    }

    MemoryTagFiles files;
    TagServiceV2 store;
    TagDomainService domains;
};

QStringList describe(const QList<tag_facets::Group>& groups) {
    QStringList out;
    for (const auto& g : groups) {
        out << g.label + QLatin1Char(':') + g.tags.join(QLatin1Char(',')) + QLatin1Char('=') + QString::number(g.countSum) +
                   (g.anySelected ? QStringLiteral("*") : QString());
    }
    return out;
}

}  // namespace tessik::detail_tag_views_test

using namespace tessik::detail_tag_views_test;

TEST_F(TagViewsTest, FacetGroupsByColourOrDomainInCharacterCodeOrder) {
    // No domains and no semantic colours: one uncategorised section.
    plain({"zeta", "Alpha", "中文", "alpha"});
    const auto listed = counts({{"zeta", 1}, {"Alpha", 2}, {"中文", 1}, {"alpha", 1}});
    EXPECT_EQ(describe(tag_facets::build(listed, {}, domains, store, Brightness::light)),
              QStringList{QString::fromUtf8("Uncategorized:Alpha,alpha,zeta,中文=5")});

    // Colours: the table's order, other colours to the end.
    semantic(QStringLiteral("zeta"), SemanticColor::social);
    semantic(QStringLiteral("Alpha"), SemanticColor::work);
    semantic(QStringLiteral("alpha"), SemanticColor::danger);
    const auto groups = tag_facets::build(listed, {QStringLiteral("zeta")}, domains, store, Brightness::dark);
    EXPECT_EQ(describe(groups), (QStringList{"Work:Alpha=2", "Social:zeta=1*", QString::fromUtf8("Uncategorized:alpha,中文=2")}));
    EXPECT_EQ(groups[0].accent.rgba(), 0xFF60A5FA);
    EXPECT_EQ(groups[2].accent.rgba(), 0xFF9CA3AF);

    // Domains holding none of the listed tags leave only the uncategorised section.
    TagDomain elsewhere;
    elsewhere.id = QStringLiteral("d0");
    elsewhere.label = QStringLiteral("Elsewhere");
    elsewhere.tagIds = {QStringLiteral("unlisted")};
    TagDomain study;
    study.id = QStringLiteral("d1");
    study.label = QString::fromUtf8("学习");
    study.sortOrder = 1;
    study.tagIds = {QStringLiteral("zeta"), QStringLiteral("Alpha")};
    runSync(domains.setDomains({elsewhere}));
    EXPECT_EQ(describe(tag_facets::build(listed, {}, domains, store, Brightness::light)),
              QStringList{QString::fromUtf8("Uncategorized:Alpha,alpha,zeta,中文=5")});
    runSync(domains.setDomains({study, elsewhere}));
    EXPECT_EQ(describe(tag_facets::build(listed, {QStringLiteral("alpha")}, domains, store, Brightness::light)),
              (QStringList{QString::fromUtf8("学习:Alpha,zeta=3"), QString::fromUtf8("Uncategorized:alpha,中文=2*")}));
}

TEST_F(TagViewsTest, TheSumOfASectionCountsANoteOnceForEachOfItsTags) {
    // One note carrying both tags of a section adds 2 to the sum.
    plain({"x", "y"});
    const auto notes = QList<std::shared_ptr<NoteEntry>>{tagged("a", {"x", "y"}), tagged("b", {"x", "Today"})};
    const auto c = tag_facets::tagCounts(notes);
    EXPECT_EQ(c.keys(), (QStringList{"x", "y"})) << "the date filter's labels are not tags";
    EXPECT_EQ(describe(tag_facets::build(c, {}, domains, store, Brightness::light)), QStringList{"Uncategorized:x,y=3"});
    EXPECT_TRUE(tag_facets::build({}, {}, domains, store, Brightness::light).isEmpty());
}

TEST_F(TagViewsTest, FacetChipTapsAskForTheNegationAndSectionsFold) {
    plain({"x", "y"});
    TagFacetViewModel model;
    QList<std::pair<QString, bool>> asked;
    model.setToggleHandler([&](const QString& tag, bool on) { asked.append({tag, on}); });
    model.setContent(counts({{"x", 1}, {"y", 2}}), {QStringLiteral("y")}, Brightness::light);
    model.tapChip(QStringLiteral("x"));
    model.tapChip(QStringLiteral("y"));
    EXPECT_EQ(asked, (QList<std::pair<QString, bool>>{{"x", true}, {"y", false}}));
    model.toggleGroup(QStringLiteral("uncategorized"));
    const QVariantMap group = model.groups().first().toMap();
    EXPECT_FALSE(group.value("expanded").toBool());
    EXPECT_TRUE(group.value("anySelected").toBool()) << "a folded section still shows its selection dot";
    model.setContent({}, {}, Brightness::light);
    EXPECT_TRUE(model.empty());
}

TEST_F(TagViewsTest, AClassificationIsReviewedAndOnlyWhatIsAcceptedBecomesTheDomains) {
    plain({"a", "b", "c"});
    TagDomainService& vault = TagDomainService::instance();
    vault.clear();
    TagDomain proposed;
    proposed.id = QStringLiteral("domain_0_1");
    proposed.label = QStringLiteral("First two");
    proposed.tagIds = {QStringLiteral("a"), QStringLiteral("b")};

    struct Case {
        const char* name;
        std::function<ClassificationResult()> result;  // throws for a failed run
        std::optional<bool> accept;                    // none: the preview is never opened
        QStringList snacks;
        QStringList domainsAfter;
    };
    const QList<Case> cases{
        {"accepted", [&] { return ClassificationResult{{proposed}, ClassificationSource::ai, std::nullopt}; }, true, {},
         {"First two"}},
        {"cancelled", [&] { return ClassificationResult{{proposed}, ClassificationSource::rule, std::nullopt}; }, false, {}, {}},
        {"a message", [] { return ClassificationResult{{}, ClassificationSource::rule, QStringLiteral("Not enough tags (need ≥3)")}; },
         std::nullopt, {QStringLiteral("Not enough tags (need ≥3)")}, {}},
        {"no domain", [] { return ClassificationResult{}; }, std::nullopt, {QStringLiteral("Classification failed")}, {}},
        {"a failure", []() -> ClassificationResult { throw std::runtime_error("boom"); }, std::nullopt,
         {QStringLiteral("Classification failed: boom")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault.clear();
        TagFacetViewModel model;
        model.setContent(counts({{"a", 1}, {"b", 1}, {"c", 2}}), {}, Brightness::light);
        QStringList snacks;
        model.setSnackSink([&](const QString& t) { snacks << t; });
        int runs = 0;
        model.setClassifier([&]() -> QCoro::Task<ClassificationResult> {
            ++runs;
            EXPECT_TRUE(model.classifying());
            model.classify(nullptr);  // a second tap while it runs
            co_return c.result();
        });
        std::optional<QString> shownSource;
        QSet<QString> shownLoose;
        model.setPreview([&](QQuickItem*, QList<TagDomain> domains, QString source,
                             QSet<QString> loose) -> QCoro::Task<std::optional<QList<TagDomain>>> {
            shownSource = source;
            shownLoose = loose;
            if (!c.accept.value_or(false)) co_return std::nullopt;
            co_return domains;
        });
        runSync(model.runClassification(nullptr));
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(model.classifying());
        EXPECT_EQ(snacks, c.snacks);
        EXPECT_EQ(shownSource.has_value(), c.accept.has_value());
        if (c.accept) {
            EXPECT_EQ(*shownSource, std::string(c.name) == "accepted" ? QStringLiteral("AI") : QStringLiteral("Rule"));
            EXPECT_EQ(shownLoose, QSet<QString>{QStringLiteral("c")});
        }
        QStringList labels;
        for (const TagDomain& d : vault.domains()) labels << d.label;
        EXPECT_EQ(labels, c.domainsAfter);
        EXPECT_EQ(model.hasDomains(), !c.domainsAfter.isEmpty());
        if (!c.domainsAfter.isEmpty()) {
            EXPECT_EQ(model.groups().first().toMap().value("label").toString(), QStringLiteral("First two"))
                << "the sections are the accepted domains at once";
        }
    }

    // The view gone while the user reviews: nothing is saved.
    vault.clear();
    auto* model = new TagFacetViewModel;
    model->setContent(counts({{"a", 1}, {"b", 1}}), {}, Brightness::light);
    model->setClassifier([&]() -> QCoro::Task<ClassificationResult> {
        co_return ClassificationResult{{proposed}, ClassificationSource::ai, std::nullopt};
    });
    model->setPreview([&](QQuickItem*, QList<TagDomain> domains, QString,
                          QSet<QString>) -> QCoro::Task<std::optional<QList<TagDomain>>> {
        delete model;
        co_return domains;
    });
    runSync(model->runClassification(nullptr));
    EXPECT_FALSE(vault.hasDomains());
    vault.clear();
}

TEST_F(TagViewsTest, UsageListsKeepListedTagsAndSuggestNeitherRecentNorFrequent) {
    // 21 used tags: "t00" is the oldest use, so it drops out of the first 20 recent.
    for (int i = 0; i < 21; ++i) store.recordTagUsage(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 3; ++i) store.recordTagUsage(QStringLiteral("t05"));
    OrderedMap<QString, int> c;
    for (int i = 0; i < 21; ++i) c.insert(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), 1);
    c.insert(QStringLiteral("fresh"), 4);
    c.insert(QStringLiteral("new"), 9);
    c.remove(QStringLiteral("t20"));  // used lately, but no listed note carries it
    const tag_usage::Lists l = tag_usage::buildLists(c, store);
    EXPECT_EQ(l.recent.size(), 14) << "the first 15 of the store, less the unlisted one";
    EXPECT_EQ(l.recent.first(), "t05");
    EXPECT_FALSE(l.recent.contains("t20"));
    EXPECT_EQ(l.hot.first(), "t05");
    EXPECT_EQ(l.hot.size(), 15);
    // t00 is outside the first 20 recent but among the 20 most used (all count 1, t00 first).
    EXPECT_EQ(l.suggested, (QStringList{"new", "fresh"}));
}

TEST_F(TagViewsTest, EmptyListsShowOnlyTheEmptyStateEvenWithInsights) {
    TagUsageViewModel model;
    // Untagged notes would give an insight; with no chip group it is not shown.
    const auto notes = QList<std::shared_ptr<NoteEntry>>{tagged("a", {}), tagged("b", {})};
    model.setContent({}, notes, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(model.insights().isEmpty());
    model.setContent(counts({{"x", 1}}), notes + QList<std::shared_ptr<NoteEntry>>{tagged("c", {"x"})}, {},
                     QDateTime::currentDateTime(), Brightness::light);
    EXPECT_FALSE(model.empty());
    ASSERT_EQ(model.insights().size(), 1);
    EXPECT_EQ(model.insights().first().toMap().value("text").toString(), "2 notes have no tags");
}

TEST_F(TagViewsTest, ExpandingATagSwapsTheFilterAndRecordsNoUseOfItsOwn) {
    TagUsageViewModel model;
    QList<std::pair<QString, bool>> asked;
    model.setToggleHandler([&](const QString& tag, bool on) { asked.append({tag, on}); });
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(100LL * 86400 * 1000);
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 7; ++i) notes << tagged(QStringLiteral("w%1").arg(i), {QStringLiteral("work")}, now.toMSecsSinceEpoch() - i * 60000);
    notes << tagged("p", {"play"}, now.toMSecsSinceEpoch());
    model.setContent(counts({{"work", 7}, {"play", 1}}), notes, {}, now, Brightness::light);
    model.tapChip(QStringLiteral("Work"));
    model.tapChip(QStringLiteral("play"));
    model.tapChip(QStringLiteral("play"));
    EXPECT_EQ(asked, (QList<std::pair<QString, bool>>{{"Work", true}, {"Work", false}, {"play", true}, {"play", false}}));
    EXPECT_EQ(store.getTagUsageCount(QStringLiteral("Work")), 0) << "the page's handler records the use";
    EXPECT_EQ(store.getTagUsageCount(QStringLiteral("play")), 0);

    // "Work" matches notes tagged "work"; 7 matches show 5 rows and the line.
    model.tapChip(QStringLiteral("Work"));
    QVariantMap preview;
    for (const QVariant& s : model.sections()) {
        if (s.toMap().value("type") == "recommended") preview = s.toMap().value("preview").toMap();
    }
    // "Work" is not among the chips, so no group shows its preview.
    EXPECT_TRUE(preview.isEmpty());
    const auto matching = tag_usage::matchingNotes(QStringLiteral("Work"), notes);
    ASSERT_EQ(matching.size(), 7);
    EXPECT_EQ(matching.first()->title(), "w0");
    model.tapChip(QStringLiteral("Work"));
    model.tapChip(QStringLiteral("work"));
    for (const QVariant& s : model.sections()) {
        if (s.toMap().value("type") == "recommended") preview = s.toMap().value("preview").toMap();
    }
    EXPECT_EQ(preview.value("rows").toList().size(), 5);
    EXPECT_EQ(preview.value("more").toString(), QString::fromUtf8("See all 7 notes →"));
}

TEST(TagUsageRelativeTime, WholeUnitsTruncatedAndTheFutureReadsZeroMinutes) {
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 0));
    struct Case {
        qint64 agoMinutes;
        const char* text;
    };
    const Case cases[] = {
        {59, "59m"}, {60, "1h"}, {23 * 60, "23h"}, {24 * 60, "1d"}, {6 * 1440, "6d"}, {7 * 1440, "1w"},
        {29 * 1440, "4w"}, {30 * 1440, "1mo"}, {364 * 1440, "12mo"}, {365 * 1440, "25/03"}, {-3, "0m"}, {-3000, "0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tag_usage::relativeTime(now.addSecs(-c.agoMinutes * 60), now), QString::fromLatin1(c.text)) << c.agoMinutes;
    }
    EXPECT_EQ(tag_usage::suggestedSuffix(12, false), QString::fromUtf8("· 12"));
    EXPECT_EQ(tag_usage::suggestedSuffix(12, true), QString::fromUtf8("· 12篇"));
}
