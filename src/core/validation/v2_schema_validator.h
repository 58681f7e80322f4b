#pragma once
// Checks a decoded primary note document ("qvnote.primary", schema 2) and
// lists every rule it breaks. Pure: the document is never changed and bad
// content never throws; any JSON value yields a result.
#include "utils/json.h"
#include "utils/json_view.h"

#include <QtCore/QList>
#include <QtCore/QString>

enum class ValidationSeverity { error, warning };

// "ValidationSeverity.error" / "ValidationSeverity.warning".
QString validationSeverityText(ValidationSeverity severity);

struct ValidationError {
    QString code;     // UPPER_SNAKE_CASE
    QString path;     // JSON path from the root: meta.title, doc.root[3], doc.blocks.n_1.content
    QString message;  // English, for people
    ValidationSeverity severity = ValidationSeverity::error;

    // "[ValidationSeverity.error] meta: meta section is required (MISSING_META)"
    QString toString() const;

    bool operator==(const ValidationError&) const = default;
};

struct ValidationResult {
    // Every finding, warnings included, in the order the rules ran.
    QList<ValidationError> errors;

    // No finding of severity error; warnings never make a document invalid.
    bool isValid() const;
    QList<ValidationError> errorsOnly() const;
    QStringList codes() const;
};

class V2SchemaValidator {
public:
    // Stateless; one shared instance is safe from any thread.
    static const V2SchemaValidator& instance();

    ValidationResult validate(const Json& document) const;
    // The same findings for a document read as a view (no tree built).
    // Throws JsonView::RepeatedKey when an object it reads repeats a key,
    // which only a view read with JsonView::KeyCheck::byReader can hold.
    ValidationResult validate(JsonView document) const;

    // Tag sources the app writes: the user, the AI, a rule, and the import of
    // first-generation tag lists.
    static const QStringList& tagSources();
};
