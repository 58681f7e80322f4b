#include "foundation/crypto/secure_bytes.h"

#include <openssl/crypto.h>

#include <cstring>

SecureBytes::SecureBytes(qsizetype size) : data_(size > 0 ? new unsigned char[size]() : nullptr), size_(size > 0 ? size : 0) {}

SecureBytes::SecureBytes(const void* data, qsizetype size) : SecureBytes(size) {
    if (size_ > 0) std::memcpy(data_.get(), data, static_cast<size_t>(size_));
}

SecureBytes::SecureBytes(const SecureBytes& other) : SecureBytes(other.data_.get(), other.size_) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) {
    other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        data_ = std::move(other.data_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

SecureBytes::~SecureBytes() { wipe(); }

void SecureBytes::wipe() {
    if (data_ && size_ > 0) OPENSSL_cleanse(data_.get(), static_cast<size_t>(size_));
    data_.reset();
    size_ = 0;
}

QByteArray SecureBytes::toByteArray() const {
    return size_ > 0 ? QByteArray(reinterpret_cast<const char*>(data_.get()), size_) : QByteArray();
}

bool SecureBytes::operator==(const SecureBytes& other) const {
    if (size_ != other.size_) return false;
    if (size_ == 0) return true;
    return CRYPTO_memcmp(data_.get(), other.data_.get(), static_cast<size_t>(size_)) == 0;
}

void wipeKeepingRoom(QByteArray& bytes, qsizetype keepUpTo) {
    if (bytes.capacity() > 0) {
        // Within its room: neither moves nor copies the buffer.
        bytes.resize(bytes.capacity());
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.truncate(0);
    if (bytes.capacity() > keepUpTo) QByteArray().swap(bytes);
}

void wipeBytes(QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    // data() detaches a shared buffer first: only this value's copy is wiped.
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}
