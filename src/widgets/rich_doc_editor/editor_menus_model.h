#pragma once
// What the editor's menus overlay draws, read from the editor state: the
// context menu and its open submenu, the selection toolbar with its panel,
// the header field menu and the slash menu. Taps come back here and go to
// the state; the overlay decides nothing itself.
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

class RichDocEditorState;

class EditorMenusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RichDocEditor")
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(bool contextMenuVisible READ contextMenuVisible NOTIFY changed)
    Q_PROPERTY(QRectF contextMenuBox READ contextMenuBox NOTIFY changed)
    Q_PROPERTY(bool contextMenuScrolls READ contextMenuScrolls NOTIFY changed)
    Q_PROPERTY(QVariantList contextRows READ contextRows NOTIFY changed)
    Q_PROPERTY(QString submenu READ submenu NOTIFY changed)
    Q_PROPERTY(QString submenuTitle READ submenuTitle NOTIFY changed)
    Q_PROPERTY(QRectF submenuBox READ submenuBox NOTIFY changed)
    Q_PROPERTY(QVariantList submenuRows READ submenuRows NOTIFY changed)
    Q_PROPERTY(QVariantMap formatPanel READ formatPanel NOTIFY changed)
    Q_PROPERTY(bool toolbarVisible READ toolbarVisible NOTIFY changed)
    Q_PROPERTY(QRectF toolbarBox READ toolbarBox NOTIFY changed)
    Q_PROPERTY(QVariantList toolbarFirstRow READ toolbarFirstRow NOTIFY changed)
    Q_PROPERTY(QVariantList toolbarSecondRow READ toolbarSecondRow NOTIFY changed)
    Q_PROPERTY(QVariantList toolbarAiButtons READ toolbarAiButtons CONSTANT)
    Q_PROPERTY(QString toolbarPanel READ toolbarPanel NOTIFY changed)
    Q_PROPERTY(QVariantMap toolbarColorPanel READ toolbarColorPanel NOTIFY changed)
    Q_PROPERTY(QString fontSizeLabel READ fontSizeLabel NOTIFY changed)
    Q_PROPERTY(QVariantList fontSizeChoices READ fontSizeChoices NOTIFY changed)
    Q_PROPERTY(bool headerMenuVisible READ headerMenuVisible NOTIFY changed)
    Q_PROPERTY(QRectF headerMenuBox READ headerMenuBox NOTIFY changed)
    Q_PROPERTY(QVariantList headerMenuRows READ headerMenuRows NOTIFY changed)
    Q_PROPERTY(bool slashVisible READ slashVisible NOTIFY changed)
    Q_PROPERTY(QPointF slashPosition READ slashPosition NOTIFY changed)
    Q_PROPERTY(QVariantList slashItems READ slashItems NOTIFY changed)
    Q_PROPERTY(int slashHighlighted READ slashHighlighted NOTIFY changed)
    Q_PROPERTY(QString slashEmptyText READ slashEmptyText NOTIFY changed)
    Q_PROPERTY(QString customSizeTitle READ customSizeTitle NOTIFY changed)
    Q_PROPERTY(QString okText READ okText NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QObject* wikiList READ wikiList CONSTANT)
    Q_PROPERTY(bool linkMenuVisible READ linkMenuVisible NOTIFY changed)
    Q_PROPERTY(QRectF linkMenuBox READ linkMenuBox NOTIFY changed)
    Q_PROPERTY(QVariantList linkMenuRows READ linkMenuRows NOTIFY changed)
    Q_PROPERTY(bool blockMenuVisible READ blockMenuVisible NOTIFY changed)
    Q_PROPERTY(QRectF blockMenuBox READ blockMenuBox NOTIFY changed)
    Q_PROPERTY(QVariantList blockMenuRows READ blockMenuRows NOTIFY changed)
    Q_PROPERTY(bool blockMenuScrolls READ blockMenuScrolls NOTIFY changed)
    Q_PROPERTY(QObject* linkDialog READ linkDialog NOTIFY linkDialogChanged)
    Q_PROPERTY(QVariantMap linkCard READ linkCard NOTIFY linkCardChanged)
public:
    explicit EditorMenusModel(RichDocEditorState* state, QObject* parent = nullptr);

    QColor paper() const;
    QColor ink() const;
    bool contextMenuVisible() const;
    QRectF contextMenuBox() const;
    bool contextMenuScrolls() const;
    QVariantList contextRows() const;
    QString submenu() const;
    QString submenuTitle() const;
    QRectF submenuBox() const;
    QVariantList submenuRows() const;
    QVariantMap formatPanel() const;
    bool toolbarVisible() const;
    QRectF toolbarBox() const;
    QVariantList toolbarFirstRow() const;
    QVariantList toolbarSecondRow() const;
    // The "ai" panel's six actions.
    QVariantList toolbarAiButtons() const;
    QString toolbarPanel() const;
    QVariantMap toolbarColorPanel() const;
    QString fontSizeLabel() const;
    QVariantList fontSizeChoices() const;
    bool headerMenuVisible() const;
    QRectF headerMenuBox() const;
    QVariantList headerMenuRows() const;
    bool slashVisible() const;
    QPointF slashPosition() const;
    QVariantList slashItems() const;
    int slashHighlighted() const;
    QString slashEmptyText() const;
    QString customSizeTitle() const;
    QString okText() const;
    QString cancelText() const;
    // The wiki link list and the link dialog (none while it is closed).
    QObject* wikiList() const;
    QObject* linkDialog() const;
    bool linkMenuVisible() const;
    QRectF linkMenuBox() const;
    QVariantList linkMenuRows() const;
    // The card over a hovered link: "visible", "preview" (else the tooltip),
    // "x", "y" (overlay), "label", "icon", "target", "tags", "content" (the
    // preview as rich text) and "text" (the note's text colour).
    QVariantMap linkCard() const;
    // A row of the link menu; empty closes it without a choice.
    Q_INVOKABLE void tapLinkMenuRow(const QString& id);
    bool blockMenuVisible() const;
    // Kept inside the overlay: shifted left and up when it would leave it.
    QRectF blockMenuBox() const;
    QVariantList blockMenuRows() const;
    bool blockMenuScrolls() const;
    // An empty id closes it without a choice.
    Q_INVOKABLE void tapBlockMenuRow(const QString& id);

    Q_INVOKABLE void tapContextRow(const QString& id);
    Q_INVOKABLE void openSubmenu(const QString& id);
    Q_INVOKABLE void closeAllMenus();
    // `pressedAtMs`: the press's input time, 0 for none.
    Q_INVOKABLE void tapToolbar(const QString& id, qint64 pressedAtMs = 0);
    Q_INVOKABLE void setFontSizeMenuOpen(bool open);
    // A size from the size menu; -1 asks for the custom dialog.
    Q_INVOKABLE void chooseFontSize(double size);
    // The custom size dialog's text: true when it closes with the size.
    Q_INVOKABLE bool submitCustomFontSize(const QString& text);
    Q_INVOKABLE void tapHeaderRow(const QString& id);
    Q_INVOKABLE void chooseSlashItem(const QString& id);
    Q_INVOKABLE void closeHeaderMenu();
    // The start number dialog: Enter closes only with a whole number of at
    // least 1; OK closes with it or with nothing; true when the dialog closes.
    Q_INVOKABLE bool submitStartNumber(const QString& text, bool viaEnter);
    Q_INVOKABLE void cancelStartNumber();
    Q_PROPERTY(QVariantMap startNumberTexts READ startNumberTexts CONSTANT)
    QVariantMap startNumberTexts() const;

Q_SIGNALS:
    void linkDialogChanged();
    void linkCardChanged();
    void changed();
    void customFontSizeRequested();
    void startNumberRequested(const QString& initialText);
    // The number chosen, or -1 for none.
    void startNumberFinished(qint64 number);

private:
    QObject* wikiList_ = nullptr;
    QPointer<RichDocEditorState> state_;
};
