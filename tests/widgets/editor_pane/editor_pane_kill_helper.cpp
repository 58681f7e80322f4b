// Child process of the pane's kill test: hosts the editor pane offscreen on
// one note of a vault, types edits into its first paragraphs one after the
// other and prints "ACK <paragraph> <value>" once the pane posted "saved"
// for each. The test kills it at random moments.
//
//   editor_pane_kill_helper <vault> <support> <drafts> <password> <note file> <title> <run>
#include "models/note_model.h"
#include "platform/app_paths.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "support/event_wait.h"
#include "utils/coro.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace editor_pane_kill_helper {

constexpr int kEditedParagraphs = 4;

// Runs the event loop until `done`, asleep between events: a spinning wait
// took a core for the whole of every run, thirty runs a test. No limit of its
// own: by the clock any limit failed a starved child that was still at work;
// the test judges by the processor time it uses, and kills it.
void pumpUntil(const std::function<bool()>& done) {
    while (!done()) processEventsOrSleep(5);
}

int run(const QStringList& args) {
    AppPaths::setSupportDirOverride(args[2]);
    const QString password = args[4];
    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    options.recoveryIterations = 1000;
    options.notePasswordIterations = 1000;
    auto repo = EncryptedRepo::create(
        [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; }, {}, options);
    coro::waitFor(repo->init(args[1]));
    EncryptedRepo::setCurrent(repo);
    NoteService store;
    store.setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
    store.setDraftRootOverride(args[3]);
    NoteService::setInstanceForTests(&store);

    const QString file = args[5];
    QString body;
    if (!file.endsWith(QStringLiteral(".md.enc"))) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 3;
        body = QString::fromUtf8(f.readAll());
        // A legacy ".enc" body is sealed with the note's key; the library
        // lists it opened.
        if (file.endsWith(QStringLiteral(".enc"))) {
            const QString id = file.section(QLatin1Char('/'), -1).chopped(4);
            body = coro::waitFor(repo->noteKeys().decryptDraftPayloadWithNoteDek(id, body.toUtf8()));
        }
    }
    auto note = std::make_shared<NoteEntry>(file, NoteMeta(args[6]), body);

    quint64 saved = 0;
    QObject::connect(&SignalService::instance(), &SignalService::posted, [&saved](const SignalState& s) {
        if (s.type == SignalType::saved) ++saved;
        if (s.type == SignalType::error) std::fprintf(stderr, "error: %s\n", qPrintable(s.message.value_or(QString())));
    });

    EditorPaneArgs paneArgs;
    paneArgs.note = note;
    // Legacy bodies change only when the note is left; until then the draft
    // copy carries every edit.
    paneArgs.settings.markdownExportPolicy = QStringLiteral("onLeaveOnly");
    EditorPaneState pane(std::move(paneArgs));
    coro::waitFor(pane.load());
    // No window draws the editor: its after-frame work runs on a timer.
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&pane] {
        if (pane.editorItem() && pane.editorItem()->state()) pane.editorItem()->state()->frames().runPostFrameCallbacks();
    });
    frames.start(16);
    pumpUntil([&pane] { return pane.editorItem() && pane.editorItem()->state()->editorReady(); });
    // The editor settles after its load.
    QElapsedTimer settling;
    settling.start();
    pumpUntil([&settling] { return settling.elapsed() >= 300; });
    std::printf("READY\n");
    std::fflush(stdout);

    const qint64 runNo = args[7].toLongLong();
    for (qint64 i = 1;; ++i) {
        const qint64 value = runNo * 1'000'000 + i;
        const int paragraph = int(i % kEditedParagraphs);
        const quint64 before = saved;
        pane.setParagraph(paragraph, QStringLiteral("v:%1").arg(value));
        // What the editor's poll does after a pause in typing.
        pane.controller()->flushDraftNow(QStringLiteral("poll"));
        pumpUntil([&] { return saved > before; });
        std::printf("ACK %d %lld\n", paragraph, static_cast<long long>(value));
        std::fflush(stdout);
    }
}

}  // namespace editor_pane_kill_helper

int main(int argc, char** argv) {
    // Waits without a limit of their own: the child goes with the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: editor_pane_kill_helper <vault> <support> <drafts> <password> <note file> <title> <run>\n");
        return 2;
    }
    try {
        return editor_pane_kill_helper::run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
