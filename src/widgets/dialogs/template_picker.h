#pragma once
// The "Template Library" dialog: the template library's full templates and
// snippets in a grid of cards, filtered by tab, category and search; a card
// closes the dialog and hands its template to the caller.
#include "core/templates/template_manager.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class QQuickItem;

// What a chosen template hands on; the picker waits for it.
using TemplateSelection =
    std::function<QCoro::Task<void>(QString content, QStringList tags, TemplateType type, std::optional<NoteKind> kind)>;

class TemplatePickerState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through openTemplatePicker")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QString rootText READ rootText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
public:
    TemplatePickerState(TemplateManager& library, QColor ink, QColor paper, QObject* parent = nullptr);
    ~TemplatePickerState() override;

    QString search() const { return search_; }
    void setSearch(const QString& text);
    int tab() const { return tab_; }
    void setTab(int tab);
    QString category() const { return category_; }
    void setCategory(const QString& key);
    bool loading() const { return library_.loading(); }
    // The shown tab's cards: {emoji, title ("name — subtitle"), preview, tags}.
    QVariantList cards() const;
    QVariantList categories() const;
    QString rootText() const { return library_.rootDir().value_or(QString()); }
    // The four lines shown when no card is.
    QString emptyText() const;
    QColor ink() const { return ink_; }
    QColor paper() const { return paper_; }

    QList<TemplateItem> shown() const;
    // The summary of a full template when not blank, else the body's first
    // six lines.
    static QString previewOf(const TemplateItem& item);

    // Closes, then hands the card's template on.
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void pickFolder();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void close();
    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

    std::optional<TemplateItem> result() const { return chosen_; }

Q_SIGNALS:
    void changed();

private:
    TemplateManager& library_;
    QColor ink_, paper_;
    QString search_;
    int tab_ = 0;
    QString category_ = QStringLiteral("all");
    std::optional<TemplateItem> chosen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Offers the folder chooser when the library has no root, scans it again and
// shows the picker; completes once it has closed and the selection has run.
QCoro::Task<void> openTemplatePicker(QQuickItem* context, QColor inkColor, TemplateSelection onSelected, QColor paperColor,
                                     TemplateManager* library = nullptr);
