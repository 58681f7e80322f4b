#pragma once
// The virtual note footer: links into and out of the note under two tabs,
// collapsed until the user opens it. The state lives in NoteFooterController.
#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>

struct NoteFooterViewModel : docedit::ViewModel {
    QString noteId;
    QList<blocks::BacklinkEntry> incomingLinks;
    QList<blocks::BacklinkEntry> outgoingLinks;
    QString paperColorHex;
    QString fontColorHex;  // empty: ink follows the paper
    bool equals(const docedit::ViewModel& o) const override;
};

class NoteFooterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by NoteFooterComponentBuilder")
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool outgoingSelected READ outgoingSelected NOTIFY changed)
    Q_PROPERTY(int incomingCount READ incomingCount NOTIFY changed)
    Q_PROPERTY(int outgoingCount READ outgoingCount NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor subtleInk READ subtleInk NOTIFY changed)
    // Rows of the selected tab: [{title, missing, blockBadge, icon}].
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString incomingLabel READ incomingLabel CONSTANT)
    Q_PROPERTY(QString outgoingLabel READ outgoingLabel CONSTANT)
    Q_PROPERTY(QString notCreatedLabel READ notCreatedLabel CONSTANT)
public:
    struct Callbacks {
        std::function<void(const QString& noteId, const QString& title)> onOpenNote;
        std::function<void(const QString& noteId, const QString& title, const QString& blockId)> onOpenNoteAtBlock;
    };
    NoteFooterController(NoteFooterViewModel vm, Callbacks callbacks, QObject* parent = nullptr);
    ~NoteFooterController() override;
    void update(NoteFooterViewModel vm, Callbacks callbacks);

    // A tap on a tab selects it and opens the list; elsewhere on the row it toggles.
    Q_INVOKABLE void tabTapped(bool outgoing);
    Q_INVOKABLE void headerRowTapped();
    Q_INVOKABLE void entryTapped(int index);

    bool empty() const { return vm_.incomingLinks.isEmpty() && vm_.outgoingLinks.isEmpty(); }
    bool expanded() const { return expanded_; }
    bool outgoingSelected() const { return outgoing_; }
    int incomingCount() const { return static_cast<int>(vm_.incomingLinks.size()); }
    int outgoingCount() const { return static_cast<int>(vm_.outgoingLinks.size()); }
    QColor ink() const;
    QColor subtleInk() const;
    QVariantList rows() const;
    QString caption() const;
    QString emptyText() const;
    QString incomingLabel() const;
    QString outgoingLabel() const;
    QString notCreatedLabel() const;

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);

Q_SIGNALS:
    void changed();

private:
    const QList<blocks::BacklinkEntry>& current() const { return outgoing_ ? vm_.outgoingLinks : vm_.incomingLinks; }
    NoteFooterViewModel vm_;
    Callbacks callbacks_;
    bool expanded_ = false;
    bool outgoing_ = false;
    QPointer<QQuickItem> item_;
};

class NoteFooterComponentBuilder : public docedit::ComponentBuilder {
public:
    QString paperColorHex;
    QString fontColorHex;
    NoteFooterController::Callbacks callbacks;

    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

    // The live footer, kept across rebuilds so the open tab survives them.
    NoteFooterController* state() const { return state_; }

private:
    mutable QPointer<NoteFooterController> state_;
};
