// Web page cards: the typed address, the page's meta tags as tables, and a
// server on the loopback interface for the page and its picture (og: tags,
// relative and "//" pictures, redirects, one to file:, a 404, a slow answer,
// an oversized page and picture). The card is made at once with the host
// and filled in from the page; a card deleted meanwhile stays deleted.
#include "support/coro.h"
#include "support/loopback_http_server.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "core/canvas/canvas_web_embed.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

using namespace std::chrono_literals;

namespace tessik::test_canvas_web_embed {

using Server = LoopbackHttpServer;

TEST(CanvasWebEmbedAddress, TrimmedGivenHttpsAndNeedingAHost) {
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {"  example.com/a  ", QStringLiteral("https://example.com/a")},
        {"http://example.com", QStringLiteral("http://example.com")},
        {"https://example.com/?q=1", QStringLiteral("https://example.com/?q=1")},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"http://exa mple.com", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(canvas_web_embed::normalizedAddress(QString::fromLatin1(typed)), expected) << typed;
}

TEST(CanvasWebEmbedHead, MetaTagsInEitherOrderWithTheirFallbacks) {
    using canvas_web_embed::parseHead;
    const QString page = QStringLiteral("https://news.example.org:8443/a/b/story.html");
    struct Case {
        const char* name;
        const char* html;
        OgMetadata expected;
    };
    const std::vector<Case> cases{
        {"og tags",
         R"(<head><meta property="og:title" content="Trail report"><META NAME='og:description' CONTENT='Dry &amp; warm'>
            <meta property="og:image" content="https://cdn.example.org/t.jpg"><meta property="og:site_name" content="Trails"></head>)",
         {QStringLiteral("Trail report"), QStringLiteral("Dry & warm"), QStringLiteral("https://cdn.example.org/t.jpg"),
          QStringLiteral("Trails")}},
        {"content before the name, twitter fallbacks",
         R"(<meta content="Via twitter" name="twitter:title"><meta content="Short" name="description">
            <meta content="//img.example.org/x.png" name="twitter:image">)",
         {QStringLiteral("Via twitter"), QStringLiteral("Short"), QStringLiteral("https://img.example.org/x.png"),
          QStringLiteral("news.example.org")}},
        {"the title element, trimmed and decoded; a picture from the root",
         "<title>\n  Fish &lt;3 chips\n</title><meta property=\"og:image\" content=\"/pics/p.webp\">",
         {QStringLiteral("Fish <3 chips"), std::nullopt, QStringLiteral("https://news.example.org/pics/p.webp"),
          QStringLiteral("news.example.org")}},
        {"a relative picture and a doubly escaped quotation mark",
         R"(<meta property="og:description" content="Say &amp;quot;hi&amp;quot;"><meta property="og:image" content="img/c.gif">)",
         {std::nullopt, QStringLiteral("Say \"hi\""), QStringLiteral("https://news.example.org:8443/a/b/img/c.gif"),
          QStringLiteral("news.example.org")}},
        {"an apostrophe ends the value; spaces are kept",
         R"(<meta property="og:title" content=" It's here ">)",
         {QStringLiteral(" It"), std::nullopt, std::nullopt, QStringLiteral("news.example.org")}},
        {"a local picture is only resolved, never fetched here",
         R"(<meta property="og:image" content="file:///etc/passwd">)",
         {std::nullopt, std::nullopt, QStringLiteral("file:///etc/passwd"), QStringLiteral("news.example.org")}},
        {"nothing at all", "<html><body>plain</body></html>",
         {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("news.example.org")}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHead(QString::fromUtf8(c.html), page), c.expected) << c.name;
    EXPECT_EQ(parseHead(QStringLiteral("<meta property=\"og:image\" content=\"x.png\">"), QStringLiteral("not a page")).imageUrl,
              QStringLiteral("x.png"))
        << "against an address that does not parse the picture's is kept";
}

TEST(CanvasWebEmbedHead, EntitiesAndExtensions) {
    EXPECT_EQ(canvas_web_embed::decodeHtmlEntities(QStringLiteral("&amp;lt;&gt;&#39;&apos;&nbsp;&copy;")),
              QStringLiteral("<>'' &copy;"));
    const std::vector<std::pair<const char*, const char*>> ext{
        {"https://x.org/a.PNG", ".png"}, {"https://x.org/a.JPEG", ".jpg"}, {"https://x.org/a.jpg?x=1", ".jpg"},
        {"https://x.org/a.gif", ".gif"}, {"https://x.org/a.webp", ".webp"}, {"https://x.org/pic", ".png"},
        {"https://x.png.example.org/a.gif", ".png"}};
    for (const auto& [address, expected] : ext)
        EXPECT_EQ(canvas_web_embed::extFromUrl(QString::fromLatin1(address)), QString::fromLatin1(expected)) << address;
}

TEST(CanvasWebEmbedFetch, PagesAndPicturesFromTheLoopbackServer) {
    Server server;
    const QByteArray head = "<html><head><meta property=\"og:title\" content=\"Camp\"><meta property=\"og:image\" content=\"/pic.png\"></head>";
    server.answers["/page"] = Server::reply("200 OK", head);
    server.answers["/hop1"] = Server::reply("302 Found", "", "Location: /hop2\r\n");
    server.answers["/hop2"] = Server::reply("302 Found", "", "Location: /page\r\n");
    QByteArray chain;
    for (int i = 0; i < 6; ++i)
        server.answers["/r" + QByteArray::number(i)] = Server::reply("302 Found", "", "Location: /r" + QByteArray::number(i + 1) + "\r\n");
    server.answers["/r6"] = Server::reply("200 OK", head);
    server.answers["/to-file"] = Server::reply("302 Found", "", "Location: file:///etc/passwd\r\n");
    server.answers["/missing"] = Server::reply("404 Not Found", head);
    server.answers["/created"] = Server::reply("201 Created", head);
    // A page past 256 KiB: what arrived up to the cap is read, not dropped.
    server.answers["/huge"] = Server::reply("200 OK", head + QByteArray(400'000, ' '));

    const auto fetch = [&](const char* path) { return runSync(canvas_web_embed::fetch(server.url(path).toString())); };
    const std::optional<OgMetadata> page = fetch("/page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, QStringLiteral("Camp"));
    EXPECT_EQ(page->imageUrl, server.url("/pic.png").toString().replace(QStringLiteral(":%1").arg(server.url("/").port()), QString()))
        << "a picture from the root takes the page's scheme and host, not its port";
    EXPECT_EQ(page->siteName, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(fetch("/hop1")) << "two redirects are followed";
    EXPECT_TRUE(fetch("/r1")) << "five redirects are followed";
    EXPECT_FALSE(fetch("/r0")) << "six redirects are too many";
    EXPECT_FALSE(fetch("/to-file")) << "a redirect off the web is refused";
    EXPECT_FALSE(fetch("/missing"));
    EXPECT_FALSE(fetch("/created")) << "only a 200 answer counts";
    const std::optional<OgMetadata> huge = fetch("/huge");
    ASSERT_TRUE(huge) << "an oversized page gives its head";
    EXPECT_EQ(huge->title, QStringLiteral("Camp"));
    for (const QByteArray& h : server.heads)
        EXPECT_TRUE(h.contains("\r\nUser-Agent: Mozilla/5.0 (compatible; TessikNotes/1.0; +")) << h.constData();

    server.heads.clear();
    const QByteArray picture(90'000, '\x89');
    server.answers["/pic.png"] = Server::reply("200 OK", picture);
    server.answers["/big.png"] = Server::reply("200 OK", QByteArray(canvas_web_embed::kThumbnailByteCap + 1, 'x'));
    const auto download = [&](const QString& address) { return runSync(canvas_web_embed::downloadThumbnail(address)); };
    EXPECT_EQ(download(server.url("/pic.png").toString()), picture);
    EXPECT_FALSE(download(server.url("/big.png").toString())) << "a picture past 5 MiB is dropped, not cut short";
    for (const char* local : {"file:///etc/passwd", "qrc:/icons/app.png", "data:image/png;base64,iVBORw0KGgo="})
        EXPECT_FALSE(download(QString::fromLatin1(local))) << local;
    for (const QByteArray& h : server.heads) EXPECT_TRUE(h.contains("\r\nUser-Agent: TessikNotes/1.0\r\n")) << h.constData();
}

TEST(CanvasWebEmbedFetch, TheLimitsOfThePageAndThePicture) {
    const DownloadLimits page = canvas_web_embed::pageLimits();
    EXPECT_EQ(page.connect, 6s);
    EXPECT_EQ(page.response, 8s);
    EXPECT_EQ(page.maxBytes, 262'144);
    EXPECT_EQ(page.maxRedirects, 5);
    EXPECT_TRUE(page.onlyOk && page.keepHeadPastLimit);
    const DownloadLimits pic = canvas_web_embed::thumbnailLimits();
    EXPECT_EQ(pic.connect, 8s);
    EXPECT_EQ(pic.response, 10s);
    EXPECT_EQ(pic.maxBytes, 5'242'880);
    EXPECT_EQ(pic.maxRedirects, 5);
    EXPECT_TRUE(pic.onlyOk);
    EXPECT_FALSE(pic.keepHeadPastLimit);

    // A server that answers nothing: the wait ends at the response limit.
    Server server;
    DownloadLimits quick = page;
    quick.response = 200ms;
    EXPECT_FALSE(runSync(downloadUrl(server.url("/slow"), quick)));
}

class CanvasWebEmbedState : public ::testing::Test {
protected:
    void SetUp() override { registerBuiltInCanvasRenderers(); }
    InfiniteCanvasWidgetState& make() {
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        w.askWebAddress = [this](InfiniteCanvasSettings::TextAnswer answer) {
            ++asked;
            answer(typed);
        };
        w.importBytes = [this](const QByteArray& bytes, InfiniteCanvasSettings::TextAnswer answer) {
            stored << bytes;
            answer(QStringLiteral("att://thumb_%1.png").arg(stored.size()));
        };
        w.onMessage = [this](const QString& m) { messages << m; };
        state = std::make_unique<InfiniteCanvasWidgetState>(std::move(w));
        state->setViewSize(QSizeF(800, 600));
        return *state;
    }
    template <typename F>
    bool waitUntil(F done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    const CanvasNode* card() const {
        for (const CanvasNode& n : data.nodes)
            if (n.type == u"web_embed") return &n;
        return nullptr;
    }

    Server server;
    CanvasData data;
    std::unique_ptr<InfiniteCanvasWidgetState> state;
    std::optional<QString> typed;
    int asked = 0;
    int changes = 0;
    QList<QByteArray> stored;
    QStringList messages;
};

TEST_F(CanvasWebEmbedState, TheCardShowsTheHostAtOnceThenThePageAndItsPicture) {
    const QByteArray picture(2000, '\x42');
    server.answers["/pic.png"] = Server::reply("200 OK", picture);
    server.answers["/trip"] = Server::reply(
        "200 OK", "<meta property=\"og:title\" content=\"Camp &amp; hike\"><meta name=\"description\" content=\"Two days\">"
                  "<meta property=\"og:image\" content=\"pic.png\">");
    make();
    typed = QStringLiteral("  ") + server.url("/trip").toString() + QStringLiteral(" ");
    state->createWebEmbedNodeAtCenter();
    ASSERT_TRUE(card());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes, 1) << "made at once";
    EXPECT_EQ(card()->url, server.url("/trip").toString());
    EXPECT_EQ(card()->embedTitle, QStringLiteral("127.0.0.1")) << "the host until the page is read";
    EXPECT_EQ(card()->embedSiteName, QStringLiteral("127.0.0.1"));
    EXPECT_DOUBLE_EQ(card()->x, 400 - 150);
    EXPECT_DOUBLE_EQ(card()->width, 300);
    EXPECT_DOUBLE_EQ(card()->height, 180);
    EXPECT_EQ(state->selectedNodeIds().list(), QStringList{card()->id});
    EXPECT_FALSE(state->popupOpen());

    ASSERT_TRUE(waitUntil([this] { return card()->embedThumbnailResourceId.has_value(); }));
    EXPECT_EQ(card()->embedTitle, QStringLiteral("Camp & hike"));
    EXPECT_EQ(card()->embedDescription, QStringLiteral("Two days"));
    EXPECT_EQ(card()->embedSiteName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(card()->embedThumbnailResourceId, QStringLiteral("att://thumb_1.png"));
    EXPECT_EQ(stored, QList<QByteArray>{picture}) << "the picture's bytes go straight to the note";
    EXPECT_EQ(changes, 2) << "the filled-in card is one more change";
}

TEST_F(CanvasWebEmbedState, AFailedPageOrPictureLeavesWhatTheCardHas) {
    server.answers["/missing"] = Server::reply("404 Not Found", "<meta property=\"og:title\" content=\"no\">");
    server.answers["/local"] = Server::reply("200 OK", "<meta property=\"og:title\" content=\"Local\"><meta property=\"og:image\" "
                                                       "content=\"file:///etc/passwd\">");
    make();
    const std::optional<QString> missing = state->addWebEmbed(QPointF(0, 0), server.url("/missing").toString());
    const std::optional<QString> local = state->addWebEmbed(QPointF(400, 0), server.url("/local").toString());
    ASSERT_TRUE(missing && local);
    ASSERT_TRUE(waitUntil([&] { return data.nodeById(*local)->embedTitle == u"Local"; }));
    EXPECT_FALSE(data.nodeById(*local)->embedThumbnailResourceId) << "a local picture is never read";
    EXPECT_TRUE(stored.isEmpty());
    drainPendingWork([] {}, 500);
    EXPECT_EQ(data.nodeById(*missing)->embedTitle, QStringLiteral("127.0.0.1")) << "a 404 keeps the host";
    EXPECT_TRUE(messages.isEmpty()) << "no message for a page that failed";
}

TEST_F(CanvasWebEmbedState, ACardDeletedWhileItsPageIsReadStaysDeleted) {
    server.answers["/late"] = Server::reply("200 OK", "<meta property=\"og:title\" content=\"Late\">");
    make();
    const std::optional<QString> id = state->addWebEmbed(QPointF(0, 0), server.url("/late").toString());
    ASSERT_TRUE(id);
    state->selectNodes({*id});
    state->deleteSelected();
    const int before = changes;
    drainPendingWork([] {}, 1000);
    EXPECT_FALSE(data.nodeById(*id));
    EXPECT_EQ(changes, before) << "nothing reported for a card that is gone";
}

TEST_F(CanvasWebEmbedState, NothingForNoAddressABadOneOrAFullBoard) {
    make();
    for (const std::optional<QString>& t : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   "))}) {
        typed = t;
        state->createWebEmbedNodeAtCenter();
    }
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(card());
    EXPECT_TRUE(messages.isEmpty()) << "a cancel or an empty text says nothing";
    typed = QStringLiteral("https://");
    state->createWebEmbedNodeAtCenter();
    EXPECT_FALSE(card());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid URL")});

    for (int i = 0; i < InfiniteCanvasWidgetState::kNodeLimit; ++i) {
        CanvasNode n;
        n.id = QString::number(i);
        data.nodes << n;
    }
    typed = QStringLiteral("example.com");
    state->createWebEmbedNodeAtCenter();
    EXPECT_EQ(asked, 3) << "no dialog at the limit";
    EXPECT_FALSE(card());
}

}  // namespace tessik::test_canvas_web_embed
