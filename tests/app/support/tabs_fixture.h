#pragma once
// A home page with its tabs over a small vault, the dialogs answered and the
// snacks and window calls recorded; the timers run on a manual clock.
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_keys.h"
#include "app/home_page/layout/home_layout.h"
#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"
#include "core/doc_editor/edit_requests.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "home_page_fixture.h"
#include "support/json_text.h"
#include "shell_doubles.h"
#include "shell_vault.h"
#include "platform/clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFileInfo>
#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>


namespace tabs_fixture {

using namespace shell_test;

class TabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        QObject::connect(&statusSignals, &SignalService::posted, [this](const SignalState& s) {
            if (s.type == SignalType::saving) ++saves;
            posted << s.message.value_or(QString());
        });
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        tabs = page->part<HomePageTabs>();
        ASSERT_NE(tabs, nullptr);
        HomePageTabs::Hooks h;
        h.registry = &registry;
        h.subWindowIds = [this]() -> QCoro::Task<QList<int>> { co_return liveWindows; };
        h.invokeWindow = [this](int id, QString method, Json) -> QCoro::Task<Json> {
            windowCalls << QStringLiteral("%1:%2").arg(id).arg(method);
            co_return Json();
        };
        h.ask = [this](QString title, QString text, QList<std::pair<QString, QString>>)
            -> QCoro::Task<std::optional<QString>> {
            asked << title + "|" + text;
            co_return answer;
        };
        h.showSnack = [this](QString text, int) { snacks << text; };
        hooks = h;
        tabs->setHooks(h);
    }
    void TearDown() override {
        page.reset();
        app.reset();
        SignalService::setInstanceForTests(nullptr);
    }

    void setMultiTab(bool on) {
        AppSettings s = page->pageSettings();
        s.enableMultiTab = on;
        page->setPageSettings(s);
    }
    std::shared_ptr<NoteEntry> note(const QString& title) {
        auto e = vault.newNote(title);
        auto listed = page->listedNotes();
        listed << e;
        page->setListedNotes(listed);
        return e;
    }
    QList<std::shared_ptr<NoteEntry>> openTabs(int n) {
        QList<std::shared_ptr<NoteEntry>> out;
        for (int i = 0; i < n; ++i) {
            out << note(QStringLiteral("Note %1").arg(i + 1));
            runSync(tabs->openNoteInTab(out.last()));
        }
        return out;
    }
    QString current() const { return page->currentNote() ? page->currentNote()->title() : QStringLiteral("-"); }
    QList<int> liveSlots() const {
        QList<int> out;
        const auto area = tabs->buildEditorArea();
        for (int i = 0; i < area.size(); ++i) {
            if (area[i].kind == HomePageTabs::SlotKind::pane) out << i;
        }
        return out;
    }

    ShellVault vault;
    SettingsFile file;
    RecordingBus bus;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    int saves = 0;
    QStringList posted;
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
    QList<int> liveWindows;
    QStringList windowCalls;
    QStringList asked;
    QStringList snacks;
    std::optional<QString> answer;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageTabs* tabs = nullptr;
    // The ones given to the tabs, for a test to change one and give them again.
    HomePageTabs::Hooks hooks;
};

}  // namespace tabs_fixture
