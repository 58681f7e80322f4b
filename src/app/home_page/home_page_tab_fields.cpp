#include "app/home_page/home_page_tab_fields.h"

#include "app/home_page/home_page_context.h"
#include "models/note_model.h"

void HomePageTabFields::setFieldsFrom(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    titleField_ = note->title();
    tagsField_ = note->tags().join(QStringLiteral(", "));
    Q_EMIT fieldsChanged();
}

void HomePageTabFields::refillFieldsFrom(const std::shared_ptr<NoteEntry>& written) {
    const std::shared_ptr<NoteEntry> current = page_.currentNote();
    if (!written || !current || current->id() != written->id()) return;
    setFieldsFrom(written);
}

void HomePageTabFields::setTitleField(const QString& text) {
    if (titleField_ == text) return;
    titleField_ = text;
    Q_EMIT fieldsChanged();
    const std::shared_ptr<NoteEntry> current = page_.currentNote();
    if (page_.suppressDirtyMark() || !current) return;
    if (current->title() != text) {
        current->setTitle(text);
        page_.markDirtyAndDebounce();
    }
}

void HomePageTabFields::setTagsField(const QString& text) {
    if (tagsField_ == text) return;
    tagsField_ = text;
    Q_EMIT fieldsChanged();
    page_.markDirtyAndDebounce();
}

void HomePageTabFields::showCurrentNoteFields() {
    if (const std::shared_ptr<NoteEntry> current = page_.currentNote()) {
        setFieldsFrom(current);
    } else {
        clear();
    }
}

void HomePageTabFields::clear() {
    titleField_.clear();
    tagsField_.clear();
    Q_EMIT fieldsChanged();
}
