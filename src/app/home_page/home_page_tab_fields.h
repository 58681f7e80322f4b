#pragma once
// The current note's title and tags fields: filled from the note shown,
// written back to it as the user edits them.
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class HomePageContext;
class NoteEntry;

class HomePageTabFields : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ titleField WRITE setTitleField NOTIFY fieldsChanged)

public:
    explicit HomePageTabFields(HomePageContext& page) : page_(page) {}

    QString titleField() const { return titleField_; }
    // The user edits the title field.
    void setTitleField(const QString& text);
    QString tagsField() const { return tagsField_; }
    void setTagsField(const QString& text);
    // The fields show the note (nothing without one).
    void setFieldsFrom(const std::shared_ptr<NoteEntry>& note);
    // A batch wrote the open note behind the page's back (the organizer's
    // apply or an undo): the fields show what `written` holds now. Another
    // note, or none open, leaves them.
    void refillFieldsFrom(const std::shared_ptr<NoteEntry>& written);
    // The fields of the current note, empty without one.
    void showCurrentNoteFields();
    void clear();

Q_SIGNALS:
    void fieldsChanged();

private:
    HomePageContext& page_;
    QString titleField_;
    QString tagsField_;
};
