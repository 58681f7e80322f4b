#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_layer_rule_test {

struct Case {
    const char* what;
    const char* path;  // under the sample tree
    const char* code;
    int flaggedLine;  // 0: clean
};

// Layers point one way (services and models, core, widgets and ui, app): the
// build's rule check must stop at an include of a higher layer, and at
// nothing else.
const Case kCases[] = {
    {"a service's source", "src/services/notes/store.cpp", "#include \"models/note.h\"\n#include \"core/tags/x.h\"\n", 2},
    {"a model's header, angle brackets", "src/models/note.h", "#pragma once\n#  include <core/x.h>\n", 2},
    {"a relative path", "src/services/notes/store.h", "#include \"../core/x.h\"\n", 1},
    {"core including a service", "src/core/tags/tags.cpp", "#include \"services/notes/store.h\"\n", 0},
    {"a test of a service", "tests/services/notes/store_test.cpp", "#include \"core/tags/x.h\"\n", 0},
    {"a commented-out include and a folder of that name elsewhere", "src/services/notes/store.cpp",
     "// #include \"core/x.h\"\n#include \"services/core/x.h\"\n", 0},
    {"a service including a view", "src/services/notes/store.cpp", "#include \"widgets/x/x.h\"\n", 1},
    {"core including a view", "src/core/tags/tags.h", "#pragma once\n#include \"ui/tag_center/x.h\"\n", 2},
    {"core including the app", "src/core/tags/tags.cpp", "#include <app/notes_app.h>\n", 1},
    {"a window's run in ui including the app", "src/ui/editor_window/editor_window.cpp",
     "#include \"ui/editor_window/x.h\"\n#include \"app/notes_app.h\"\n", 2},
    {"a widget including the app", "src/widgets/table/table.h", "#include \"../app/notes_app.h\"\n", 1},
    {"a widget including ui, ui including a widget", "src/widgets/table/table.cpp",
     "#include \"ui/tag_center/x.h\"\n#include \"widgets/table/y.h\"\n", 0},
    {"the app including ui and core", "src/app/editor_window/editor_window.cpp",
     "#include \"ui/editor_window/x.h\"\n#include \"core/x.h\"\n", 0},
    {"a test of a view including the app", "tests/ui/editor_window_test.cpp", "#include \"app/notes_app.h\"\n", 0},
};

// The JSON library comes in through utils/json.h alone, which deletes its
// literal operators before they compile a second parser.
const Case kLibraryCases[] = {
    {"a source", "src/core/tags/tags.cpp", "#include \"models/note.h\"\n#include <nlohmann/json.hpp>\n", 2},
    {"a test, another header of the library", "tests/utils/x_test.cpp", "# include <nlohmann/json_fwd.hpp>\n", 1},
    {"utils/json.h itself", "src/utils/json.h", "#pragma once\n#include <nlohmann/json.hpp>\n", 0},
    {"through utils/json.h", "src/core/tags/tags.cpp", "#include \"utils/json.h\"\n", 0},
};

// Runs the build's rule script over a tree holding one file; what it printed
// and its exit code.
std::pair<QString, int> check(const Case& c) {
    QTemporaryDir dir;
    EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("src")));
    EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tests")));
    const QString path = dir.filePath(QString::fromUtf8(c.path));
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.code);
    file.close();
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    sh.start(QStringLiteral("sh"), {testSourcePath(QStringLiteral("../cmake/check_rules.sh")),
                                    dir.filePath(QStringLiteral("stamp")), QStringLiteral("src"),
                                    QStringLiteral("tests")});
    EXPECT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("stamp"))), sh.exitCode() == 0) << c.what;
    return {QString::fromUtf8(sh.readAllStandardError()), sh.exitCode()};
}

void expectFlagged(const Case& c) {
    const auto [printed, status] = check(c);
    if (c.flaggedLine == 0) {
        EXPECT_EQ(status, 0) << c.what << "\n" << printed.toStdString();
        EXPECT_TRUE(printed.isEmpty()) << c.what;
    } else {
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_TRUE(printed.contains(QStringLiteral("%1:%2: error: ").arg(QString::fromUtf8(c.path)).arg(c.flaggedLine)))
            << c.what << "\n" << printed.toStdString();
        EXPECT_EQ(printed.count(QStringLiteral(": error: ")), 1) << c.what;
    }
}

}  // namespace tessik::detail_layer_rule_test

TEST(LayerRule, StopsAtAnIncludeOfAHigherLayerAndNothingElse) {
    using namespace tessik::detail_layer_rule_test;
    for (const Case& c : kCases) expectFlagged(c);
}

TEST(JsonLibraryRule, StopsAtTheLibraryIncludedAnywhereButUtilsJsonH) {
    using namespace tessik::detail_layer_rule_test;
    for (const Case& c : kLibraryCases) expectFlagged(c);
}
