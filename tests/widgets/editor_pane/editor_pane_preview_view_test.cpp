// The pane's rendered preview in its real view: the toggle, formulas with
// their numbers, marks, a wiki link tapped, a section opened, a captioned
// picture from the note's attachments and its viewer; and where a tapped
// link goes.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_source_mode.h"

#include "core/math/math_typesetter.h"
#include "platform/url_launcher.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/editor_pane/markdown_preview.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUuid>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>

namespace editor_pane_preview_view_test {

using namespace editor_pane_test;

QByteArray pngBytes(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class EditorPanePreviewViewTest : public EditorPaneViewTest {
protected:
    EditorPaneState& previewPane(const QString& markdown) {
        EditorPaneState& pane = create(newNote(QStringLiteral("Plan")), [this](EditorPaneArgs& a) {
            a.settings.previewMode = QStringLiteral("markdown");
            a.onOpenLink = [this](const QString& target) { openedLinks << target; };
            a.onLoadAttachment = [this](QString id) -> QCoro::Task<QByteArray> {
                asked << id;
                co_return id == u"pic" ? pngBytes({40, 20}, Qt::red) : QByteArray();
            };
        });
        loadAndShow(pane, {900, 700});
        pane.source()->load(markdown);
        settle();
        return pane;
    }
    QList<QQuickItem*> all(const char* name) {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName() == QLatin1String(name)) out << i;
            for (QQuickItem* c : i->childItems()) walk(c);
        };
        walk(view);
        return out;
    }
    // Clicks the first point of a rich run that holds that link.
    bool clickLink(QQuickItem* text, const QString& link) {
        for (int y = 2; y < int(text->height()); y += 4)
            for (int x = 2; x < int(text->width()); x += 4) {
                QString at;
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (at != link) continue;
                QTest::mouseClick(window.get(), Qt::LeftButton, {}, text->mapToScene(QPointF(x, y)).toPoint());
                settle();
                return true;
            }
        return false;
    }
    // What a rich run shows, without its markup.
    static QString plain(QQuickItem* text) {
        QTextDocument d;
        d.setHtml(text->property("text").toString());
        return d.toPlainText();
    }
    QStringList openedLinks;
    QStringList asked;
};

TEST_F(EditorPanePreviewViewTest, TheToggleShowsFormulasMarksAndAWikiLinkThatOpensItsNote) {
    EditorPaneState& pane = previewPane(QStringLiteral(
        "Energy $E=mc^2$ is ==key== see [[Target Note|the target]]\n\n$$\na+b\n$$\n\n$$\nc \\tag{A}\n$$\n\n$$\nd\n$$"));
    ASSERT_TRUE(shows("previewToggle"));
    EXPECT_FALSE(shows("markdownPreviewView"));
    clickOn(part("previewToggle"));
    ASSERT_TRUE(pane.part<EditorPaneSourceMode>()->previewOn());
    ASSERT_TRUE(shows("markdownPreviewView"));
    EXPECT_FALSE(shows("markdownSourceView"));

    QStringList labels;
    for (QQuickItem* l : all("previewTexLabel")) labels << l->property("text").toString();
    EXPECT_EQ(labels, QStringList({"(1)", "(A)", "(2)"}));
    QStringList formulas;
    for (QQuickItem* f : all("previewTexFormula")) formulas << f->property("tex").toString();
    EXPECT_EQ(formulas, QStringList({"a+b", "c ", "d"}));

    const QList<QQuickItem*> runs = all("previewRichText");
    ASSERT_FALSE(runs.isEmpty());
    QQuickItem* run = runs.front();
    const QString html = run->property("text").toString();
    EXPECT_TRUE(html.contains(QStringLiteral("image://mdtex/i/"))) << "the inline formula is a typeset picture";
    const QString text = plain(run);
    EXPECT_TRUE(text.contains(QStringLiteral("key")));
    EXPECT_FALSE(text.contains(QStringLiteral("==")));
    EXPECT_FALSE(text.contains(QStringLiteral("[[")));
    EXPECT_TRUE(text.contains(QStringLiteral("the target")));
    ASSERT_TRUE(clickLink(run, QStringLiteral("wiki:Target%20Note")));
    EXPECT_EQ(openedLinks, QStringList({"Target Note"}));

    // Back to the source, which has the keyboard again.
    clickOn(part("previewToggle"));
    EXPECT_FALSE(pane.part<EditorPaneSourceMode>()->previewOn());
    EXPECT_TRUE(shows("markdownSourceView"));
    EXPECT_FALSE(shows("markdownPreviewView"));
}

TEST_F(EditorPanePreviewViewTest, SectionsOpenOnATapAndPicturesShowCaptionedWithTheirViewer) {
    previewPane(QStringLiteral("<details>\n<summary>More</summary>\nhidden body\n</details>\n\n"
                               "![A red bar;200;align=center](att://pic)\n\n![gone](att://missing)"));
    clickOn(part("previewToggle"));
    ASSERT_TRUE(shows("previewDetails"));
    EXPECT_EQ(part("previewDetailsTitle")->property("text").toString(), QStringLiteral("More"));
    EXPECT_FALSE(shows("previewDetailsBody"));
    clickOn(part("previewDetailsHeader"));
    ASSERT_TRUE(shows("previewDetailsBody"));
    EXPECT_TRUE(plain(part("previewDetailsBody")).contains(QStringLiteral("hidden body")));

    const QList<QQuickItem*> pictures = all("previewImage");
    ASSERT_EQ(pictures.size(), 2);
    ASSERT_TRUE(pumpUntil([&] { return all("previewImagePicture").front()->property("naturalWidth").toDouble() > 0; }));
    QQuickItem* shown = all("previewImagePicture").front();
    EXPECT_DOUBLE_EQ(shown->width(), 200) << "the width the alt text gives";
    EXPECT_DOUBLE_EQ(shown->height(), 100) << "the picture's own proportions";
    const QPointF centre = shown->mapToScene(QPointF(100, 50));
    EXPECT_NEAR(centre.x(), view->mapToScene(QPointF(view->width() / 2, 0)).x(), 40) << "centred";
    EXPECT_EQ(all("previewImageCaption").front()->property("text").toString(), QStringLiteral("A red bar"));
    // A missing attachment keeps its placeholder.
    EXPECT_TRUE(all("previewImagePlaceholder").at(1)->isVisible());
    EXPECT_FALSE(all("previewImagePlaceholder").at(0)->isVisible());
    EXPECT_TRUE(asked.contains(QStringLiteral("missing")));

    clickOn(all("previewImageTap").front());
    ASSERT_TRUE(pumpUntil([&] { return quick_items::find(window->contentItem(), QStringLiteral("imageLightbox")); }));
    QQuickItem* box = quick_items::find(window->contentItem(), QStringLiteral("imageLightbox"));
    EXPECT_TRUE(box->isVisible());
    // The viewer turns the picture but never writes it back from here.
    QQuickItem* save = quick_items::find(box, QStringLiteral("saveButton"));
    EXPECT_TRUE(save == nullptr || !save->isVisible());
    clickOn(quick_items::find(box, QStringLiteral("rotateRightButton")));
    clickOn(quick_items::find(box, QStringLiteral("closeButton")));
    EXPECT_TRUE(pumpUntil([&] { return !quick_items::find(window->contentItem(), QStringLiteral("imageLightbox")); }))
        << "a turned picture closes without a question";
}

class MarkdownPreviewLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryUrlLauncher>();
        launcher = memory.get();
        UrlLauncher::setInstance(std::move(memory));
        MarkdownPreviewHost host;
        host.openLink = [this](const QString& t) { paneLinks << t; };
        host.showSnack = [this](const QString& m) { snacks << m; };
        host.confirmOpenFile = [this](QString path) -> QCoro::Task<bool> {
            askedAbout << path;
            co_return answer;
        };
        preview = std::make_unique<MarkdownPreview>(std::move(host));
    }
    void TearDown() override { UrlLauncher::setInstance(nullptr); }
    bool click(const QString& href) { return runSync(preview->handleLinkClick(href)); }

    MemoryUrlLauncher* launcher = nullptr;
    std::unique_ptr<MarkdownPreview> preview;
    QStringList paneLinks;
    QStringList snacks;
    QStringList askedAbout;
    bool answer = true;
};

TEST_F(MarkdownPreviewLinksTest, WebOpensFilesAskProgramsAreRefusedTheRestGoesToThePane) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("report.txt"));
    const QString program = dir.filePath(QStringLiteral("run.sh"));
    const QString launcherFile = dir.filePath(QStringLiteral("app.desktop"));
    for (const QString& p : {doc, program, launcherFile}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(click(QStringLiteral("  https://example.test/a  ")));
    EXPECT_EQ(launcher->opened(), QList<QUrl>({QUrl(QStringLiteral("https://example.test/a"))}));

    EXPECT_TRUE(click(doc));
    EXPECT_EQ(askedAbout, QStringList({doc})) << "asked, naming the file";
    EXPECT_EQ(launcher->opened().last(), QUrl::fromLocalFile(doc));

    answer = false;
    EXPECT_FALSE(click(QUrl::fromLocalFile(doc).toString()));
    EXPECT_EQ(askedAbout.size(), 2);
    EXPECT_TRUE(snacks.isEmpty()) << "a file the user kept closed is no failure";

    for (const QString& refused : {program, launcherFile, QStringLiteral("/no/such/file.txt")}) {
        const int before = int(askedAbout.size());
        EXPECT_FALSE(click(refused)) << qPrintable(refused);
        EXPECT_EQ(askedAbout.size(), before) << "never asked about " << qPrintable(refused);
    }
    ASSERT_EQ(snacks.size(), 3);
    EXPECT_TRUE(snacks.last().endsWith(QStringLiteral("/no/such/file.txt")));
    EXPECT_EQ(launcher->opened().size(), 2);

    EXPECT_TRUE(click(QStringLiteral("att://pic.png")));
    EXPECT_TRUE(click(QStringLiteral(" Some Note ")));
    EXPECT_FALSE(click(QStringLiteral("   ")));
    EXPECT_EQ(paneLinks, QStringList({"att://pic.png", "Some Note"}));
    preview->linkActivated(QStringLiteral("wiki:") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(" A b "))));
    EXPECT_EQ(paneLinks.last(), QStringLiteral(" A b ")) << "a wiki target keeps its blanks";
}

// A formula picture that Qt gives up on while its formula is still being
// typeset (its item gone, or its whole engine) ends and is freed once the
// formula comes.
TEST(MarkdownPreviewTexPicturesTest, APictureGivenUpBeforeItsFormulaCameIsFreed) {
    using tessik::detail_markdown_preview::liveTexImageResponses;
    // Until every picture asked for so far is freed, by this test's views or
    // by those of the tests before it.
    const auto allFreed = [](int limitMs) {
        QElapsedTimer waited;
        waited.start();
        while (liveTexImageResponses() != 0 && waited.elapsed() < limitMs) {
            processEventsOrSleep(20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return liveTexImageResponses() == 0;
    };
    for (const bool engineGoes : {true, false}) {
        SCOPED_TRACE(engineGoes ? "the engine goes" : "the item goes");
        ASSERT_TRUE(allFreed(60000)) << liveTexImageResponses() << " pictures of the tests before this one";
        // A formula nothing has typeset yet: a cached one would come at once.
        const QString tex = QStringLiteral("x_{%1}").arg(QUuid::createUuid().toString(QUuid::Id128));
        auto engine = std::make_unique<QQmlEngine>();
        MarkdownPreview::installTexProvider(engine.get());
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nImage {}", QUrl());
        std::unique_ptr<QObject> image(component.create());
        ASSERT_NE(image, nullptr) << qPrintable(component.errorString());
        image->setProperty("source", QUrl(mdpreview::texImageUrl(tex, false, 16, Qt::black)));
        // Until the reader has made the response, without handling this
        // thread's events: the formula is asked for only once they run.
        QElapsedTimer asked;
        asked.start();
        while (liveTexImageResponses() == 0 && asked.elapsed() < 30000) QThread::msleep(1);
        ASSERT_EQ(liveTexImageResponses(), 1);
        image.reset();
        if (engineGoes) engine.reset();
        QElapsedTimer typeset;
        typeset.start();
        while (!MathTypesetter::instance().cached(tex, MathMode::Inline) && typeset.elapsed() < 60000)
            processEventsOrSleep(20);
        ASSERT_TRUE(MathTypesetter::instance().cached(tex, MathMode::Inline).has_value());
        EXPECT_TRUE(allFreed(5000));
    }
}

}  // namespace editor_pane_preview_view_test
