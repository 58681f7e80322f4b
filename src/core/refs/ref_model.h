#pragma once
// The reference model: how a reference block shows its target, and the
// references a note declares as the backlink index reads them.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

// The mode only changes how a reference card looks.
enum class RefMode { reference, embed };
enum class RefPreview { title, snippet, full };

// A missing or unknown mode is a reference.
RefMode refModeFromName(const std::optional<QString>& name);
// Exact value names only ("FULL" is not one); anything else is a snippet.
RefPreview refPreviewFromName(const std::optional<QString>& name);
QString refModeName(RefMode mode);
QString refPreviewName(RefPreview preview);
// Labels in the interface's language.
QString refModeLabel(RefMode mode);
QString refPreviewLabel(RefPreview preview);

// One reference declared in a note's reference data.
struct RefDeclData {
    QString refId;
    QString targetNoteId;
    std::optional<QString> targetBlockId;
    std::optional<QString> context;

    bool operator==(const RefDeclData&) const = default;
};

// The application's reference service. It only holds the lookups the home
// page gives it when the vault's derived services start; nothing calls it yet.
class RefService {
public:
    struct Lookups {
        std::function<std::shared_ptr<NoteEntry>(const QString& noteId)> listedNote;
        std::function<bool(const QString& noteId)> hasLoadedText;
        std::function<QCoro::Task<std::optional<Json>>(QString noteId)> primaryJson;
    };

    static RefService& instance();
    void init(Lookups lookups);
    const Lookups& lookups() const { return lookups_; }

private:
    Lookups lookups_;
};
