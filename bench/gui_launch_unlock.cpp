// The launch opening of a vault by the home page (settings, registry, the
// password typed on the unlock form and checked, the repository's unlock, the
// clears, the registry update, backup set-up and the scan that fills the
// library list), against two floors in the same run: the repository alone
// (create, init with the password and list; "ratio") and the bare key
// derivation of the same password ("ratio_to_derivation"); and the part of it
// up to the library the user sees, against the derivation
// ("shown_ratio_to_derivation"). Each floor is timed once the work the
// launch left running has ended, so that none of it shares a core with the
// floor's. Production key iterations; an empty vault and one of 10,000 notes: index records alone
// (every launch then rebuilds the derived index of notes without files), or
// notes written as the app writes them, opened once before the timed
// launches so that these read the derived index that first one saved.
#include "bench_main.h"

#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_vault.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/derived/derived_service.h"
#include "core/vault/vault_registry.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "services/enc_store/mk_file.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "services/file_service/file_service.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_resolver/note_resolver.h"
#include "utils/coro.h"
#include "utils/platform_utils.h"

#include <benchmark/benchmark.h>

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>

#include <chrono>
#include <functional>
#include <cstdlib>

namespace {

using SteadyClock = std::chrono::steady_clock;
const QString kPassword = QStringLiteral("correct horse");

QCoro::Task<std::optional<QString>> typedPassword(QString) { co_return kPassword; }

// Lets the work a launch leaves running end (the derived index's load, the
// index's next save, the restored tab, the buffers let go): what it queued on
// the UI thread and on the process's pools, which queue more on each other.
// A floor timed beside that work waits for a core with it.
void settle() {
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    for (int pass = 0;; ++pass) {
        if (pass == 1000) std::abort();
        drainProcessPools();
        if (!QThreadPool::globalInstance()->waitForDone(60'000)) std::abort();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!events->processEvents(QEventLoop::AllEvents)) return;
    }
}

void BM_LaunchUnlock(benchmark::State& state) {
    const int notes = int(state.range(0));
    const bool withFiles = state.range(1) != 0;
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).filePath(QStringLiteral("vault"));
    {
        auto repo = EncryptedRepo::create(typedPassword);
        coro::waitFor(repo->init(root));
        NoteCreationService& creation = NoteCreationService::instance();
        for (int i = 0; i < notes; ++i) {
            if (withFiles) {
                NoteCreationResult made =
                    coro::waitFor(creation.createInMemory(QStringLiteral("note"), {}, QStringLiteral("Note %1").arg(i), repo));
                PersistOptions options;
                options.deferIndexSave = true;
                options.initialContent = QStringLiteral("# Note %1\nA paragraph of ordinary prose, line one.").arg(i);
                coro::waitFor(creation.persistToStorage(std::move(made), std::move(options)));
                continue;
            }
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            repo->insertIndexRecord(IndexRecord::make(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                      QStringLiteral("note"), QStringLiteral("Note %1").arg(i), {},
                                                      false, false, false, 1, 1, wraps));
        }
        if (withFiles) coro::waitFor(creation.awaitInflightPersists());
        coro::waitFor(repo->saveIndexPublic());
    }
    SettingsService settings(QDir(dir.path()).filePath(QStringLiteral("app_settings.json")));
    VaultRegistry registry(&settings);
    VaultKeychain keychain(&Keychain::instance());
    coro::waitFor(registry.addRecent(root));
    coro::waitFor(registry.setLastUsed(root));
    {
        AppSettings s;
        s.openLastVaultOnLaunch = true;
        s.autoBackupEnabled = false;
        coro::waitFor(settings.saveApp(s));
    }

    const MkFile mk = MkFile::parse(*atomic_file::readIfExists(QDir(root).filePath(QStringLiteral("mk.json"))));
    double ours = 0, library = 0, floor = 0, derivation = 0, derivationCpu = 0;
    int rounds = 0;
    // One launch of the home page; `open` opens the vault in it.
    const auto launch = [&](const std::function<void(HomePageState&, HomePageVault&)>& open) {
        FileService::setInstance(nullptr);
        // A launch starts with an empty derived index, as a new process does,
        // not with the one the previous launch loaded.
        struct Restore {
            ~Restore() { DerivedService::setInstance(nullptr); }
        };
        DerivedService derived;
        Restore restore;
        DerivedService::setInstance(&derived);
        NotesApp::Options o;
        o.settings = &settings;
        NotesApp app(o);
        coro::waitFor(app.loadAppSettings());
        HomePageState::Services services;
        services.demoVaultAvailable = []() -> QCoro::Task<bool> { co_return false; };
        auto page = std::make_unique<HomePageState>(app, services);
        HomePageVault* vault = page->part<HomePageVault>();
        HomePageVault::Deps d;
        d.documentsDir = dir.path();
        d.registry = &registry;
        d.settings = &settings;
        d.keychain = &keychain;
        d.askUnlock = [](VaultUnlockPrompt p) -> QCoro::Task<std::optional<QString>> {
            // The form checks what was typed before it answers.
            std::optional<QString> error = co_await p.validate(kPassword);
            if (error) std::abort();
            co_return kPassword;
        };
        vault->setDeps(d);
        page->initState();
        open(*page, *vault);
        page->dispose();
        // The process ends with its page: the next launch starts, as a real
        // one does, with no notes known to the link resolver.
        NoteResolver::instance().rebuild({}, {});
    };
    if (withFiles) {
        // The first open, untimed: it rebuilds the derived index and saves it.
        const QString saved = QDir(root).filePath(QStringLiteral("derived_index.enc.json"));
        launch([&](HomePageState&, HomePageVault& vault) {
            coro::waitFor(vault.bootstrapOnLaunch());
            QElapsedTimer waited;
            waited.start();
            while ((DerivedService::instance().isRebuilding() || !QFileInfo::exists(saved)) && waited.elapsed() < 300'000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            if (!QFileInfo::exists(saved)) std::abort();
        });
    }
    for (auto _ : state) {
        launch([&](HomePageState& page, HomePageVault& vault) {
            // The library the user sees: the page lists the vault's notes, and
            // the UI thread is free to draw them once what that change queued
            // (the lists' refresh) has run. The launch goes on after it (the
            // reopened tab, the recent vaults).
            // The last such listing counts (an empty vault is also listed
            // empty while the open clears the page).
            std::optional<SteadyClock::time_point> shown;
            QObject watch;
            QObject::connect(&page, &HomePageState::listedNotesChanged, &watch, [&] {
                if (page.listedNoteCount() != notes) return;
                QMetaObject::invokeMethod(&watch, [&] { shown = SteadyClock::now(); }, Qt::QueuedConnection);
            });
            auto t0 = SteadyClock::now();
            coro::waitFor(vault.bootstrapOnLaunch());
            auto t1 = SteadyClock::now();
            if (page.listedNoteCount() != notes) std::abort();
            if (!shown) QCoreApplication::processEvents();
            if (!shown) std::abort();

            // The floors time their own work alone.
            settle();
            auto f0 = SteadyClock::now();
            auto repo = EncryptedRepo::create(typedPassword);
            coro::waitFor(repo->init(root));
            const QList<IndexRecord> listed = coro::waitFor(repo->list());
            auto f1 = SteadyClock::now();
            if (listed.size() != notes) std::abort();
            settle();
            auto t2 = SteadyClock::now();
            const double cpu2 = threadCpuSeconds();
            benchmark::DoNotOptimize(crypto_core::deriveMkBlocking(kPassword, mk.params));
            const double cpu3 = threadCpuSeconds();
            auto t3 = SteadyClock::now();

            ++rounds;
            ours += std::chrono::duration<double>(t1 - t0).count();
            library += std::chrono::duration<double>(*shown - t0).count();
            floor += std::chrono::duration<double>(f1 - f0).count();
            derivation += std::chrono::duration<double>(t3 - t2).count();
            derivationCpu += cpu3 - cpu2;
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        });
    }
    state.counters["launch_ms"] = benchmark::Counter(ours * 1000 / rounds);
    state.counters["repo_init_list_ms"] = benchmark::Counter(floor * 1000 / rounds);
    state.counters["derivation_ms"] = benchmark::Counter(derivation * 1000 / rounds);
    // The bare derivation's wall time beyond its processor time: what it
    // waited for a core (other processes; the launch's work has ended).
    state.counters["derivation_queued_ms"] = benchmark::Counter((derivation - derivationCpu) * 1000 / rounds);
    state.counters["ratio"] = benchmark::Counter(ours / floor);
    state.counters["ratio_to_derivation"] = benchmark::Counter(ours / derivation);
    state.counters["library_shown_ms"] = benchmark::Counter(library * 1000 / rounds);
    state.counters["shown_ratio_to_derivation"] = benchmark::Counter(library / derivation);
}
BENCHMARK(BM_LaunchUnlock)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // As the program sets it up: a launch's large blocks are mapped on their
    // own and freed back at once, which the allocator's defaults would not do.
    configureAllocator();
    return runBenchmarks<QGuiApplication>(argc, argv);
}
