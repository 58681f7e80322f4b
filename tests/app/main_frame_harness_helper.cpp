// Shows the main frame around a vault of generated notes in a real window,
// for looking at it and for driving it with a pointer under X.
//   main_frame_harness_helper [--notes N] [--width W] [--height H] [--dark]
//                             [--settings FILE] [--quit-after MS after the first frame]
//                             [--quit-on-input] [--tags] [--chinese]
// It prints "shown" at its first frame; with --quit-on-input it quits once a
// line or the end comes on its standard input.
// With --tags the notes carry tags of a small tag graph.
// The navigation preferences go to FILE (a temporary file when not given).
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "platform/keychain.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickWindow>

#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

int main(int argc, char** argv) {
    QGuiApplication qapp(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("notes"), QStringLiteral("notes"), QStringLiteral("n"), QStringLiteral("12")});
    p.addOption({QStringLiteral("width"), QStringLiteral("width"), QStringLiteral("w"), QStringLiteral("1200")});
    p.addOption({QStringLiteral("height"), QStringLiteral("height"), QStringLiteral("h"), QStringLiteral("800")});
    p.addOption({QStringLiteral("dark"), QStringLiteral("dark theme")});
    p.addOption({QStringLiteral("settings"), QStringLiteral("settings file"), QStringLiteral("file")});
    p.addOption({QStringLiteral("tags"), QStringLiteral("tagged notes")});
    p.addOption({QStringLiteral("chinese"), QStringLiteral("Chinese texts")});
    p.addOption({QStringLiteral("quit-after"), QStringLiteral("ms"), QStringLiteral("ms"), QStringLiteral("0")});
    p.addOption({QStringLiteral("quit-on-input"), QStringLiteral("quit at a line or the end of standard input")});
    p.process(qapp);

    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    QTemporaryDir tmp;
    const QString settingsFile =
        p.isSet(QStringLiteral("settings")) ? p.value(QStringLiteral("settings")) : tmp.filePath(QStringLiteral("s.json"));
    SettingsService store(settingsFile);
    const bool dark = p.isSet(QStringLiteral("dark"));
    NotesApp::Options o;
    o.settings = &store;
    o.systemPrefersDark = [dark] { return dark; };
    const bool chinese = p.isSet(QStringLiteral("chinese"));
    o.systemLocale = [chinese]() -> std::optional<AppLocale> {
        return AppLocale{chinese ? QStringLiteral("zh") : QStringLiteral("en"), QString()};
    };
    NotesApp app(o);
    TagServiceV2 tags;
    TagServiceV2::setInstance(&tags);
    const QStringList tagNames{QStringLiteral("work"), QStringLiteral("home"), QStringLiteral("reading"),
                               QStringLiteral("2024"), QStringLiteral("ideas")};
    if (p.isSet(QStringLiteral("tags"))) {
        for (const QString& t : tagNames) {
            TagNode n(t, t);
            if (t == QLatin1String("2024")) n.parents = {QStringLiteral("work")};
            if (t == QLatin1String("ideas")) n.parents = {QStringLiteral("work"), QStringLiteral("home")};
            tags.graph().addTag(n);
        }
    }
    HomePageState page(app, HomePageState::Services{});

    QList<std::shared_ptr<NoteEntry>> notes;
    const int count = p.value(QStringLiteral("notes")).toInt();
    const QStringList words{QStringLiteral("Meeting notes"), QStringLiteral("Reading list"), QStringLiteral("Ideas"),
                            QStringLiteral("旅行计划"), QStringLiteral("Recipe"), QStringLiteral("Project plan")};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        NoteMeta meta(QStringLiteral("%1 %2").arg(words[i % words.size()]).arg(i + 1));
        meta.updatedMs = now - qint64(i) * 5 * 3600000;
        meta.createdMs = meta.updatedMs;
        meta.pinned = i == 2;
        if (p.isSet(QStringLiteral("tags")) && i % 4 != 3) {
            meta.setTags({tagNames[i % tagNames.size()]});
            if (i % 5 == 3) meta.setTags({QStringLiteral("work"), QStringLiteral("2024")});
        }
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
    }
    page.setVaultFolder(QStringLiteral("/v"));
    page.setListedNotes(std::move(notes));
    page.part<ExplorerState>()->setNewNoteFlow([] { std::fputs("new note\n", stdout); });
    page.part<HomeLayout>()->refreshLists();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Tessik
Window { id: win; required property NotesApp app; required property HomePageState page
    title: "Tessik Notes"; visible: true; color: app.colors.surface
    MainFrame { anchors.fill: parent; app: win.app; page: win.page } }
)",
                      QUrl(QStringLiteral("qrc:/harness/Frame.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"app", QVariant::fromValue(&app)},
         {"page", QVariant::fromValue(&page)},
         {"width", p.value(QStringLiteral("width")).toInt()},
         {"height", p.value(QStringLiteral("height")).toInt()}}));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) return 2;
    // A driving script starts once the frame is laid out, whatever a busy
    // machine took for the start.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &qapp,
        [] {
            std::printf("shown\n");
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    // Counted from the first frame, so a slow start on a busy machine leaves
    // a driving script its whole time with the window.
    if (const int ms = p.value(QStringLiteral("quit-after")).toInt(); ms > 0) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &qapp,
                         [ms, &qapp] { QTimer::singleShot(ms, &qapp, &QCoreApplication::quit); },
                         Qt::SingleShotConnection);
    }
    // The script says when it is done: a time limit counted here cut a drag
    // short whose events a starved process had not yet taken.
    std::unique_ptr<QSocketNotifier> input;
    if (p.isSet(QStringLiteral("quit-on-input"))) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, &qapp, [&input, &qapp] {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0 || c == '\n') {
                input->setEnabled(false);
                qapp.quit();
            }
        });
    }
    const int rc = qapp.exec();
    std::printf("sidebarWidth %g\n", page.part<HomeLayout>()->frame()->sidebarWidth());
    return rc;
}
