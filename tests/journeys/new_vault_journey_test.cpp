// Making a vault through the welcome screen's create dialog: the storage
// field's message follows what the field shows as the name changes, and a
// vault whose creation was left at its password (the application ended
// there) is made again under the same name. In both languages.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <csignal>
#include <sys/types.h>

namespace journeys::new_vault {

const QString kPassword = QStringLiteral("second-try-works-8");

struct Texts {
    QString alreadyAVault;
    QString willBeCreated;
};

Texts textsFor(const QString& locale) {
    if (locale == QLatin1String("zh")) return {QStringLiteral("该目录已经是一个笔记库"), QStringLiteral("目录将自动创建")};
    return {QStringLiteral("This directory is already a vault"), QStringLiteral("Directory will be created automatically")};
}

void typeName(AppRun& app, const QString& name) {
    app.click(QStringLiteral("nameFieldInput"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(name);
    app.waitFor(QStringLiteral("pathField"), [&name](const Item& i) { return i.text.endsWith(QLatin1Char('/') + name); });
}

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The key file's salt: what the vault's password is derived with.
std::string saltOf(const QString& vault) {
    const std::optional<Json> mk = json::parse(contentOf(vault + QStringLiteral("/mk.json")));
    return mk && mk->is_object() ? mk->value("salt", std::string()) : std::string();
}

class NewVaultJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(NewVaultJourney, AVaultLeftAtItsPasswordIsMadeAgainUnderItsName) {
    const QString locale = QLatin1String(GetParam());
    const Texts texts = textsFor(locale);
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    // A vault folder already there under the first name the user tries.
    ASSERT_TRUE(QDir().mkpath(j.folders().vault(QStringLiteral("Taken")) + QStringLiteral("/notes")));
    const QString plans = j.folders().vault(QStringLiteral("Plans"));
    std::string saltLeft;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a taken name is refused under the storage field", [&] {
            app->click(QStringLiteral("getStartedButton"));
            typeName(*app, QStringLiteral("Taken"));
            app->click(QStringLiteral("createButton"));
            app->waitFor(QStringLiteral("pathFieldError"), [&](const Item& i) { return i.text == texts.alreadyAVault; });
        });
        j.step("the message follows the name to a new folder", [&] {
            typeName(*app, QStringLiteral("Plans"));
            app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> status = m.shown(QStringLiteral("statusText"));
                    return !m.shown(QStringLiteral("pathFieldError")) && status && status->text == texts.willBeCreated;
                },
                QStringLiteral("no message under the storage field, and the status line for a new folder"));
        });
        j.step("closing the window at the password step asks over it", [&] {
            app->click(QStringLiteral("createButton"));
            app->waitFor(QStringLiteral("passwordFieldInput"));
            app->key(QStringLiteral("alt+F4"));
            app->waitFor(QStringLiteral("quitCancel"));
        });
        j.step("its Cancel is reached and the password form stays", [&] {
            app->click(QStringLiteral("quitCancel"));
            app->waitGone(QStringLiteral("quitDialog"));
            app->waitFor(QStringLiteral("passwordFieldInput"));
        });
        j.step("the application ends at the password step", [&] {
            // With no tear-down of its own, as when the desktop ends a window
            // that does not close or the machine goes down.
            ::kill(pid_t(app->pid()), SIGKILL);
            EXPECT_EQ(app->waitForExit(30000), -1);
            saltLeft = saltOf(plans);
            check(!saltLeft.empty() && !QFileInfo::exists(plans + QStringLiteral("/index.json.enc")),
                  QStringLiteral("the folder left: ") +
                      QDir(plans).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' '));
        });
        app = &j.start();
        j.step("the same name is accepted again", [&] {
            app->click(QStringLiteral("getStartedButton"));
            typeName(*app, QStringLiteral("Plans"));
            app->waitFor(QStringLiteral("statusText"), [&](const Item& i) { return i.text == texts.willBeCreated; });
        });
        j.step("and the vault is made there", [&] { fillCreateDialog(*app, QStringLiteral("Plans"), kPassword); });
        EXPECT_EQ(quit(*app), 0);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        j.step("it opens with its password, on the key file made the first time", [&] {
            const VaultDump vault = readVault(plans, kPassword);
            check(vault.notes().isEmpty(), QStringLiteral("the new vault holds notes"));
            check(saltOf(plans) == saltLeft, QStringLiteral("the key file was made anew"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, NewVaultJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::new_vault
