// Makes a vault of many notes for measuring the running app, the way the app
// itself creates notes, and a support folder whose settings open that vault
// at launch with one note restored in a tab, of 60 paragraphs or as many as
// asked. The password comes on standard input, never as an argument. Prints
// the opened note's file.
//
//   sample_vault_helper <support folder> <vault folder> <notes> [<paragraphs of the opened note>]
#include "core/app_settings/settings_service.h"
#include "core/vault/vault_registry.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_creation_service/note_creation_service.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

#include <cstdio>

namespace sample_vault {

// A few kinds of block per note, so that every index has something to take.
QString noteText(int i) {
    QStringList lines{QStringLiteral("# Weekly review %1").arg(i)};
    for (int k = 0; k < 4; ++k) {
        lines << QStringLiteral("- [ ] follow up on item %1 with the team").arg(k)
              << QStringLiteral("A paragraph of ordinary prose that a note would hold, line %1 of note %2.").arg(k).arg(i);
    }
    if (i % 7 == 0) lines << QStringLiteral("周报：本周完成了第 %1 项工作，下周继续。").arg(i);
    lines << QStringLiteral("> a closing quote");
    return lines.join(QLatin1Char('\n'));
}

// The note left open: long enough to fill the window.
QString openedText(int paragraphs) {
    QStringList lines{QStringLiteral("# The note left open")};
    for (int k = 0; k < paragraphs; ++k) {
        lines << QStringLiteral("Paragraph %1 of the note that stays open while the app sits idle.").arg(k);
    }
    return lines.join(QLatin1Char('\n'));
}

int run(const QString& support, const QString& vault, int count, int paragraphs) {
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) {
        std::fprintf(stderr, "no password on standard input\n");
        return 2;
    }
    auto repo = EncryptedRepo::create(
        [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; });
    coro::waitFor(repo->init(vault));

    NoteCreationService& creation = NoteCreationService::instance();
    const QStringList tags;
    QString opened;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const QString title = last ? QStringLiteral("The note left open") : QStringLiteral("Note %1").arg(i);
        NoteCreationResult made = coro::waitFor(creation.createInMemory(QStringLiteral("note"), tags, title, repo));
        if (last) opened = made.entry->file();
        PersistOptions options;
        options.deferIndexSave = true;
        options.initialContent = last ? openedText(paragraphs) : noteText(i);
        coro::waitFor(creation.persistToStorage(std::move(made), std::move(options)));
    }
    coro::waitFor(creation.awaitInflightPersists());
    coro::waitFor(repo->saveIndexPublic());

    SettingsService settings(QDir(support).filePath(QStringLiteral("app_settings.json")));
    VaultRegistry registry(&settings);
    coro::waitFor(registry.setLastUsed(vault));
    AppSettings s = coro::waitFor(settings.loadApp());
    s.openLastVaultOnLaunch = true;
    s.autoBackupEnabled = false;
    s.enableWelcomePanel = false;
    s.enableMultiTab = true;
    s.openedNotePaths = {opened};
    s.lastActiveTabIndex = 0;
    coro::waitFor(settings.saveApp(s));
    settings.waitForIdle();
    std::printf("%s\n", qPrintable(opened));
    return 0;
}

}  // namespace sample_vault

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.size() == 4 || args.size() == 5 ? args[3].toInt(&ok) : 0;
    bool paragraphsOk = true;
    const int paragraphs = args.size() == 5 ? args[4].toInt(&paragraphsOk) : 60;
    if (!ok || count < 1 || !paragraphsOk || paragraphs < 1) {
        std::fprintf(stderr, "usage: sample_vault_helper <support folder> <vault folder> <notes> [<paragraphs>]\n");
        return 2;
    }
    QDir().mkpath(args[1]);
    try {
        return sample_vault::run(args[1], args[2], count, paragraphs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
