#pragma once
// Short strings made by the thousand (a listing's ids, titles and file
// names) written side by side into one string's buffer, each ended by a NUL
// as a string's own is, where each was an allocation of its own. Every
// string holds the buffer, which goes with the last of them; one that
// changes copies itself out first, as any shared string does, and the last
// one left may grow in place over what the others held. A block is filled
// by one thread; its strings may go anywhere.
#include "utils/heap_block.h"

#include <QtCore/QString>

#include <string_view>

class TextBlock {
public:
    TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock() { drop(); }

    // QString::fromUtf8(utf8), in the block when it is ASCII.
    QString fromUtf8(std::string_view utf8) {
        const auto n = static_cast<qsizetype>(utf8.size());
        // An empty text is the shared empty string; a long one is rare.
        if (n == 0 || !room(n)) return QString::fromUtf8(utf8.data(), n);
        unsigned char high = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(utf8[static_cast<size_t>(i)]);
            high |= c;
            at_[i] = c;
        }
        // Anything else is decoded as the string itself decodes it.
        if (high & 0x80) return QString::fromUtf8(utf8.data(), n);
        return take(n);
    }

    // The `n` units `write(char16_t* to)` writes, in the block when they fit.
    template <class Write>
    QString make(qsizetype n, const Write& write) {
        if (!room(n)) {
            QString own(n, Qt::Uninitialized);
            write(reinterpret_cast<char16_t*>(own.data()));
            return own;
        }
        write(at_);
        return take(n);
    }

    // Lets go of the block (its strings keep it).
    void drop() {
        if (d_ && !d_->deref()) QTypedArrayData<char16_t>::deallocate(d_);
        d_ = nullptr;
        at_ = nullptr;
        left_ = 0;
    }

private:
    static constexpr qsizetype kUnits = sharedBlockUnits(8 * 1024, sizeof(char16_t));

    // Room for `n` units and their NUL, in a new block when this one is full.
    bool room(qsizetype n) {
        if (n >= kUnits / 4) return false;
        if (left_ > n) return true;
        drop();
        auto [d, at] = QTypedArrayData<char16_t>::allocate(kUnits);
        if (!d) return false;
        d_ = d;
        at_ = at;
        left_ = kUnits;
        return true;
    }

    QString take(qsizetype n) {
        at_[n] = u'\0';
        d_->ref();
        QString out(QString::DataPointer(d_, at_, n));
        at_ += n + 1;
        left_ -= n + 1;
        return out;
    }

    QTypedArrayData<char16_t>* d_ = nullptr;
    char16_t* at_ = nullptr;
    qsizetype left_ = 0;
};
