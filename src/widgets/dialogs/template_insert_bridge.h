#pragma once
// Connects the template picker to an editor: a chosen template loses its
// front matter; a snippet goes in at the caret; a full template replaces the
// body (after asking when the note has content), its tags are merged into
// the note's and its kind is set.
#include "core/templates/template_manager.h"

#include <QCoro/QCoroTask>
#include <QtGui/QColor>

#include <functional>

class QQuickItem;

struct TemplateInsertOps {
    std::function<QString()> getBody;
    std::function<void(const QString&)> replaceAll;
    std::function<QStringList()> getTags;
    std::function<QCoro::Task<void>(QStringList)> applyTags;
    std::function<void(NoteKind)> setKind;
    std::function<void(const QString&)> insertSource;
    std::function<void(const QString&)> insertRich;
    bool isWysiwyg = false;
    std::function<void()> afterInsert;
    // "Confirm Replace": true only for "Replace". The app's dialog over the
    // context when empty.
    std::function<QCoro::Task<bool>()> confirmReplace;
};

class TemplateInsertBridge {
public:
    // Opens the picker and returns at once.
    static void openPicker(QQuickItem* context, QColor inkColor, QColor paperColor, TemplateInsertOps ops,
                           TemplateManager* library = nullptr);
    // What a chosen template does to the editor (the picker's selection).
    static QCoro::Task<void> apply(TemplateInsertOps ops, QString content, QStringList tags, TemplateType type,
                                   std::optional<NoteKind> kind);
    static QCoro::Task<bool> askReplace(QQuickItem* context, QColor paperColor);
};
