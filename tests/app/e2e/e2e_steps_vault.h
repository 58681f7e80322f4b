#pragma once
// Steps of the vault: a new user makes a vault from the welcome screen
// (name, password twice, hint, recovery key) and it opens on the page; a
// later start asks for its password on the unlock form and opens it again.
#include "e2e_driver.h"

#include "app/home_page/home_page_vault.h"
#include "core/vault/vault_identity.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace e2e::vault {

inline const QString kName = QStringLiteral("My Diary");
inline const QString kPassword = QStringLiteral("tulip-river-42");
inline const QString kHint = QStringLiteral("flowers by water");

inline QString vaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("TesVaults/") + kName);
}

// The dialogs' fields hold their text input under "input".
inline QCoro::Task<void> typeInto(Driver& d, QString field, QString text) {
    QQuickItem* box = d.item(field);
    Driver::check(box != nullptr, field + " is not there");
    QQuickItem* input = box->property("input").value<QQuickItem*>();
    if (!input) input = box;
    const QPoint at = input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint();
    QTest::mouseClick(d.window(), Qt::LeftButton, {}, at);
    auto focused = [input] { return input->hasActiveFocus(); };
    auto waiting = d.waitUntil(focused, field + " to take the focus");
    co_await std::move(waiting);
    d.type(text);
}

inline QCoro::Task<void> vaultCreated(Driver& d) {
    auto gate = [&d] { return d.page().screen() == QStringLiteral("gate"); };
    auto wait1 = d.waitUntil(gate, QStringLiteral("the welcome screen"));
    co_await std::move(wait1);
    co_await d.waitShown(QStringLiteral("getStartedButton"));
    d.click(QStringLiteral("getStartedButton"));
    co_await d.waitShown(QStringLiteral("createVaultDialog"));
    d.click(QStringLiteral("nameField"));
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.type(kName);
    auto named = [&d] { return d.item(QStringLiteral("pathField"))->property("text").toString().endsWith(kName); };
    auto wait2 = d.waitUntil(named, QStringLiteral("the path to follow the name"));
    co_await std::move(wait2);
    d.click(QStringLiteral("createButton"));

    co_await d.waitShown(QStringLiteral("masterPasswordDialog"));
    co_await typeInto(d, QStringLiteral("passwordField"), kPassword);
    co_await typeInto(d, QStringLiteral("confirmField"), kPassword);
    co_await typeInto(d, QStringLiteral("hintField"), kHint);
    d.click(QStringLiteral("confirmButton"));

    co_await d.waitShown(QStringLiteral("recoveryKeySetupDialog"), 30000);
    Driver::check(!d.item(QStringLiteral("recoveryKeyText"))->property("text").toString().isEmpty(),
                  QStringLiteral("no recovery key shown"));
    d.click(QStringLiteral("confirmRow"));
    d.click(QStringLiteral("okButton"));
    auto opened = [&d] { return d.page().screen() == QStringLiteral("main") && !d.shows(QStringLiteral("recoveryKeySetupDialog")); };
    auto wait3 = d.waitUntil(opened, QStringLiteral("the new vault to open"), 30000);
    co_await std::move(wait3);
    Driver::check(sameVault(d.page().vaultFolder().value_or(QString()), vaultFolder()), QStringLiteral("another folder opened"));
    Driver::check(d.page().listedNotes().isEmpty(), QStringLiteral("a new vault lists notes"));
    Driver::check(readVaultPasswordHint(vaultFolder()) == kHint, QStringLiteral("hint not kept"));
    Driver::check(vaultHasRecoveryKey(vaultFolder()), QStringLiteral("no recovery key stored"));
    Driver::check(displayNameFor(vaultFolder()) == kName, QStringLiteral("label is ") + displayNameFor(vaultFolder()));
}

inline QCoro::Task<void> vaultUnlocked(Driver& d) {
    co_await d.waitShown(QStringLiteral("bootstrapUnlockScreen"), 20000);
    auto focused = [&d] { return d.item(QStringLiteral("passwordField"))->hasActiveFocus(); };
    auto wait1 = d.waitUntil(focused, QStringLiteral("the password field to take the focus"));
    co_await std::move(wait1);
    Driver::check(d.item(QStringLiteral("vaultName"))->property("text").toString() == kName, QStringLiteral("vault name"));
    d.type(QStringLiteral("  ") + kPassword + QStringLiteral(" "));  // blanks around it are forgiven
    d.key(Qt::Key_Return);
    auto opened = [&d] { return d.page().screen() == QStringLiteral("main") && !d.page().listedNotes().isEmpty(); };
    auto wait2 = d.waitUntil(opened, QStringLiteral("the vault to open with its notes"), 30000);
    co_await std::move(wait2);
}

inline void addSteps(std::map<QString, Step>& table) {
    table[QStringLiteral("vault_created")] = vaultCreated;
    table[QStringLiteral("vault_unlocked")] = vaultUnlocked;
}

}  // namespace e2e::vault
