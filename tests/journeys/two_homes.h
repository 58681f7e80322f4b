#pragma once
// Two devices of one user, each its own home (its own app, support folder
// and vault), syncing one vault through a WebDAV server (Apache on
// 127.0.0.1) or through a folder both reach, as a drive client would keep
// it. The first device makes the vault and sets sync up; the second clones
// it with "Sync from Cloud". What each device types is recorded, and after
// the journey every such word must still be in that device's vault (a note,
// the trash, a conflict copy or the note's history) and in no file of either
// home or of the remote in plain text.
#include "journeys/journey.h"
#include "support/apache_dav_server.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace journeys::two_homes {

enum class Backend { webdav, folder };

// The language a journey runs in, and its texts.
struct Language {
    const char* locale = "en";
    bool chinese() const { return QLatin1String(locale) == QLatin1String("zh"); }
    QString t(const char* en, const char* zh) const { return QString::fromUtf8(chinese() ? zh : en); }
};

struct Params {
    Backend backend;
    Language language;
};
// Both backends, each in both languages.
QList<Params> allParams();
std::string paramName(const Params& p);

// The library row of a note, once it shows.
Item titleRow(AppRun& app, const QString& title, int timeoutMs = 20000);
// The shown paragraph of the open note whose text starts so.
Item paragraph(AppRun& app, const QString& start, int timeoutMs = 20000);
// Whether the open note shows a paragraph with exactly that text.
bool showsParagraph(const ItemMap& m, const QString& text);
// The conflict mark on a note's row, when it shows.
std::optional<Item> conflictMarkOf(const ItemMap& m, const Item& row);
// A row of the open frosted menu, by its label.
void chooseFromMenu(AppRun& app, const QString& label);
// A snack bar's message starting so, even one that came and went between two maps.
void waitForSnack(AppRun& app, const QString& prefix, qint64 mark, int timeoutMs = 60000);

// A screenshot of the journey's desktop kept under TESSIK_SAVE_GRABS, for
// looking at the new messages in both languages.
void keepShot(Journey& j, const QString& name);

class TwoHomes {
public:
    // `tls`: the WebDAV server has a self-signed certificate, which each
    // device trusts by its fingerprint when it first connects.
    TwoHomes(Backend backend, Language language, bool tls = false);
    ~TwoHomes();
    // Why the backend cannot run here, or empty.
    static QString missing(Backend backend);

    const Backend backend;
    const Language lang;
    const bool tls;
    const QString password = QStringLiteral("amber-field-91");
    QString vaultName = QStringLiteral("Roam");
    // Note passwords the journey set, for reading what they guard.
    QStringList notePasswords;

    Journey a;
    Journey b;
    // What the second device starts with beyond every journey's environment.
    QMap<QString, QString> environmentB;
    AppRun* appA = nullptr;
    AppRun* appB = nullptr;

    QString vaultA() { return a.folders().vault(vaultName); }
    QString vaultB() { return b.folders().vault(vaultName); }
    // The remote's files: the DAV folder or the shared folder.
    QString remoteFolder() const;
    sync_test::ApacheDavServer* server() const { return server_.get(); }
    // "AB:CD:…" of the SHA-256 of the server's certificate now.
    QString serverFingerprint() const;

    // Runs the journey of both devices: A starts, makes the vault, `beforeSync`
    // writes its first notes, A sets sync up and syncs, B starts and clones;
    // then `body`. Both quit at the end, and the words each typed are checked.
    void run(const std::function<void()>& beforeSync, const std::function<void()>& body);

    // Typing on a device, its distinctive words (those holding a digit or a
    // hyphen) recorded as that device's.
    void type(AppRun& app, const QString& text);
    // The caret at the end of a paragraph of the open note, then the text.
    void appendTo(AppRun& app, const QString& start, const QString& text);
    // A new note with its paragraphs and title.
    void writeNote(AppRun& app, const QString& title, const QStringList& paragraphs);
    // Opens the note from the library; one with its own password asks for it
    // unless this device holds it.
    void openNote(AppRun& app, const QString& title, const QString& notePassword = {});

    // "Sync Now" in the vault center's sync section, until it says synced,
    // or ("conflict") until it offers the conflicts it left.
    void syncNow(AppRun& app, const QString& until = {});
    // The vault center open at its sync section.
    void openSyncSection(AppRun& app);
    void closeVaultCenter(AppRun& app);
    QString syncedText() const { return lang.t("Synced", "已同步"); }

    Journey& journeyOf(const AppRun& app) { return &app == appA ? a : b; }
    const QStringList& typedOn(const AppRun& app) const { return &app == appA ? typedA_ : typedB_; }

    // The parts `run` is made of, for a journey of its own order.
    void setUpSyncOnA();
    void cloneOnB();
    // Every word typed on each device in the vault given for it.
    void checkTypedWordsKept(const QString& vaultOfA, const QString& vaultOfB);

private:

    std::unique_ptr<sync_test::ApacheDavServer> server_;
    QTemporaryDir drive_;
    QString shared_;
    QStringList typedA_;
    QStringList typedB_;
};

}  // namespace journeys::two_homes
