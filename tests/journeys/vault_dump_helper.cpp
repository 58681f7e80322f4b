// Reads a vault the application wrote, with the application's own reader, in
// a process of its own, and prints what it holds as JSON: the hint and
// whether a recovery key is set, every note (title, tags, pin, trash, its
// blocks in order as stored) and the mode of every file and folder. The password comes
// on standard input, never as an argument.
//
//   vault_dump_helper <folder>        stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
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

}  // namespace

int main(int argc, char** argv) {
    crypto_core::initForProcess();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vault_dump_helper <folder> (password on stdin)\n");
        return 2;
    }
    try {
        return dump(args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
