#pragma once
// Bytes of a key or a password. The buffer is wiped when the value goes away
// or is overwritten, and it never shares its storage with another value, so a
// copy handed to a worker does not keep the caller's key alive.
#include <QtCore/QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

class SecureBytes {
public:
    SecureBytes() = default;
    // `size` zero bytes.
    explicit SecureBytes(qsizetype size);
    SecureBytes(const void* data, qsizetype size);
    static SecureBytes fromByteArray(const QByteArray& bytes) { return {bytes.constData(), bytes.size()}; }

    SecureBytes(const SecureBytes& other);
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    ~SecureBytes();

    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // A plain copy for formats that need one (base64 of a key). The caller
    // decides how long it lives; prefer keeping keys in SecureBytes.
    QByteArray toByteArray() const;

    // Constant-time comparison.
    bool operator==(const SecureBytes& other) const;
    bool operator!=(const SecureBytes& other) const { return !(*this == other); }

    void wipe();

private:
    std::unique_ptr<unsigned char[]> data_;
    qsizetype size_ = 0;
};

// Wipes a QByteArray's buffer in place (for transient copies of secrets).
void wipeBytes(QByteArray& bytes);
// Wipes all of a buffer's room, past its size too (a writer that started
// over left earlier text there), and empties it; the room is kept for the
// thread's next text unless it is over `keepUpTo` bytes.
void wipeKeepingRoom(QByteArray& bytes, qsizetype keepUpTo);

// The first `used` of a thread's rooms wiped so on every way out, a throw
// included (the rooms past them were wiped when last used). Rooms read in
// order are wiped as soon as each is read, while it is still in the cache.
struct RoomsWiped {
    std::vector<QByteArray>& rooms;
    size_t used;
    qsizetype keepUpTo;
    size_t wiped = 0;  // those before it are wiped already
    // Room k, read in order after every room before it.
    void wipeNext(size_t k) {
        wipeKeepingRoom(rooms[k], keepUpTo);
        wiped = k + 1;
    }
    ~RoomsWiped() {
        for (size_t k = wiped; k < used; ++k) wipeKeepingRoom(rooms[k], keepUpTo);
    }
};
