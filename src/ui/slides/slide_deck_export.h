#pragma once
// A deck leaving the slides screen as a file: the save dialog, then the
// PowerPoint or slide-PDF exporter behind the export progress dialog, which
// follows the run's events and offers the file once it is written.
#include "export/export_service.h"
#include "models/slides/deck_spec.h"
#include "ui/slides/slide_pptx_exporter.h"
#include "ui/slides/slide_theme.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QQmlEngine;
class QQuickItem;

namespace slide_deck_export {

enum class Format { pptx, pdf };

// The note's title as a file name stem: characters no file name may hold
// become "_", a blank title "Untitled presentation".
QString exportName(const QString& noteTitle);
// ".pptx" or ".pdf".
QString extensionOf(Format format);

// The run behind the dialog: preparing, each slide, then the written file
// or the failure's text. Nothing runs until the stream is listened to.
QCoro::AsyncGenerator<ExportProgress> run(Format format, DeckSpec deck, QString name, QString path, SlideTheme theme,
                                          SlideMediaResolver resolveMedia, QPointer<QQmlEngine> engine);

// The whole flow from the screen: nothing for a deck without slides or a
// dismissed dialog; ends when the progress dialog has closed.
QCoro::Task<void> exportDeck(Format format, QPointer<QQuickItem> from, DeckSpec deck, QString noteTitle,
                             SlideMediaResolver resolveMedia);

}  // namespace slide_deck_export
