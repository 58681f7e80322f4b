#include "export/layout/pdf_qpdf_pass.h"

// The smart pointers of libqpdf 11 as std::shared_ptr, without its warning.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <memory>

namespace pdf_qpdf_pass {

namespace tessik_pdf_qpdf_pass_detail {

QPDFObjectHandle destination(const QPDFObjectHandle& page, double y) {
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(page);
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newNull());
    dest.appendItem(QPDFObjectHandle::newReal(y, 2));
    dest.appendItem(QPDFObjectHandle::newNull());
    return dest;
}

struct Entry {
    QPDFObjectHandle object;
    int depth = 0;
    std::vector<size_t> children;
};

// Links each entry under its parent; returns the number of descendants.
int linkEntries(std::vector<Entry>& entries, QPDFObjectHandle parent, const std::vector<size_t>& kids) {
    int count = 0;
    for (size_t k = 0; k < kids.size(); ++k) {
        QPDFObjectHandle item = entries[kids[k]].object;
        item.replaceKey("/Parent", parent);
        if (k > 0) item.replaceKey("/Prev", entries[kids[k - 1]].object);
        if (k + 1 < kids.size()) item.replaceKey("/Next", entries[kids[k + 1]].object);
        const std::vector<size_t> grand = entries[kids[k]].children;
        const int below = linkEntries(entries, item, grand);
        if (!grand.empty()) {
            item.replaceKey("/First", entries[grand.front()].object);
            item.replaceKey("/Last", entries[grand.back()].object);
            item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
        }
        count += 1 + below;
    }
    return count;
}

}  // namespace tessik_pdf_qpdf_pass_detail

std::string apply(const std::string& pdf, const Input& in) {
    namespace d = tessik_pdf_qpdf_pass_detail;
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("export.pdf", pdf.data(), pdf.size());

    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    if (!in.author.empty()) info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(in.author));

    if (in.rewriteTextMap) {
        for (QPDFObjectHandle object : q.getAllObjects()) {
            if (!object.isDictionary() || !object.getKey("/ToUnicode").isStream()) continue;
            QPDFObjectHandle map = object.getKey("/ToUnicode");
            std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
            const std::string before(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            const std::string after = in.rewriteTextMap(before);
            if (after != before) map.replaceStreamData(after, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
    for (const Link& link : in.links) {
        if (link.page < 0 || size_t(link.page) >= pages.size()) continue;
        QPDFObjectHandle page = pages[size_t(link.page)].getObjectHandle();
        QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
        action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
        action.replaceKey("/URI", QPDFObjectHandle::newString(link.uri));
        QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
        annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
        annot.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(link.left, link.bottom, link.right, link.top)));
        QPDFObjectHandle border = QPDFObjectHandle::newArray();
        for (int i = 0; i < 3; ++i) border.appendItem(QPDFObjectHandle::newInteger(0));
        annot.replaceKey("/Border", border);
        annot.replaceKey("/A", action);
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            annots = QPDFObjectHandle::newArray();
            page.replaceKey("/Annots", annots);
        }
        annots.appendItem(q.makeIndirectObject(annot));
    }

    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
    std::vector<d::Entry> entries;
    for (const Anchor& a : in.anchors) {
        if (a.page < 0 || size_t(a.page) >= pages.size()) continue;
        QPDFObjectHandle dest = d::destination(pages[size_t(a.page)].getObjectHandle(), a.y);
        if (!a.name.empty()) dests.replaceKey("/" + a.name, dest);
        if (a.title.empty()) continue;
        QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(a.title));
        item.replaceKey("/Dest", dest);
        entries.push_back({item, std::max(0, a.depth), {}});
    }
    if (!dests.getKeys().empty()) root.replaceKey("/Dests", q.makeIndirectObject(dests));
    if (!entries.empty()) {
        QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        // An entry's parent is the nearest earlier entry of a smaller depth.
        std::vector<size_t> top;
        std::vector<size_t> stack;
        for (size_t i = 0; i < entries.size(); ++i) {
            while (!stack.empty() && entries[stack.back()].depth >= entries[i].depth) stack.pop_back();
            if (stack.empty()) top.push_back(i);
            else entries[stack.back()].children.push_back(i);
            stack.push_back(i);
        }
        const int total = d::linkEntries(entries, outlines, top);
        outlines.replaceKey("/First", entries[top.front()].object);
        outlines.replaceKey("/Last", entries[top.back()].object);
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
        root.replaceKey("/Outlines", outlines);
    }

    QPDFWriter writer(q);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

}  // namespace pdf_qpdf_pass
