// Draws an exported HTML page in a browser engine on a real X server: the
// export core's fixture note is written as a page (single file and folder
// mode, in English and in Chinese), saved with its assets, and loaded by a
// QWebEngineView whose profile refuses every request that leaves the page's
// folder and counts it. Prints one line per page, "PAGE blocked=N", ends
// with status 1 when any page asked for something from elsewhere or did not
// load, and keeps the drawn pages as PNGs in the folder given (argument 2).
// Argument 1: the folder of the export fixtures.
#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "export/export_saver.h"
#include "export/export_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#ifdef TESSIK_HAVE_WEBENGINE
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#endif

#include <cstdio>
#include <optional>

#ifdef TESSIK_HAVE_WEBENGINE
namespace html_page_view_helper {

class Refuser : public QWebEngineUrlRequestInterceptor {
public:
    explicit Refuser(QString folder) : folder_(std::move(folder)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const bool inside = url.scheme() == u"data" || (url.isLocalFile() && url.toLocalFile().startsWith(folder_));
        if (!inside) {
            ++blocked;
            urls << url.toString();
            info.block(true);
        }
    }
    int blocked = 0;
    QStringList urls;

private:
    QString folder_;
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture note exported as HTML through the service and saved.
QString exportPage(const QString& fixtures, const QString& out, HtmlOutputMode mode, const QString& name) {
    ExportService service;
    service.registerDocumentWriters();
    ExportContextBuilder b;
    b.noteIds = QStringList{QStringLiteral("n1")};
    b.format = ExportFormat::html;
    b.options.html.mode = mode;
    b.vaultPath = out;
    b.vaultName = QStringLiteral("Fixtures");
    const QString fx = fixtures;
    b.loadDraftJson = [fx](QString) -> QCoro::Task<std::optional<Json>> {
        co_return json::parse(fileBytes(fx + QStringLiteral("/every_block.primary.json")));
    };
    b.loadMarkdown = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    b.resolveResource = [fx](QString, QString id) -> QCoro::Task<std::optional<QByteArray>> {
        static const QHash<QString, QString> files{{QStringLiteral("photo.png"), QStringLiteral("photo.png")},
                                                   {QStringLiteral("photo"), QStringLiteral("photo.jpg")},
                                                   {QStringLiteral("anim%20file"), QStringLiteral("anim.gif")},
                                                   {QStringLiteral("lossy.webp"), QStringLiteral("lossy.webp")},
                                                   {QStringLiteral("lossless.webp"), QStringLiteral("lossless.webp")},
                                                   {QStringLiteral("../../alpha.webp"), QStringLiteral("alpha.webp")},
                                                   {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
                                                   {QStringLiteral("cell pic.png"), QStringLiteral("photo.png")}};
        const auto it = files.constFind(id);
        if (it == files.constEnd()) co_return std::nullopt;
        co_return fileBytes(fx + u'/' + *it);
    };
    b.getMetadata = [](QString) -> QCoro::Task<std::optional<IndexRecord>> {
        IndexRecord r;
        r.id = QStringLiteral("n1");
        r.title = QStringLiteral("Every block 每个块");
        r.created = 1'714'550'430'000;
        r.updated = 1'714'636'800'000;
        co_return r;
    };
    b.listAttachments = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
    const ExportContext context = b.build();
    const ExportResult result = coro::waitFor(service.exportSingle(context, QStringLiteral("n1")));
    if (result.artifacts.size() != 1) return {};
    const QString path = QDir(out).filePath(name + QStringLiteral(".html"));
    export_saver::save(result, context, path);
    return path;
}

}  // namespace html_page_view_helper

int main(int argc, char** argv) {
    namespace h = html_page_view_helper;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: html_page_view_helper FIXTURES OUT\n");
        return 2;
    }
    const QString fixtures = QString::fromLocal8Bit(argv[1]);
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);
    QTextStream stdoutStream(stdout);
    int status = 0;
    struct Page {
        const char* name;
        HtmlOutputMode mode;
        bool chinese;
    };
    for (const Page& p : {Page{"single-en", HtmlOutputMode::singleFile, false}, Page{"folder-zh", HtmlOutputMode::folder, true}}) {
        setInterfaceChinese(p.chinese);
        const QString folder = QDir(out).filePath(QString::fromLatin1(p.name));
        QDir().mkpath(folder);
        const QString path = h::exportPage(fixtures, folder, p.mode, QString::fromLatin1(p.name));
        if (path.isEmpty()) {
            stdoutStream << p.name << " export failed\n";
            status = 1;
            continue;
        }
        auto* profile = new QWebEngineProfile(&app);
        h::Refuser refuser(folder);
        profile->setUrlRequestInterceptor(&refuser);
        auto* page = new QWebEnginePage(profile, &app);
        QWebEngineView view;
        view.setPage(page);
        view.resize(1000, 1400);
        view.show();
        QEventLoop loop;
        bool ok = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
            ok = finished;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        page->load(QUrl::fromLocalFile(path));
        loop.exec();
        // The first frame after the load.
        QEventLoop paint;
        QTimer::singleShot(1500, &paint, &QEventLoop::quit);
        paint.exec();
        view.grab().save(QDir(out).filePath(QString::fromLatin1(p.name) + QStringLiteral(".png")));
        stdoutStream << p.name << " loaded=" << (ok ? "yes" : "no") << " blocked=" << refuser.blocked << ' '
                     << refuser.urls.join(u' ') << '\n';
        stdoutStream.flush();
        if (!ok || refuser.blocked != 0) status = 1;
        view.setPage(nullptr);
        delete page;
        profile->setUrlRequestInterceptor(nullptr);
    }
    return status;
}
#else
int main() {
    std::fprintf(stderr, "built without Qt WebEngine (scripts/install-deps.sh installs qt6-webengine-dev)\n");
    return 1;
}
#endif
