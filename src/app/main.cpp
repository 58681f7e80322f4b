#include "app/app_entry.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

int main(int argc, char* argv[]) { return app_entry::mainImpl(argc, argv); }
