#pragma once
// One note of the library chosen by its title: a search field narrows the
// list as the user types. The flows that add a text to an existing note ask
// through it.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>

class NoteEntry;

class NotePickerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showNotePickerDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // [{"title", "row"}] of the notes shown, in the given order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY queryChanged)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY layoutChanged)

public:
    using Notes = QList<std::shared_ptr<NoteEntry>>;
    explicit NotePickerDialogState(Notes notes, QObject* parent = nullptr);

    // All notes for an empty query, else those whose title holds it,
    // letter case aside; nothing else is searched.
    static Notes filtered(const Notes& notes, const QString& query);
    // Half the window, held between 200 and 400.
    static double listHeightFor(double windowHeight);

    QVariantMap texts() const { return texts_; }
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QVariantList rows() const;
    double listHeight() const { return listHeightFor(windowHeight()); }

    // A row of `rows`.
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }
    std::shared_ptr<NoteEntry> result() const { return result_; }

Q_SIGNALS:
    void queryChanged();

private:
    Notes notes_;
    Notes shown_;
    QString query_;
    QVariantMap texts_;
    std::shared_ptr<NoteEntry> result_;
};

// Over the window of `context`; none when cancelled or not shown.
QCoro::Task<std::shared_ptr<NoteEntry>> showNotePickerDialog(QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes);
