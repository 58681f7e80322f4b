// Reads a vault the application wrote, with the application's own reader, in
// a process of its own, and prints what it holds as JSON: the hint and
// whether a recovery key is set, every note (title, tags, pin, trash, its
// blocks in order as stored) and the mode of every file and folder. The password comes
// on standard input, never as an argument.
//
//   vault_dump_helper <folder>        stdin: the vault password
//   vault_dump_helper --texts <folder>
//       stdin: the vault password, then note passwords one a line; prints
//       every text the vault keeps of its notes: "notes" and "trash" (the
//       stored documents), "conflicts" (the conflict copies) and "history"
//       (the history snapshots), each a list of texts.
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

#include <sys/stat.h>

#include <cstdio>

namespace {

EncryptedRepo::PromptPassword fixedPassword(const QString& password) {
    return [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; };
}

Json fileModes(const QString& folder) {
    Json files = Json::array();
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        Json f = Json::object();
        f["path"] = json::toStd(QDir(folder).relativeFilePath(path));
        f["folder"] = S_ISDIR(st.st_mode);
        f["mode"] = json::toStd(QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        f["size"] = qint64(st.st_size);
        files.push_back(std::move(f));
    }
    return files;
}

Json note(EncryptedRepo& repo, const IndexRecord& r) {
    Json n = Json::object();
    n["id"] = json::toStd(r.id);
    n["title"] = json::toStd(r.title);
    n["tags"] = json::fromStringList(r.tags);
    n["pinned"] = r.pinned;
    n["trashed"] = r.trashed;
    n["created"] = r.created;
    n["updated"] = r.updated;
    std::optional<Json> stored;
    try {
        stored = coro::waitFor(repo.readPrimaryJson(r.id));
    } catch (const std::exception& e) {
        n["error"] = e.what();
    }
    // The blocks in the order the note shows them.
    Json blocks = Json::array();
    if (stored && stored->is_object() && stored->contains("doc")) {
        const Json& doc = (*stored)["doc"];
        const Json root = doc.value("root", Json::array());
        const Json all = doc.value("blocks", Json::object());
        for (const Json& id : root) {
            if (id.is_string() && all.contains(id.get<std::string>())) blocks.push_back(all[id.get<std::string>()]);
        }
        n["meta"] = stored->value("meta", Json::object());
        // The document's own tag section, which a later save writes back.
        n["documentTags"] = stored->value("tags", Json::object());
    }
    n["hasDocument"] = stored.has_value();
    n["blocks"] = std::move(blocks);
    return n;
}

int dump(const QString& folder) {
    QTextStream in(stdin);
    auto repo = EncryptedRepo::create(fixedPassword(in.readLine()));
    coro::waitFor(repo->init(folder));
    Json out = Json::object();
    out["hint"] = repo->hint() ? Json(json::toStd(*repo->hint())) : Json();
    out["hasRecoveryKey"] = repo->hasRecoveryKey();
    out["recoveryKeyConfirmed"] = repo->recoveryKeyConfirmed();
    Json notes = Json::array();
    for (const IndexRecord& r : repo->allRecords()) notes.push_back(note(*repo, r));
    out["notes"] = std::move(notes);
    out["files"] = fileModes(folder);
    std::printf("%s\n", json::dump(out).constData());
    return 0;
}

// Every "text" member below a value, in document order.
void collectTexts(const Json& value, Json& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "text" && it->is_string()) out.push_back(*it);
            else collectTexts(*it, out);
        }
    } else if (value.is_array()) {
        for (const Json& v : value) collectTexts(v, out);
    }
}

// The note's document opened with the note key, trying each note password
// for a note that has one.
std::optional<Json> openDocument(EncryptedRepo& repo, const QString& id, const QString& file, const QStringList& nps) {
    if (std::optional<Json> doc = coro::waitFor(repo.noteKeys().decryptPrimaryJsonFile(id, file))) return doc;
    for (const QString& np : nps) {
        if (std::optional<Json> doc = coro::waitFor(repo.noteKeys().decryptPrimaryJsonFile(id, file, np))) return doc;
    }
    return std::nullopt;
}

std::optional<Json> openSnapshot(EncryptedRepo& repo, const QString& id, const QByteArray& sealed, const QStringList& nps) {
    QStringList tries{QString()};
    tries << nps;
    for (const QString& np : tries) {
        try {
            const QString text = coro::waitFor(repo.noteKeys().decryptDraftPayloadWithNoteDek(
                id, sealed, np.isEmpty() ? std::nullopt : std::optional<QString>(np)));
            if (std::optional<Json> doc = json::parse(text.toUtf8())) return doc;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

QStringList filesIn(const QString& folder, const QString& pattern) {
    QStringList out;
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

int dumpTexts(const QString& folder) {
    QTextStream in(stdin);
    auto repo = EncryptedRepo::create(fixedPassword(in.readLine()));
    QStringList nps;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty()) nps << line;
    }
    coro::waitFor(repo->init(folder));
    Json notes = Json::array();
    Json trash = Json::array();
    for (const IndexRecord& r : repo->allRecords()) {
        const QString file = QDir(folder).filePath(QStringLiteral("notes/%1.json.enc").arg(r.id));
        std::optional<Json> doc = openDocument(*repo, r.id, file, nps);
        if (!doc) {
            try {
                doc = coro::waitFor(repo->readPrimaryJson(r.id));
            } catch (const std::exception&) {
            }
        }
        if (doc) collectTexts(*doc, r.trashed ? trash : notes);
    }
    // notes_<id>.json.<stamp>.enc
    Json conflicts = Json::array();
    for (const QString& file : filesIn(QDir(folder).filePath(QStringLiteral("conflicts")), QStringLiteral("notes_*.enc"))) {
        const QString name = QFileInfo(file).fileName();
        const QString id = name.mid(6, name.indexOf(QLatin1Char('.')) - 6);
        if (std::optional<Json> doc = openDocument(*repo, id, file, nps)) collectTexts(*doc, conflicts);
    }
    Json history = Json::array();
    for (const QString& file : filesIn(QDir(folder).filePath(QStringLiteral("history")), QStringLiteral("*.hist.enc"))) {
        const QString id = QFileInfo(file).dir().dirName();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (std::optional<Json> doc = openSnapshot(*repo, id, f.readAll(), nps)) collectTexts(*doc, history);
    }
    Json out = Json::object();
    out["notes"] = std::move(notes);
    out["trash"] = std::move(trash);
    out["conflicts"] = std::move(conflicts);
    out["history"] = std::move(history);
    std::printf("%s\n", json::dump(out).constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool texts = args.size() == 3 && args[1] == QLatin1String("--texts");
    if (args.size() != 2 && !texts) {
        std::fprintf(stderr, "usage: vault_dump_helper [--texts] <folder> (password on stdin)\n");
        return 2;
    }
    try {
        return texts ? dumpTexts(args[2]) : dump(args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
