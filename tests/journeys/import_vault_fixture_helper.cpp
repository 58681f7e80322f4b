// Adds to a vault the application made the tag Reading and a note Shelf
// under it, with the application's own store, in a process of its own. The
// password comes on standard input.
//
//   import_vault_fixture_helper <folder>   stdin: the vault password
#include "core/tags/tag_service.h"
#include "journeys/vault_fixture_main.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "import_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            TagServiceV2 store;
            coro::waitFor(store.loadForVault(args[1]));
            coro::waitFor(store.createTag(QStringLiteral("Reading"), QStringLiteral("Reading")));
            coro::waitFor(repo->createNote(QStringLiteral("note"), {QStringLiteral("Reading")}, QStringLiteral("Shelf")));
        });
}
