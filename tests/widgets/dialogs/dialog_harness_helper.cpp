// Opens one vault dialog in a window, for screenshots and walks by hand:
//   dialog_harness_helper DIALOG [--dark] [--zh] [--size WxH] [--failures N]
//                         [--paper #RRGGBB] [--vault FOLDER]
// DIALOG: create unlock setNotePassword unlockNote enterOldMaster setNewMaster
//         removeNotePassword recoveryInput recoverySetup recoverySetupMandatory aiDataFlowConsent
//         createVault openVault [--cloud] copyTo moveTo (the picker, over --vaults)
//         newVault (a new vault's password and first recovery key, created in
//         --vault)
//         welcome (the full-screen welcome over --vaults, recent vaults from
//         --recent; creating a vault there runs the new user's whole path)
// The result is printed when the dialog closes.
#include "foundation/crypto/recovery_key.h"
#include "core/unlock_throttle/unlock_throttle.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_recovery_key.h"
#include "theme/theme_config.h"
#include "widgets/dialogs/harness_window.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "widgets/dialogs/ai_data_flow_consent_dialog.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "widgets/dialogs/vault_picker_dialog.h"
#include "ui/vault/vault_onboarding.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

void print(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString describe(const MasterPasswordResult& r) {
    return QStringLiteral("password=%1 goBack=%2 hint=%3")
        .arg(r.password ? QStringLiteral("(%1 chars)").arg(r.password->size()) : QStringLiteral("none"))
        .arg(r.goBack)
        .arg(r.hint.value_or(QStringLiteral("none")));
}

QCoro::Task<void> run(QQuickItem* page, QString which, QCommandLineParser* args) {
    using M = MasterPasswordMode;
    const QHash<QString, M> modes{{QStringLiteral("create"), M::create},
                                  {QStringLiteral("unlock"), M::unlock},
                                  {QStringLiteral("setNotePassword"), M::setNotePassword},
                                  {QStringLiteral("unlockNote"), M::unlockNote},
                                  {QStringLiteral("enterOldMaster"), M::enterOldMaster},
                                  {QStringLiteral("setNewMaster"), M::setNewMaster}};
    if (modes.contains(which)) {
        MasterPasswordDialogOptions o;
        o.vaultName = QStringLiteral("Personal Notes");
        o.passwordHint = QStringLiteral("the usual one");
        if (args->isSet(QStringLiteral("paper"))) o.paperColorHex = args->value(QStringLiteral("paper"));
        const int failures = args->value(QStringLiteral("failures")).toInt();
        if (failures > 0) o.initialThrottleState = ThrottleState{failures, std::chrono::seconds(failures >= 5 ? 5 : 0)};
        if (MasterPasswordDialogState::isVerificationMode(modes[which])) {
            o.onValidate = [](QString password) -> QCoro::Task<std::optional<QString>> {
                if (password == QStringLiteral("secret")) co_return std::nullopt;
                co_return bilingual(QStringLiteral("Incorrect password. Please try again."),
                                    QStringLiteral("密码不正确，请重试。"));
            };
            o.hasRecoveryKey = true;
            o.onUseRecoveryKey = [] { print(QStringLiteral("recovery key chosen")); };
        }
        const MasterPasswordResult r = co_await showMasterPasswordDialog(page, modes[which], o);
        print(describe(r));
        co_return;
    }
    if (which == QStringLiteral("aiDataFlowConsent")) {
        const bool consented = co_await showAiDataFlowConsentDialog(page);
        print(QStringLiteral("consented=%1").arg(consented));
        co_return;
    }
    if (which == QStringLiteral("removeNotePassword")) {
        auto check = [](QString password) -> QCoro::Task<std::optional<QString>> {
            if (password == QStringLiteral("secret")) co_return std::nullopt;
            co_return bilingual(QStringLiteral("Incorrect note password. Please try again."),
                                QStringLiteral("笔记密码不正确，请重试。"));
        };
        std::optional<QString> paper;
        if (args->isSet(QStringLiteral("paper"))) paper = args->value(QStringLiteral("paper"));
        const bool removed = co_await showRemoveNotePasswordDialog(page, check, QStringLiteral("a hint"), paper);
        print(QStringLiteral("removed=%1").arg(removed));
        co_return;
    }
    if (which == QStringLiteral("recoverySetup") || which == QStringLiteral("recoverySetupMandatory")) {
        const bool ok = co_await showRecoveryKeySetupDialog(page, RecoveryKey::encode(RecoveryKey::generate()),
                                                            which == QStringLiteral("recoverySetupMandatory"));
        print(QStringLiteral("confirmed=%1").arg(ok));
        co_return;
    }
    if (which == QStringLiteral("recoveryInput")) {
        const bool reset = co_await showRecoveryKeyInputDialog(page, QStringLiteral("/tmp/harness-vault"));
        print(QStringLiteral("reset=%1").arg(reset));
        co_return;
    }
    if (which == QStringLiteral("createVault")) {
        const std::optional<CreateVaultResult> r = co_await showCreateVaultDialog(page, args->value(QStringLiteral("vaults")));
        print(r ? QStringLiteral("name=%1 path=%2").arg(r->name, r->path) : QStringLiteral("cancelled"));
        co_return;
    }
    if (which == QStringLiteral("openVault")) {
        const QStringList recent = args->values(QStringLiteral("recent"));
        // "Sync from Cloud" only with --cloud: the app offers it once cloud sync exists.
        std::function<void()> cloud;
        if (args->isSet(QStringLiteral("cloud"))) cloud = [] { print(QStringLiteral("cloud asked")); };
        const std::optional<QString> r =
            co_await showOpenVaultDialog(page, args->value(QStringLiteral("vaults")), cloud, recent);
        print(QStringLiteral("path=%1").arg(r.value_or(QStringLiteral("none"))));
        co_return;
    }
    if (which == QStringLiteral("copyTo") || which == QStringLiteral("moveTo")) {
        VaultPickerDeps deps;
        const QStringList recent = args->values(QStringLiteral("recent"));
        deps.listRecent = [recent]() -> QCoro::Task<QStringList> { co_return recent; };
        const std::optional<VaultPickerResult> r = co_await showVaultPickerDialog(
            page, args->value(QStringLiteral("vault")),
            which == QStringLiteral("moveTo") ? VaultTransferMode::move : VaultTransferMode::copy,
            args->value(QStringLiteral("notes")).toInt(), deps);
        print(r ? QStringLiteral("target=%1 key=%2 preserve=%3").arg(r->path).arg(r->masterKey.has_value()).arg(r->preserveCreationDate)
                : QStringLiteral("cancelled"));
        co_return;
    }
    if (which == QStringLiteral("newVault")) {
        const QString folder = args->value(QStringLiteral("vault"));
        const MasterPasswordResult chosen = co_await showMasterPasswordDialog(page, M::create);
        print(describe(chosen));
        if (!chosen.isSuccess()) co_return;
        const QString password = *chosen.password;
        auto repo = EncryptedRepo::create(
            [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
        co_await repo->init(folder);
        co_await repo->setVaultPasswordHint(chosen.hint);
        const QString key = co_await repo->recoveryKey().setupRecoveryKey();
        const bool ok = co_await showRecoveryKeySetupDialog(page, key);
        print(QStringLiteral("vault created in %1, recovery key confirmed=%2").arg(folder).arg(ok));
        co_return;
    }
    print(QStringLiteral("unknown dialog ") + which);
}

const char* kGate = R"(
import QtQuick
import QtQuick.Controls.Basic
import Tessik
Rectangle {
    id: gate
    required property VaultWelcomeScreenState welcome
    property string libraryText: ""
    anchors.fill: parent
    color: welcome.theme.dark ? "#1B1C18" : "#F9FAF3"
    Flickable {
        visible: gate.libraryText === ""
        anchors.fill: parent
        contentHeight: column.height + 64
        Column {
            id: column
            width: Math.min(480, gate.width - 32)
            x: (gate.width - width) / 2
            y: 32
            spacing: 20
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                TesLeafIcon { size: 56; anchors.horizontalCenter: parent.horizontalCenter }
                Label { text: "Tessik Notes"; font.pixelSize: 28; font.weight: Font.Black; color: gate.welcome.theme.onSurface; anchors.horizontalCenter: parent.horizontalCenter }
                Label { text: gate.welcome.texts.tagline; font.pixelSize: 14; color: gate.welcome.theme.onSurfaceVariant; anchors.horizontalCenter: parent.horizontalCenter }
            }
            VaultWelcomeScreen { width: parent.width; welcome: gate.welcome }
        }
    }
    Label {
        visible: gate.libraryText !== ""
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        text: gate.libraryText
        font.pixelSize: 18
        color: gate.welcome.theme.onSurface
    }
}
)";

// A new user's path from the welcome screen: the folder, the password typed
// twice with a hint, the vault created with its label, its first recovery key.
QCoro::Task<void> createFromWelcome(QQuickItem* page, QObject* gate, QString name, QString path) {
    if (!QDir().mkpath(path)) {
        print(QStringLiteral("Failed to create directory: ") + path);
        co_return;
    }
    const MasterPasswordResult chosen = co_await showMasterPasswordDialog(page, MasterPasswordMode::create);
    print(describe(chosen));
    if (!chosen.isSuccess()) co_return;
    const QString password = *chosen.password;
    auto repo = EncryptedRepo::create(
        [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
    co_await repo->init(path);
    co_await repo->setVaultPasswordHint(chosen.hint);
    QDir().mkpath(QDir(path).filePath(QStringLiteral(".sync")));
    QFile label(QDir(path).filePath(QStringLiteral(".sync/vault.label")));
    if (label.open(QIODevice::WriteOnly)) label.write(name.toUtf8());
    label.close();
    const QString key = co_await repo->recoveryKey().setupRecoveryKey();
    co_await showRecoveryKeySetupDialog(page, key);
    print(QStringLiteral("Created and opened: ") + name);
    gate->setProperty("libraryText", bilingual(QStringLiteral("Created and opened: %1\nThe library is empty.").arg(name),
                                               QStringLiteral("已创建并打开：%1\n笔记库是空的。").arg(name)));
}

void showWelcome(QQmlEngine& engine, QQuickItem* page, QCommandLineParser& args) {
    auto* state = new VaultWelcomeScreenState;
    state->setVaultsRoot(args.value(QStringLiteral("vaults")));
    state->setRecentVaults(args.values(QStringLiteral("recent")));
    state->setCompact(true);  // the gate draws the brand header
    QQmlComponent component(&engine);
    component.setData(kGate, QUrl(QStringLiteral("qrc:/harness/Gate.qml")));
    QObject* made = component.createWithInitialProperties({{QStringLiteral("welcome"), QVariant::fromValue(state)}});
    auto* gate = qobject_cast<QQuickItem*>(made);
    if (!gate) {
        print(component.errorString());
        return;
    }
    gate->setParentItem(page);
    gate->setParent(page);
    state->setParent(gate);
    QObject::connect(state, &VaultWelcomeScreenState::createRequested, gate, [page, gate](const QString& n, const QString& p) {
        QCoro::connect(createFromWelcome(page, gate, n, p), gate, [] {});
    });
    QObject::connect(state, &VaultWelcomeScreenState::openRecentRequested, gate,
                     [](const QString& p) { print(QStringLiteral("open recent ") + p); });
    QObject::connect(state, &VaultWelcomeScreenState::openOtherRequested, gate, [page, state] {
        QCoro::connect(showOpenVaultDialog(page, state->vaultsRoot(), {}, state->recentVaults()), page,
                       [](std::optional<QString> p) { print(QStringLiteral("open ") + p.value_or(QStringLiteral("none"))); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument(QStringLiteral("dialog"), QStringLiteral("which dialog"));
    args.addOption({QStringLiteral("dark"), QStringLiteral("dark theme")});
    args.addOption({QStringLiteral("zh"), QStringLiteral("Chinese texts")});
    args.addOption({QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"), QStringLiteral("1000x700")});
    args.addOption({QStringLiteral("failures"), QStringLiteral("stored failures"), QStringLiteral("N"), QStringLiteral("0")});
    args.addOption({QStringLiteral("paper"), QStringLiteral("note paper colour"), QStringLiteral("hex")});
    args.addOption({QStringLiteral("vault"), QStringLiteral("folder of a new or the open vault"), QStringLiteral("folder")});
    args.addOption({QStringLiteral("vaults"), QStringLiteral("folder of vaults"), QStringLiteral("folder"), QDir::tempPath()});
    args.addOption({QStringLiteral("recent"), QStringLiteral("a recent vault (repeatable)"), QStringLiteral("folder")});
    args.addOption({QStringLiteral("notes"), QStringLiteral("notes transferred"), QStringLiteral("N"), QStringLiteral("1")});
    args.addOption({QStringLiteral("cloud"), QStringLiteral("offer Sync from Cloud in the open dialog")});
    args.process(app);
    const QString which = args.positionalArguments().value(0, QStringLiteral("create"));

    // Nothing here may touch the real support folder or keychain.
    QTemporaryDir support;
    AppPaths::setSupportDirOverride(support.path());
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    setInterfaceChinese(args.isSet(QStringLiteral("zh")));
    const bool dark = args.isSet(QStringLiteral("dark"));
    DialogTheme::setAppThemeSource([dark] { return dark ? QVTheme::getDarkTheme() : QVTheme::getLightTheme(); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("dark"), dark);
    engine.loadData(harness_window::kQml);
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    const QStringList size = args.value(QStringLiteral("size")).split(QLatin1Char('x'));
    window->resize(size.value(0).toInt(), size.value(1).toInt());
    auto* page = window->findChild<QQuickItem*>(QStringLiteral("page"));

    if (which == QStringLiteral("welcome")) {
        showWelcome(engine, page, args);
        return app.exec();
    }
    QTimer::singleShot(300, &app, [&] {
        QCoro::connect(run(page, which, &args), &app, [] { QTimer::singleShot(400, qApp, &QCoreApplication::quit); });
    });
    return app.exec();
}
