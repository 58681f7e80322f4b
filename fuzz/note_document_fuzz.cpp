// The primary note document as read from a vault: its metadata, the validator
// (which must never throw, whatever the JSON, and finds the same reading the
// parsed text as a view as reading the tree), and the index entry made from it.
#include "core/validation/v2_schema_validator.h"
#include "import/note_index_json.h"
#include "models/primary_note_doc.h"
#include "utils/json.h"
#include "utils/json_view.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray bytes = bytesOf(data, size);
    const std::optional<Json> doc = json::parse(bytes);
    if (!doc) return 0;
    const ValidationResult tree = V2SchemaValidator::instance().validate(*doc);
    // Bulk reads check the view; a text it declines is read as a tree.
    JsonView::read(bytes, [&](JsonView root) {
        if (V2SchemaValidator::instance().validate(root).errors != tree.errors) __builtin_trap();
    });
    // The scan's road: the rules ask each object they read about repeated
    // keys themselves, and a text they turn away is read as a tree.
    JsonView::read(bytes, [&](JsonView root) {
        if (V2SchemaValidator::instance().validate(root).errors != tree.errors) __builtin_trap();
    }, JsonView::KeyCheck::byReader);
    if (!primary_note::isKnownDocument(*doc)) return 0;
    refusalsAllowed([&] { primary_note::readMeta(*doc); });
    refusalsAllowed([&] {
        note_index_json::primaryJsonToIndexJson(QStringLiteral("n1"), *doc, [](const QString&) { return std::nullopt; }, 0);
    });
    return 0;
}
