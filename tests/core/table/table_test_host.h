#pragma once
// A table edit host over a bare document and editor: runs each mutation as
// one editor batch and records what the rich editor would see (tags, dirty
// marks, caret and input-method calls).
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "core/doc_editor/editor.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"

#include <QtCore/QHash>

namespace table_test {

class TestTableHost : public table::QVTableEditHost {
public:
    explicit TestTableHost(std::shared_ptr<const table::QVTableNode> node)
        : document_({std::make_shared<docedit::ParagraphNode>(QStringLiteral("p0"), docedit::AttributedText()), node}),
          editor_(&document_, &composer_) {
        editor_.prependHandler(table::qvTableRequestHandler);
        tableId_ = node->id();
    }

    std::shared_ptr<const table::QVTableNode> table() const {
        return std::dynamic_pointer_cast<const table::QVTableNode>(document_.nodeById(tableId_));
    }
    docedit::Document& document() { return document_; }
    docedit::Editor& editor() { return editor_; }

    void applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) override {
        tags << tag;
        requestCounts << int(requests.size());
        editor_.execute(requests);
    }
    void markDocumentDirty() override { ++dirtyMarks; }
    QStringList latexFavoriteIds() const override { return favorites; }
    void updateLatexFavorites(const QStringList& ids) override { favorites = ids; }
    std::optional<QString> paperColorHex() const override { return QStringLiteral("#fffaf0"); }
    void placeCaretAfterTable(const QString& id) override { calls << QStringLiteral("caretAfter:") + id; }
    void requestEditorUndo() override { calls << QStringLiteral("undo"); }
    void requestEditorRedo() override { calls << QStringLiteral("redo"); }
    void suspendEditorImeForOverlay() override { calls << QStringLiteral("suspendIme"); }
    void resumeEditorImeAfterOverlay() override { calls << QStringLiteral("resumeIme"); }
    QCoro::Task<std::optional<QByteArray>> resolveResourceBytes(QString ref) override {
        co_return resources.contains(ref) ? std::optional(resources.value(ref)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveImageBytes(QByteArray bytes) override {
        if (refuseImages) co_return std::nullopt;
        const QString ref = QStringLiteral("att://img%1").arg(resources.size() + 1);
        resources.insert(ref, bytes);
        co_return ref;
    }

    QStringList tags;
    QList<int> requestCounts;
    QStringList calls;
    int dirtyMarks = 0;
    QStringList favorites;
    QHash<QString, QByteArray> resources;
    bool refuseImages = false;

private:
    docedit::Document document_;
    docedit::DocumentComposer composer_;
    docedit::Editor editor_;
    QString tableId_;
};

// A table from rows of plain texts.
inline std::shared_ptr<const table::QVTableNode> tableOf(const QList<QStringList>& rows,
                                                         QString id = QStringLiteral("t1"), Json meta = Json::object(),
                                                         QList<table::CellImageRow> images = {}) {
    QList<table::CellRow> cells;
    for (const QStringList& row : rows) {
        table::CellRow r;
        for (const QString& t : row) r << docedit::AttributedText(t);
        cells << r;
    }
    return std::make_shared<table::QVTableNode>(cells, std::move(id), std::move(images), std::move(meta));
}

inline QList<QStringList> textsOf(const table::QVTableNode& node) {
    QList<QStringList> out;
    for (const auto& row : node.cells()) {
        QStringList r;
        for (const auto& c : row) r << table::cellPlainText(c);
        out << r;
    }
    return out;
}

}  // namespace table_test
