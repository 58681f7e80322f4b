#pragma once
// An assistant answer saved as a document word processors open (HTML with
// Word's markup, ".doc"), and the short title a reminder made from an
// answer takes.
#include "platform/file_open_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

struct WordExport {
    QString title;
    QString fileName;
    QString document;
};

// The first non-blank line: a heading's text, else the line cut to 60
// characters; "AI Response" when there is none.
QString wordExportTitle(const QString& markdown);
// Reserved characters and runs of white space as "_", at most 80, ".doc".
QString wordExportFileName(const QString& title);
// GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists)
// as HTML; raw HTML of the answer is shown as text.
QString wordExportBody(const QString& markdown);
WordExport buildWordExport(const QString& markdown);

// Asks where to save and writes the file. The snack-bar text to show, none
// when the dialog was cancelled.
QCoro::Task<std::optional<QString>> exportAnswerToWord(QString markdown, FileOpenDialog& dialog);

QString extractReminderTitle(const QString& markdown);
