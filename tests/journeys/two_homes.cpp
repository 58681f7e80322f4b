#include "journeys/two_homes.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QCryptographicHash>
#include <QtNetwork/QSslCertificate>

namespace journeys::two_homes {

QList<Params> allParams() {
    return {{Backend::webdav, {"en"}}, {Backend::webdav, {"zh"}}, {Backend::folder, {"en"}}, {Backend::folder, {"zh"}}};
}

std::string paramName(const Params& p) {
    return std::string(p.backend == Backend::webdav ? "webdav_" : "folder_") + p.language.locale;
}

Item titleRow(AppRun& app, const QString& title, int timeoutMs) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("tileTitle"), title)).has_value(); },
                  QStringLiteral("the row of ") + title, timeoutMs);
    return *hit;
}

Item paragraph(AppRun& app, const QString& start, int timeoutMs) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
            if (b.text.startsWith(start)) {
                hit = b;
                return true;
            }
        }
        return false;
    }, QStringLiteral("the paragraph ") + start, timeoutMs);
    return *hit;
}

bool showsParagraph(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == text) return true;
    }
    return false;
}

std::optional<Item> conflictMarkOf(const ItemMap& m, const Item& row) {
    for (const Item& mark : m.all(QStringLiteral("conflictMark"))) {
        if (mark.visible && mark.rect.top() < row.rect.bottom() && mark.rect.bottom() > row.rect.top()) return mark;
    }
    return std::nullopt;
}

void chooseFromMenu(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
}

void waitForSnack(AppRun& app, const QString& prefix, qint64 mark, int timeoutMs) {
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& i : m.all(QStringLiteral("snackBar"))) {
            if (i.visible && i.text.startsWith(prefix)) return true;
        }
        for (const PassingText& p : m.passing()) {
            if (p.number > mark && p.text.startsWith(prefix)) return true;
        }
        return false;
    }, QStringLiteral("the message ") + prefix, timeoutMs);
}

void keepShot(Journey& j, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty()) j.desktop().screenshot(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// ---- The two devices ---------------------------------------------------------------------

TwoHomes::TwoHomes(Backend backend, Language language, bool tls)
    : backend(backend), lang(language), tls(tls), drive_(inMemoryFolderTemplate()) {
    if (backend == Backend::webdav) {
        server_ = std::make_unique<sync_test::ApacheDavServer>(tls);
        QString why;
        check(server_->start(&why), QStringLiteral("Apache did not start: ") + why);
    } else {
        // Beside the users' folders, on the same file system as they are.
        shared_ = QDir(drive_.path()).filePath(QStringLiteral("Drive"));
        QDir().mkpath(shared_);
    }
    for (Journey* j : {&a, &b}) writeAppSettings(j->folders(), Json{{"locale", lang.locale}});
}

TwoHomes::~TwoHomes() = default;

QString TwoHomes::missing(Backend backend) {
    return backend == Backend::webdav ? sync_test::ApacheDavServer::missing() : QString();
}

QString TwoHomes::remoteFolder() const { return server_ ? server_->davFolder() : shared_; }

QString TwoHomes::serverFingerprint() const {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(server_->certificateFile());
    check(certs.size() == 1, QStringLiteral("the server's certificate"));
    QStringList pairs;
    const QString hex = QString::fromLatin1(certs[0].digest(QCryptographicHash::Sha256).toHex()).toUpper();
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) pairs << hex.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

void TwoHomes::type(AppRun& app, const QString& text) {
    static const QRegularExpression marked(QStringLiteral("[0-9-]"));
    QStringList& words = &app == appA ? typedA_ : typedB_;
    for (const QString& w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (w.contains(marked) && !words.contains(w)) words << w;
    }
    app.type(text);
}

void TwoHomes::appendTo(AppRun& app, const QString& start, const QString& text) {
    // An editor that has just been built may not take the first click.
    for (int attempt = 0;; ++attempt) {
        app.click(paragraph(app, start));
        try {
            app.waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.focus && b.text.startsWith(start)) return true;
                }
                return false;
            }, QStringLiteral("the caret in ") + start, 4000);
            break;
        } catch (const JourneyFailure&) {
            if (attempt == 4) throw;
        }
    }
    app.key(QStringLiteral("End"));
    type(app, text);
    paragraph(app, start + text);
}

void TwoHomes::writeNote(AppRun& app, const QString& title, const QStringList& paragraphs) {
    newNoteWithTheCaretInItsBody(app);
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) app.key(QStringLiteral("Return"));
        type(app, paragraphs[i]);
    }
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.click(paragraph(app, paragraphs.first()));
    titleRow(app, title);
}

void TwoHomes::openNote(AppRun& app, const QString& title, const QString& notePassword) {
    // Until the editor shows the row's note, its paragraphs are the note shown
    // before: text aimed at them (many notes share a first line) lands there.
    // A note kept out of the editor shows the pane's message instead, which
    // its journey reads; one already shown says nothing of this click.
    const bool keptOutBefore = app.map().shown(QStringLiteral("paneQuarantine")).has_value();
    const auto showing = [&](const ItemMap& m) {
        const std::optional<Item> field = m.shown(QStringLiteral("titleField"));
        return (field && field->text == title) || (!keptOutBefore && m.shown(QStringLiteral("paneQuarantine")));
    };
    const auto shown = [&] { app.waitUntil(showing, QStringLiteral("the editor showing ") + title, 30000); };
    // A list that moved between the read of the row and the click (it scrolled
    // back, a panel above it grew) took the click on the row beside it, whose
    // note then stayed: the row is clicked again where it now stands.
    Item row = titleRow(app, title);
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.click(row);
        std::optional<Item> moved;
        app.waitUntil(
            [&](const ItemMap& now) {
                if (showing(now) || now.shown(QStringLiteral("masterPasswordDialog"))) return true;
                moved = shownWithText(now, QStringLiteral("tileTitle"), title);
                if (moved && moved->rect == row.rect) moved.reset();
                return moved.has_value();
            },
            QStringLiteral("the editor showing ") + title, 30000);
        if (!moved) break;
        // A click that hit opens the note wherever its row then went.
        try {
            app.waitUntil([&](const ItemMap& now) { return showing(now) || now.shown(QStringLiteral("masterPasswordDialog")); },
                          QStringLiteral("the editor showing ") + title, 3000);
            break;
        } catch (const JourneyFailure&) {
        }
        const std::optional<Item> settled = shownWithText(app.settledMap(), QStringLiteral("tileTitle"), title);
        row = settled ? *settled : titleRow(app, title);
    }
    if (notePassword.isEmpty()) return shown();
    try {
        app.waitFor(QStringLiteral("masterPasswordDialog"), {}, 5000);
    } catch (const JourneyFailure&) {
        return shown();
    }
    typeInto(app, QStringLiteral("passwordFieldInput"), notePassword);
    app.key(QStringLiteral("Return"));
    app.waitGone(QStringLiteral("masterPasswordDialog"), 30000);
    shown();
}

void TwoHomes::openSyncSection(AppRun& app) {
    app.click(QStringLiteral("activityVaultCenter"));
    app.waitFor(QStringLiteral("maintenancePanel"));
    app.click(QStringLiteral("maintenanceNav_sync"));
}

void TwoHomes::closeVaultCenter(AppRun& app) {
    app.click(QStringLiteral("maintenanceClose"));
    app.waitGone(QStringLiteral("maintenancePanel"));
}

void TwoHomes::syncNow(AppRun& app, const QString& until) {
    openSyncSection(app);
    app.click(journeys::syncNowButton(app, lang.locale));
    if (until == QLatin1String("conflict")) {
        app.waitFor(QStringLiteral("maintenanceViewConflicts"), {}, 60000);
    } else {
        app.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == syncedText(); }, 60000);
    }
    closeVaultCenter(app);
}

void TwoHomes::setUpSyncOnA() {
    AppRun& app = *appA;
    if (backend == Backend::webdav) {
        openSyncSection(app);
        typeInto(app, QStringLiteral("maintenanceWebdavUrlInput"), server_->baseUrl());
        typeInto(app, QStringLiteral("maintenanceWebdavUserInput"), server_->user);
        typeInto(app, QStringLiteral("maintenanceWebdavPasswordInput"), server_->password);
        qint64 mark = app.passingMark();
        app.click(QStringLiteral("maintenanceTestConnect"));
        if (tls) {
            // Offered by its fingerprint, trusted only when the user says so.
            app.waitFor(QStringLiteral("maintenanceCertFingerprint"),
                        [&](const Item& i) { return i.text == QStringLiteral("SHA-256: ") + serverFingerprint(); }, 40000);
            keepShot(a, QStringLiteral("self_signed_vault_center_%1").arg(QLatin1String(lang.locale)));
            mark = app.passingMark();
            app.click(scrollWithin(app, a.desktop(), QStringLiteral("maintenanceContent"), QStringLiteral("maintenanceTrustCertificate")));
        }
        app.waitGone(QStringLiteral("maintenancePanel"), 40000);
        waitForSnack(app, lang.t("Sync configured. Starting first sync…", "同步已配置，开始首次同步…"), mark);
        syncNow(app);
        return;
    }
    app.click(QStringLiteral("activitySettings"));
    app.click(app.waitFor(QStringLiteral("settingsNav_sync")));
    app.click(app.waitFor(QStringLiteral("settingsSyncProviderBox")));
    app.click(app.waitFor(QStringLiteral("settingsSyncProviderBox_local_folder")));
    typeInto(app, QStringLiteral("settingsLocalFolderInput"), shared_);
    app.waitFor(QStringLiteral("settingsLocalFolderInput"), [&](const Item& i) { return i.text == shared_; });
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
    openSyncSection(app);
    const Item enable = app.waitFor(QStringLiteral("maintenanceSyncEnabled"));
    app.clickAt(enable, QPoint(enable.rect.width() - 28, enable.rect.height() / 2));
    app.click(journeys::syncNowButton(app, lang.locale));
    app.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == syncedText(); }, 60000);
    closeVaultCenter(app);
}

void TwoHomes::cloneOnB() {
    AppRun& app = *appB;
    app.click(QStringLiteral("firstRunCloudButton"));
    app.waitFor(QStringLiteral("cloudSyncWizard"));
    if (backend == Backend::webdav) {
        typeInto(app, QStringLiteral("wizardUrlInput"), server_->baseUrl());
        typeInto(app, QStringLiteral("wizardUserInput"), server_->user);
        typeInto(app, QStringLiteral("wizardPasswordInput"), server_->password);
    } else {
        app.click(QStringLiteral("wizardProvider"));
        app.click(app.waitFor(QStringLiteral("wizardProvider_local_folder")));
        typeInto(app, QStringLiteral("wizardExternalFolderInput"), shared_);
    }
    app.click(QStringLiteral("wizardTest"));
    if (tls) {
        app.waitFor(QStringLiteral("wizardCertFingerprint"),
                    [&](const Item& i) { return i.text == QStringLiteral("SHA-256: ") + serverFingerprint(); }, 40000);
        app.click(app.waitFor(QStringLiteral("wizardTrustCertificate")));
    }
    app.click(app.waitFor(QStringLiteral("wizardVault_0"), [&](const Item& i) { return i.text == vaultName; }, 40000));
    app.click(app.waitFor(QStringLiteral("wizardNext"), [](const Item& i) { return i.enabled; }));
    app.waitFor(QStringLiteral("wizardPath"), [&](const Item& i) { return i.text.endsWith(QLatin1Char('/') + vaultName); });
    app.click(QStringLiteral("wizardStartSync"));
    app.waitFor(QStringLiteral("masterPasswordDialog"), {}, 40000);
    const qint64 mark = app.passingMark();
    typeInto(app, QStringLiteral("passwordFieldInput"), password);
    app.key(QStringLiteral("Return"));
    waitForSnack(app, lang.t("Sync \"", "同步「") + vaultName, mark);
    // The newest note opens by itself: with its own password it asks first.
    // Only that dialog is cancelled: the vault's own may still be fading out,
    // and a click meant for it lands on what is beneath.
    const QString unlockNote = lang.t("Unlock Note", "解锁笔记");
    try {
        app.waitFor(QStringLiteral("dialogTitle"), [&](const Item& i) { return i.text == unlockNote; }, 3000);
        app.click(QStringLiteral("dismissButton"));
        app.waitGone(QStringLiteral("masterPasswordDialog"));
    } catch (const JourneyFailure&) {
    }
}

void TwoHomes::run(const std::function<void()>& beforeSync, const std::function<void()>& body) {
    a.run([&] {
        appA = &a.start();
        a.step("the first device makes the vault and its notes", [&] {
            createVault(*appA, vaultName, password);
            if (beforeSync) beforeSync();
        });
        a.step("it sets sync up and syncs", [&] { setUpSyncOnA(); });
        b.run([&] {
            appB = &b.start(environmentB);
            b.step("the second device clones the vault", [&] { cloneOnB(); });
            body();
            b.step("the second device quits", [&] { check(quit(*appB) == 0, QStringLiteral("B's exit code")); });
        });
        a.step("the first device quits", [&] { check(quit(*appA) == 0, QStringLiteral("A's exit code")); });
    });
    checkTypedWordsKept(vaultA(), vaultB());
}

// ---- Nothing typed is lost or kept in the clear ------------------------------------------

namespace {

Json vaultTexts(const QString& folder, const QString& password, const QStringList& notePasswords) {
    QProcess p;
    p.start(programPath(QStringLiteral("vault_dump_helper")), {QStringLiteral("--texts"), folder});
    check(p.waitForStarted(10000), QStringLiteral("the vault reader did not start"));
    p.write(password.toUtf8() + '\n');
    for (const QString& np : notePasswords) p.write(np.toUtf8() + '\n');
    p.closeWriteChannel();
    check(p.waitForFinished(60000), QStringLiteral("the vault reader did not end"));
    check(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
          QStringLiteral("the vault reader failed on %1: %2").arg(folder, QString::fromUtf8(p.readAllStandardError())));
    const std::optional<Json> json = json::parse(p.readAllStandardOutput());
    check(json && json->is_object(), QStringLiteral("the vault reader printed no JSON"));
    return *json;
}

// Files under the folder whose bytes hold the text.
QStringList filesHolding(const QString& folder, const QByteArray& text) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) out << f.fileName();
    }
    return out;
}

}  // namespace

void TwoHomes::checkTypedWordsKept(const QString& vaultOfA, const QString& vaultOfB) {
    struct Device {
        const char* name;
        const QStringList& typed;
        QString vault;
    };
    const Device devices[] = {{"A", typedA_, vaultOfA}, {"B", typedB_, vaultOfB}};
    QStringList folders{remoteFolder()};
    for (Journey* j : {&a, &b}) folders << j->folders().home << j->folders().support << j->folders().runtime;
    QStringList problems;
    for (const Device& d : devices) {
        const Json texts = vaultTexts(d.vault, password, notePasswords);
        for (const QString& word : d.typed) {
            bool kept = false;
            for (const char* part : {"notes", "trash", "conflicts", "history"}) {
                for (const Json& t : texts[part]) kept = kept || json::toQ(t.get<std::string>()).contains(word);
            }
            if (!kept) problems << QStringLiteral("%1 typed \"%2\", which is in none of its notes, trash, conflict copies or history")
                                       .arg(QLatin1String(d.name), word);
            for (const QString& folder : folders) {
                for (const QString& file : filesHolding(folder, word.toUtf8())) {
                    problems << QStringLiteral("\"%1\" is in the clear in %2").arg(word, file);
                }
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace journeys::two_homes
