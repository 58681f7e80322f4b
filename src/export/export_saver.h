#pragma once
// Where an export's artifacts go on disk, with the pictures their links
// point to: the progress dialog calls it once the run has completed. One
// ZIP (compressAsZip, or Markdown as ZIP) holds the artifacts under their
// file names; otherwise one artifact goes to the chosen file and several
// into the chosen folder. Pictures go to "assets/" beside the files (or into
// the ZIP) when the files refer to them there: a LaTeX source always, a
// Markdown file under the copy strategy, and an HTML page in folder mode for
// the pictures it does not embed.
#include "export/export_context.h"
#include "export/export_service.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace export_saver {

// `target` is a file path when the result is one artifact or one ZIP, else a
// folder (made when missing). Gives the paths written, artifacts first.
// IoError when a file cannot be written; what was written stays.
QStringList save(const ExportResult& result, const ExportContext& context, const QString& target);

// The pictures of the run that its files refer to under "assets/", by file name.
QList<ResolvedResource> assetsToSave(const ExportResult& result, const ExportContext& context);

}  // namespace export_saver
