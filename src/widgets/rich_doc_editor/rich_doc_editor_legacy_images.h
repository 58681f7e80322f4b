#pragma once
// Images of an opened note that name local files become attachments: once
// per editor, only real images of a sane size, and only after the owner's
// confirmation. The copies are awaited: the part is a QObject so that a
// late answer finds it gone with the editor.
#include <QtCore/QObject>

#include <QCoro/QCoroTask>

class EditorContext;
class EditorDrafts;
class ExportedMarkdown;

// What the migration writes back into beyond the document.
class EditorLegacyImagesHost {
public:
    virtual ~EditorLegacyImagesHost() = default;
    virtual EditorDrafts& drafts() = 0;
    virtual ExportedMarkdown& lastExportedMarkdown() = 0;
};

class EditorLegacyImages : public QObject {
public:
    EditorLegacyImages(EditorContext& context, EditorLegacyImagesHost& host);

    QCoro::Task<> migrateLegacyResourcesOnOpen();

private:
    EditorContext& context_;
    EditorLegacyImagesHost& host_;
    bool legacyResourcesMigrated_ = false;
};
