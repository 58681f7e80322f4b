#pragma once
// The libqpdf side of finishing a PDF, in standard types only: libqpdf's
// headers do not compile as C++20 under clang, so this one file is C++17
// and sees nothing of Qt or of the project (src/CMakeLists.txt).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pdf_qpdf_pass {

struct Link {
    int page = 0;
    double left = 0, bottom = 0, right = 0, top = 0;  // PDF coordinates, y upwards
    std::string uri;
};

struct Anchor {
    int page = 0;
    double y = 0;  // PDF coordinates
    std::string name;   // a named destination, none when empty
    std::string title;  // UTF-8; an outline entry, none when empty
    int depth = 0;
};

struct Input {
    std::string author;  // UTF-8
    std::vector<Link> links;
    std::vector<Anchor> anchors;  // in document order
    // Rewrites a font's text map (ToUnicode CMap); none leaves them.
    std::function<std::string(const std::string&)> rewriteTextMap;
};

// Raises std::exception when the bytes are no PDF libqpdf can read.
std::string apply(const std::string& pdf, const Input& input);

}  // namespace pdf_qpdf_pass
