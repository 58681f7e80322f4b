#include "core/app_settings/settings_service.h"
#include "core/commands/command_bindings.h"
#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace command_bindings_test {

// Records every operation by name; the pane is there only while `hasPane`.
class FakePane : public CommandPane {
public:
    explicit FakePane(QStringList& log) : log_(log) {}
    void perform(PaneOperation operation) override { log_ << QStringLiteral("pane:%1").arg(int(operation)); }
    void dispatchFormat(const QString& format) override { log_ << QStringLiteral("format:") + format; }
    void setHeading(int level) override { log_ << QStringLiteral("heading:%1").arg(level); }
    void launchAiWriting(AiWritingAction action) override { log_ << QStringLiteral("writing:%1").arg(int(action)); }
    void launchAiExtraction(const QString& kind) override { log_ << QStringLiteral("extract:") + kind; }
    bool hasTypingFocus() const override { return typing; }
    bool typing = false;

private:
    QStringList& log_;
};

class FakeHost : public CommandHost {
public:
    void perform(PageOperation operation) override { log << QStringLiteral("page:%1").arg(int(operation)); }
    bool hasCurrentNote() const override { return currentNote; }
    int tabCount() const override { return tabs; }
    int activeTabIndex() const override { return active; }
    void switchToTab(int index) override { log << QStringLiteral("switch:%1").arg(index); }
    void closeTab(int index) override { log << QStringLiteral("close:%1").arg(index); }
    bool sidebarCollapsed() const override { return collapsed; }
    void setSidebarCollapsed(bool c) override { collapsed = c; }
    std::optional<QString> vaultFolder() const override { return vault; }
    AppSettings appSettings() const override { return settings; }
    void updateFullSettings(const AppSettings& s) override {
        settings = s;
        if (store) runSync(store->saveApp(s));
    }
    CommandPane* activeEditor() override { return hasPane ? &pane : nullptr; }
    CommandPane* currentNotePane() override { return hasPane ? &pane : nullptr; }

    QStringList log;
    bool currentNote = true;
    bool hasPane = true;
    int tabs = 1;
    int active = 0;
    bool collapsed = false;
    std::optional<QString> vault;
    AppSettings settings;
    SettingsService* store = nullptr;
    FakePane pane{log};
};

QString page(PageOperation o) { return QStringLiteral("page:%1").arg(int(o)); }
QString pane(PaneOperation o) { return QStringLiteral("pane:%1").arg(int(o)); }

class CommandBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        QObject::connect(&statusSignals, &SignalService::posted, [this](const SignalState& s) {
            posted << signalTypeName(s.type) + QStringLiteral(": ") + s.message.value_or(QString());
        });
        initializeCommands();
        bindCommandsTo(host);
    }
    void TearDown() override {
        registry.clear();
        SignalService::setInstanceForTests(nullptr);
    }
    // Runs the command and hands back what it did.
    QStringList run(const char* id) {
        host->log.clear();
        EXPECT_TRUE(registry.execute(QString::fromLatin1(id))) << id;
        return host->log;
    }

    CommandRegistry& registry = CommandRegistry::instance();
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    QStringList posted;
};

TEST_F(CommandBindingsTest, EveryTableIdIsBoundButTheTwelveWithoutABinding) {
    const QStringList unbound{"editor.cut",         "editor.copy",      "editor.paste",    "editor.pastePlainText",
                              "editor.selectAll",   "editor.heading4",  "editor.heading5", "editor.heading6",
                              "editor.formatPainter", "ai.generateTags", "ai.generateSummary", "ai.openSettings"};
    EXPECT_EQ(CommandBindingContext::globalBindingIds().size(), 29);
    EXPECT_EQ(CommandBindingContext::editorBindingIds().size(), 70);
    const auto bindings = registry.buildShortcutBindings(false);
    QSet<QString> boundKeys;
    for (const auto& [keys, binding] : bindings) boundKeys << binding.id;
    int bound = 0;
    for (const CommandDef& d : registry.allCommands()) {
        SCOPED_TRACE(d.id.toStdString());
        const bool expectBound = !unbound.contains(d.id);
        EXPECT_EQ(registry.execute(d.id), expectBound);
        EXPECT_EQ(boundKeys.contains(d.id), expectBound && d.shortcut.has_value());
        bound += expectBound;
    }
    EXPECT_EQ(bound, 99);
    EXPECT_EQ(CommandBindingContext::instance().boundIds(QStringLiteral("main_editor")),
              CommandBindingContext::editorBindingIds());
}

TEST_F(CommandBindingsTest, TabsStepAroundWithTwoOrMoreAndCloseTheActiveOne) {
    host->tabs = 1;
    EXPECT_TRUE(run("tab.next").isEmpty()) << "one tab: nothing";
    EXPECT_TRUE(run("tab.previous").isEmpty());
    host->tabs = 3;
    host->active = 2;
    EXPECT_EQ(run("tab.next"), QStringList{"switch:0"}) << "the third wraps to the first";
    host->active = 0;
    EXPECT_EQ(run("tab.previous"), QStringList{"switch:2"}) << "the first wraps to the third";
    host->active = 1;
    EXPECT_EQ(run("tab.close"), QStringList{"close:1"});
    host->tabs = 0;
    EXPECT_TRUE(run("tab.close").isEmpty());
}

TEST_F(CommandBindingsTest, SharedOperationsAndTheCurrentNoteGuard) {
    // Print is the export view; replace opens the same search bar as find.
    EXPECT_EQ(run("file.print"), run("file.export"));
    EXPECT_EQ(run("file.print"), QStringList{page(PageOperation::showExportForCurrentNote)});
    EXPECT_EQ(run("editor.findReplace"), QStringList{pane(PaneOperation::activateSearchBar)});
    EXPECT_EQ(run("editor.find"), QStringList{pane(PaneOperation::activateSearchBar)});
    EXPECT_EQ(run("vault.switch"), run("app.settings"));
    EXPECT_EQ(run("vault.create"), QStringList{page(PageOperation::openSettingsCenter)});
    EXPECT_EQ(run("editor.heading2"), QStringList{"heading:2"});
    EXPECT_EQ(run("editor.insertCodeBlock"), QStringList{"format:fence"});
    EXPECT_EQ(run("editor.blockquote"), QStringList{"format:quote"});
    EXPECT_EQ(run("ai.summarize"), QStringList{QStringLiteral("writing:%1").arg(int(AiWritingAction::summarize))});
    EXPECT_EQ(run("ai.extractKeyPoints"), QStringList{"extract:keyPoints"});

    host->collapsed = false;
    run("view.toggleSidebar");
    EXPECT_TRUE(host->collapsed);
    run("view.toggleSidebar");
    EXPECT_FALSE(host->collapsed);

    host->currentNote = false;
    for (const char* id : {"file.export", "file.print", "file.viewHistory", "list.rename", "list.copyLink",
                           "list.duplicate"}) {
        EXPECT_TRUE(run(id).isEmpty()) << id << " without a current note";
    }
    EXPECT_EQ(run("file.newNote"), QStringList{page(PageOperation::newNote)});
}

TEST_F(CommandBindingsTest, DuplicateKeysPlaceADecorationWhileTheNotesTextHasTheKeyboard) {
    EXPECT_EQ(run("list.duplicate"), QStringList{page(PageOperation::duplicateNote)});
    host->pane.typing = true;
    EXPECT_EQ(run("list.duplicate"), QStringList{QStringLiteral("pane:%1").arg(int(PaneOperation::openStickerPanel))});
    host->hasPane = false;
    EXPECT_EQ(run("list.duplicate"), QStringList{page(PageOperation::duplicateNote)});
}

TEST_F(CommandBindingsTest, KindChangesWithoutAPaneAndBoldWithoutANoteIsStillRecent) {
    host->hasPane = false;
    EXPECT_EQ(run("editor.changeKind"), QStringList{page(PageOperation::showKindPicker)});
    EXPECT_TRUE(run("view.toggleToolbox").isEmpty());
    EXPECT_TRUE(run("file.viewHistory").isEmpty());

    host->currentNote = false;
    EXPECT_TRUE(run("editor.toggleBold").isEmpty());
    ASSERT_FALSE(registry.recentCommands().isEmpty());
    EXPECT_EQ(registry.recentCommands().first().id, QStringLiteral("editor.toggleBold"));

    host->hasPane = true;
    EXPECT_EQ(run("editor.toggleBold"), QStringList{"format:bold"});
    EXPECT_EQ(run("view.toggleToolbox"), QStringList{pane(PaneOperation::toggleToolbox)});
}

TEST_F(CommandBindingsTest, GhostTextRunTwiceRestoresTheSavedSetting) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("app_settings.json"));
    SettingsService store(path);
    host->store = &store;
    host->settings.aiGhostTextEnabled = true;
    auto saved = [&path](const QString& filter) {
        QProcess jq;
        jq.start(QStringLiteral("jq"), {QStringLiteral("-r"), filter, path});
        EXPECT_TRUE(jq.waitForFinished(10000));
        EXPECT_EQ(jq.exitCode(), 0) << jq.readAllStandardError().toStdString();
        return QString::fromUtf8(jq.readAllStandardOutput()).trimmed();
    };

    run("ai.toggleGhostText");
    EXPECT_EQ(saved(QStringLiteral(".app.ai.ghostTextEnabled")), QStringLiteral("false"));
    run("ai.toggleGhostText");
    EXPECT_EQ(saved(QStringLiteral(".app.ai.ghostTextEnabled")), QStringLiteral("true"));

    run("ai.toggleRagWriting");
    EXPECT_EQ(saved(QStringLiteral(".app.ai.ragWritingEnabled")), QStringLiteral("true"));
    run("ai.toggleTagAssistant");
    EXPECT_EQ(saved(QStringLiteral(".app.tagAssistantEnabled")), QStringLiteral("false"));
    EXPECT_TRUE(host->log.isEmpty()) << "the switches look up no pane";
}

TEST_F(CommandBindingsTest, BackupPostsItsOutcomeEitherWay) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });

    host->vault.reset();
    run("vault.backup");
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.isEmpty()) << "no vault open: nothing";

    QTemporaryDir vault;
    QFile file(QDir(vault.path()).filePath(QStringLiteral("mk.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    host->vault = vault.path();
    run("vault.backup");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !posted.isEmpty(); }, 20000));
    EXPECT_EQ(posted, QStringList{"saved: Backup completed"});
    EXPECT_FALSE(QDir(QDir(home.path()).filePath(QStringLiteral("tessiknotesBackups")))
                     .entryList({QStringLiteral("*.nbk")}, QDir::Files)
                     .isEmpty());

    posted.clear();
    host->vault = QDir(vault.path()).filePath(QStringLiteral("gone"));
    run("vault.backup");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !posted.isEmpty(); }, 20000));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted.first().startsWith(QStringLiteral("error: Backup failed: The vault folder does not exist")))
        << posted.first().toStdString();
}

TEST_F(CommandBindingsTest, CallbacksMustMatchTheTableAndDieWithTheHost) {
    CommandCallbacks callbacks = globalCommandCallbacks(host);
    callbacks.removeLast();
    EXPECT_THROW(CommandBindingContext::instance().bindGlobalCommands(callbacks), ArgumentError);
    callbacks = globalCommandCallbacks(host);
    callbacks << std::pair{QStringLiteral("no.such"), std::function<void()>([] {})};
    EXPECT_THROW(CommandBindingContext::instance().bindGlobalCommands(callbacks), ArgumentError);
    callbacks = editorCommandCallbacks(host);
    callbacks[3].second = nullptr;
    EXPECT_THROW(CommandBindingContext::instance().bindEditorCommands(callbacks), ArgumentError);

    // Refused lists bound nothing: the handlers are still the host's.
    EXPECT_EQ(run("file.newNote"), QStringList{page(PageOperation::newNote)});

    std::weak_ptr<FakeHost> weak = host;
    host.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(registry.execute(QStringLiteral("file.newNote"))) << "still bound, acting on nothing";
}

}  // namespace command_bindings_test
