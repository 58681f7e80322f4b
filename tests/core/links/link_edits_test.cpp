// Link rewrites keep the other styles; the wiki link trigger agrees with the
// ECMAScript patterns; completion entries, list placement and link opening.
#include "core/doc_editor/attribution.h"
#include "core/links/link_edits.h"
#include "core/links/link_hover.h"
#include "core/links/link_opening.h"
#include "core/links/wiki_completion.h"
#include "platform/url_launcher.h"
#include "support/node_oracle.h"
#include "utils/coro.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace link_edits_test {

using namespace docedit;

const AttributionPtr kBold = named(QStringLiteral("bold"));
const AttributionPtr kItalic = named(QStringLiteral("italics"));

// "[start,end]name" for every span, in order: compact to compare.
QStringList spansOf(const AttributedText& t) {
    QStringList out;
    for (const auto& s : t.spans()) {
        QString name = s.attribution->id();
        if (const auto* l = dynamic_cast<const LinkAttribution*>(s.attribution.get())) name += "=" + l->url();
        if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(s.attribution.get())) name += "=" + w->target();
        out << QStringLiteral("[%1,%2]%3").arg(s.start).arg(s.end).arg(name);
    }
    out.sort();
    return out;
}

TEST(LinkEdits, RewritingARangeSplitsOtherStylesAndDropsTouchingLinks) {
    // "Read the plan now": bold over all, a web link over "the plan" (5..12).
    AttributedText bold(QStringLiteral("Read the plan now"));
    bold.addAttribution(kBold, 0, 16);
    bold.addAttribution(std::make_shared<LinkAttribution>("https://a"), 5, 12);
    // Italic over "one two three", link over "two".
    AttributedText italic(QStringLiteral("one two three"));
    italic.addAttribution(kItalic, 0, 12);
    italic.addAttribution(std::make_shared<LinkAttribution>("https://old"), 4, 6);

    struct Case {
        const char* name;
        AttributedText text;
        int s, e;
        QString visible;
        AttributionPtr link;
        QString want;
        QStringList spans;
    };
    const QList<Case> cases = {
        {"web link written over bold", bold, 5, 12, "plan", std::make_shared<LinkAttribution>("https://b"),
         "Read plan now", {"[0,4]bold", "[5,8]link=https://b", "[9,12]bold"}},
        {"wiki link inside italics", italic, 4, 6, "Plan", std::make_shared<WikiLinkAttribution>("Plan"),
         "one Plan three", {"[0,3]italics", "[4,7]wiki_link=Plan", "[8,13]italics"}},
        {"a link partly touched goes whole", italic, 6, 7, "X", std::make_shared<LinkAttribution>("https://n"),
         "one twXthree", {"[0,5]italics", "[6,6]link=https://n", "[7,11]italics"}},
        {"empty text: no link", italic, 4, 6, "", std::make_shared<LinkAttribution>("https://n"), "one  three",
         {"[0,9]italics"}},
        {"range clamped to the text", italic, 10, 99, "!", nullptr, "one two th!",
         {"[0,9]italics", "[4,6]link=https://old"}},
        {"inverted range changes nothing", italic, 7, 3, "x", nullptr, "one two three",
         {"[0,12]italics", "[4,6]link=https://old"}},
    };
    for (const auto& c : cases) {
        const AttributedText got = links::rewriteLinkRange(c.text, c.s, c.e, c.visible, c.link);
        EXPECT_EQ(got.text(), c.want) << c.name;
        EXPECT_EQ(spansOf(got), c.spans) << c.name;
    }
}

TEST(LinkEdits, RemovingALinkKeepsTextAndBold) {
    AttributedText t(QStringLiteral("see docs here"));
    t.addAttribution(kBold, 4, 7);
    t.addAttribution(std::make_shared<LinkAttribution>("https://d"), 0, 12);
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Docs"), 4, 7);
    const AttributedText got = links::removeLinksInRange(t, 4, 7);
    EXPECT_EQ(got.text(), t.text());
    EXPECT_EQ(spansOf(got), (QStringList{"[0,3]link=https://d", "[4,7]bold", "[8,12]link=https://d"}));
    EXPECT_EQ(links::removeLinksInRange(AttributedText(), 0, 3), AttributedText());
}

TEST(LinkEdits, SpliceKeepsPlaceholdersOutsideTheRange) {
    AttributedText t(QStringLiteral("ab"));
    t.insertPlaceholder(0, std::make_shared<InlineMathPlaceholder>(QStringLiteral("x^2")));
    t.addAttribution(kBold, 0, 2);
    const AttributedText got = links::spliceKeepingSpans(t, 2, 3, AttributedText(QStringLiteral("ZZ")));
    EXPECT_EQ(got.length(), 4);
    ASSERT_TRUE(got.placeholderAt(0));
    EXPECT_EQ(spansOf(got), (QStringList{"[0,1]bold"}));
}

// ---- The trigger, checked against JavaScript's own reading of the patterns.

const char* kTriggerOracle = R"JS(
let input = ''; process.stdin.on('data', d => input += d); process.stdin.on('end', () => {
  const out = JSON.parse(input).windows.map(w => {
    let m = /\[\[([^\[\]\n]*)$/.exec(w);
    if (m) return {kind: 'brackets', at: m.index, query: m[1], block: false};
    m = /#(\^?)([^\[\]\n#]*)$/.exec(w);
    if (m) return {kind: 'hash', at: m.index, query: m[2], block: m[1] === '^'};
    return null;
  });
  process.stdout.write(JSON.stringify(out));
});
)JS";

TEST(WikiTrigger, AgreesWithJavaScriptOnEveryWindow) {
    const QStringList windows = {
        "[[", "see [[Pl", "[[Pl\n", "[[a]] [[b", "[[a]]", "x [[ a [b", "[[Plan]]#", "[[Plan]]#^",
        "[[Plan]]#^Intro", "[[Plan]]#In#tro", "# heading", "#\n", "[[Plan]]#Sec\n", "a\n[[b", "[[\u4E2D\u6587",
        "[[x]]#y]", "no trigger", "", "[[\U0001F600 emoji",
    };
    Json request = Json::object();
    request["windows"] = json::fromStringList(windows);
    const Json answer = askNode({QStringLiteral("-e"), QString::fromUtf8(kTriggerOracle)}, request);
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), size_t(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        const auto ours = links::matchWikiTrigger(windows[i]);
        const Json& js = answer[size_t(i)];
        ASSERT_EQ(ours.has_value(), !js.is_null()) << windows[i].toStdString();
        if (!ours) continue;
        EXPECT_EQ(ours->kind == links::WikiTrigger::Kind::brackets ? "brackets" : "hash", js["kind"].get<std::string>());
        EXPECT_EQ(ours->at, js["at"].get<int>()) << windows[i].toStdString();
        EXPECT_EQ(ours->query, json::str(js, "query")) << windows[i].toStdString();
        EXPECT_EQ(ours->blockMode, js["block"].get<bool>());
    }
    // Fixed answers, so the reading stays pinned where node is not asked.
    EXPECT_FALSE(links::matchWikiTrigger(QStringLiteral("[[Pl\n"))) << "a final line break closes it";
    EXPECT_EQ(links::matchWikiTrigger(QStringLiteral("see [[Pl"))->query, QStringLiteral("Pl"));
}

TEST(WikiCompletions, HeadingAndBlockEntries) {
    const QList<links::NoteBlockInfo> blocks = {
        {"b1", "Intro text", "heading2", QStringLiteral("Intro")},
        {"b2", "Some body", "paragraph", std::nullopt},
        {"b3", "Untitled", "heading", std::nullopt},
        {"b4", "x = 1", "code", std::nullopt},
    };
    using C = links::WikiCompletion;
    struct Case {
        const char* name;
        bool blockMode;
        bool openNote;
        QString query;
        QList<C> want;
    };
    const QList<Case> cases = {
        {"headings of another note", false, false, "",
         {C{"Plan#Intro", "Intro", "Plan › Intro", "heading2"}, C{"Plan#Untitled", "Untitled", "Plan › Untitled", "heading"}}},
        {"headings of the open note", false, true, "INT", {C{"Plan#Intro", "Intro", "Intro", "heading2"}}},
        {"blocks filtered by shown text", true, false, " body ", {C{"Plan#^b2", "Some body", "Some body", "paragraph"}}},
        {"no match", true, false, "zzz", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(links::buildInlineWikiCompletions(c.blockMode, blocks, "Plan", c.openNote, c.query), c.want)
            << c.name;
    }
    EXPECT_EQ(links::buildInlineWikiCompletions(true, blocks, "Plan", false, "").size(), 4);
    EXPECT_EQ(links::wikiCompletionIcon(std::nullopt), QString());
    EXPECT_EQ(links::wikiCompletionIcon(QStringLiteral("heading3")), QStringLiteral("tag"));
    EXPECT_EQ(links::wikiCompletionIcon(QStringLiteral("ref_block")), QStringLiteral("short_text"));
}

TEST(WikiCompletions, ListPlacementAndScrolling) {
    struct Case {
        const char* name;
        QRectF caret;
        QSizeF overlay;
        int entries;
        bool loading;
        QRectF want;
    };
    const QList<Case> cases = {
        {"below the caret", {100, 50, 2, 20}, {800, 600}, 3, false, {100, 78, 360, 168}},
        {"above near the bottom", {100, 500, 2, 20}, {800, 600}, 9, false, {100, 500 - 262 - 8, 360, 260}},
        {"loading is one row", {5, 50, 2, 20}, {800, 600}, 0, true, {10, 78, 360, 56}},
        {"right edge keeps 380 free", {700, 50, 2, 20}, {800, 600}, 1, false, {420, 78, 360, 56}},
        {"narrow overlay: bounds cross, left stays 10", {200, 50, 2, 20}, {300, 600}, 1, false, {10, 78, 360, 56}},
        {"no room either way stays below", {100, 100, 2, 20}, {800, 300}, 9, false, {100, 128, 360, 260}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::placeWikiCompletionList(c.caret, c.overlay, c.entries, c.loading), c.want) << c.name;

    EXPECT_EQ(links::scrollToWikiRow(0, 100, 260), 0);
    EXPECT_EQ(links::scrollToWikiRow(6, 0, 260), 7 * 56 - 260);
    EXPECT_EQ(links::scrollToWikiRow(2, 50, 260), 50);
}

// ---- Opening links.

class LinkOpening : public ::testing::Test {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryUrlLauncher>();
        launcher = memory.get();
        UrlLauncher::setInstance(std::move(memory));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { UrlLauncher::setInstance(nullptr); }
    QString file(const QString& name, bool executable = false) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    bool open(const QString& text, links::LocalFileOpening files, bool answer) {
        links::LinkOpenHooks hooks;
        hooks.openAttachment = [this](QString ref) -> QCoro::Task<> {
            attachments << ref;
            co_return;
        };
        hooks.confirmOpenFile = [this, answer](QString path) -> QCoro::Task<bool> {
            asked << path;
            co_return answer;
        };
        return coro::waitFor(links::openLinkTarget(text, files, std::move(hooks)));
    }
    MemoryUrlLauncher* launcher = nullptr;
    QTemporaryDir dir;
    QStringList attachments;
    QStringList asked;
};

TEST_F(LinkOpening, OnlySafeTargetsReachTheDesktop) {
    using F = links::LocalFileOpening;
    const QString doc = file("notes.txt");
    const QString exe = file("run.sh", true);
    const QString launcherFile = file("app.desktop");
    ASSERT_TRUE(QFile::link(exe, dir.filePath("innocent.txt")));
    const QString fileUrl = QUrl::fromLocalFile(doc).toString();
    struct Case {
        const char* name;
        QString text;
        F files;
        bool confirm;
        bool opened;
        QString launched;  // empty: nothing handed to the desktop
        bool asksUser;
    };
    const QList<Case> cases = {
        {"https", "https://example.com/a?b=1", F::refuse, false, true, "https://example.com/a?b=1", false},
        {"www gets https", " www.example.com ", F::refuse, false, true, "https://www.example.com", false},
        {"mailto", "mailto:a@b.org", F::refuse, false, true, "mailto:a@b.org", false},
        {"javascript refused", "javascript:alert(1)", F::afterConfirmation, true, false, "", false},
        {"custom scheme refused", "zoommtg://join?x=1", F::afterConfirmation, true, false, "", false},
        {"no scheme refused", "notes/readme.md", F::afterConfirmation, true, false, "", false},
        {"file refused on a plain click", fileUrl, F::refuse, true, false, "", false},
        {"file declined by the user", fileUrl, F::afterConfirmation, false, false, "", true},
        {"file confirmed", fileUrl, F::afterConfirmation, true, true, fileUrl, true},
        {"executable never", QUrl::fromLocalFile(exe).toString(), F::afterConfirmation, true, false, "", false},
        {"desktop launcher never", QUrl::fromLocalFile(launcherFile).toString(), F::afterConfirmation, true, false,
         "", false},
        {"link to a program never", QUrl::fromLocalFile(dir.filePath("innocent.txt")).toString(),
         F::afterConfirmation, true, false, "", false},
        {"missing file never", QUrl::fromLocalFile(dir.filePath("gone.txt")).toString(), F::afterConfirmation, true,
         false, "", false},
        {"folder confirmed", QUrl::fromLocalFile(dir.path()).toString(), F::afterConfirmation, true, true,
         QUrl::fromLocalFile(dir.path()).toString(), true},
    };
    for (const auto& c : cases) {
        UrlLauncher::setInstance(std::make_unique<MemoryUrlLauncher>());
        auto* memory = static_cast<MemoryUrlLauncher*>(&UrlLauncher::instance());
        asked.clear();
        EXPECT_EQ(open(c.text, c.files, c.confirm), c.opened) << c.name;
        const QList<QUrl> opened = memory->opened();
        if (c.launched.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(opened.size(), 1) << c.name;
            EXPECT_EQ(opened.first().toString(), c.launched) << c.name;
        }
        EXPECT_EQ(!asked.isEmpty(), c.asksUser) << c.name;
        if (c.asksUser) {
            EXPECT_EQ(asked.first(), QUrl(c.text).toLocalFile()) << "the question names the path";
        }
    }
    EXPECT_TRUE(attachments.isEmpty());
}

TEST_F(LinkOpening, AttachmentsGoToThePaneWithTheirResourceId) {
    EXPECT_TRUE(open("att://res%201", links::LocalFileOpening::refuse, false));
    EXPECT_TRUE(open("attachment://r2", links::LocalFileOpening::refuse, false));
    EXPECT_TRUE(open("qv://asset/icons/a.png", links::LocalFileOpening::refuse, false));
    EXPECT_EQ(attachments, (QStringList{"res 1", "r2", "qv://asset/icons/a.png"}));
    EXPECT_TRUE(launcher->opened().isEmpty());
}

}  // namespace link_edits_test

namespace link_hover_test {

TEST(LinkHover, TooltipTexts) {
    struct Case {
        QString display, target, type, en;
    };
    const QList<Case> cases = {
        {"the plan", "Plan", "wiki", "Wikilink: the plan\nTarget: Plan"},
        {" Plan ", "Plan", "wiki", "Wikilink: Plan"},
        {"", "Plan", "wiki", "Wikilink: Plan"},
        {"", "https://a.org", "web", "URL：https://a.org"},
        {"docs", "https://a.org", "web", "Link: docs\nURL: https://a.org"},
        {"x", "t", "other", "t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::buildHoverLinkTooltipLabel(c.display, c.target, c.type), c.en) << c.en.toStdString();
}

TEST(LinkHover, CardPlacementAndContent) {
    struct Case {
        const char* name;
        QPointF pointer;
        QSizeF view;
        QPointF tooltip, preview;
    };
    const QList<Case> cases = {
        {"room everywhere", {100, 100}, {1000, 800}, {112, 118}, {116, 116}},
        {"near the right edge", {950, 100}, {1000, 800}, {1000 - 392, 118}, {620, 116}},
        {"near the bottom", {100, 780}, {1000, 800}, {112, 800 - 102}, {116, 570}},
        {"view too small: the lower bounds win", {50, 50}, {300, 100}, {12, 12}, {-280, -160}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(links::placeLinkTooltip(c.pointer, c.view), c.tooltip) << c.name;
        EXPECT_EQ(links::placeLinkPreview(c.pointer, c.view), c.preview) << c.name;
    }
    const QString note(600, QLatin1Char('a'));
    EXPECT_EQ(links::prepareLinkPreviewContent(note), QString(500, QLatin1Char('a')) + "\n\n...(more content)");
    EXPECT_EQ(links::prepareLinkPreviewContent(QString(500, QLatin1Char('b'))), QString(500, QLatin1Char('b')));
    EXPECT_EQ(links::prepareLinkPreviewContent(" \n "), QStringLiteral("_(empty note)_"));
}

}  // namespace link_hover_test
