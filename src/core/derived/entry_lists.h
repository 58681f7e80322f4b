#pragma once
// The lists of entries the derived index files under each key (a link's
// target, a resource, a tag), each entry naming the note it comes from.
#include "core/derived/ordered_hash.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace derived {

// Key -> ordered list of entries, each entry carrying the `noteId` it comes
// from. Remembers which keys hold entries of which note, so that replacing one
// note's entries touches only its own keys.
template <class E>
class EntryLists {
public:
    using Entry = E;
    qsizetype keyCount() const { return lists_.size(); }
    qsizetype entryCount() const { return entries_; }
    bool isEmpty() const { return lists_.isEmpty(); }

    const QList<E>* find(const QString& key) const { return lists_.find(key); }
    // Room for `keys` keys and the entries of `notes` notes.
    void reserve(qsizetype keys, qsizetype notes) {
        lists_.reserve(keys);
        keysByNote_.reserve(notes);
    }
    // A note's keys: the places of their slots in the map.
    using NoteKeys = QVarLengthArray<uint32_t, 4>;
    // What a map let go leaves for the next one filled at once: its keys'
    // slots (OrderedHash::Spare) and its lists, emptied with their room.
    struct Spare {
        typename OrderedHash<QList<E>>::Spare keySlots;
        typename OrderedHash<NoteKeys>::Spare noteSlots;
        std::mutex mutex;
        std::vector<QList<E>> lists;
    };
    // reserve(), the keys' slots into the spare's block (OrderedHash::reserve).
    void reserve(qsizetype keys, qsizetype notes, Spare& spare) {
        lists_.reserve(keys, spare.keySlots);
        keysByNote_.reserve(notes, spare.noteSlots);
    }
    // The spare's lists, for appendAllFrom() to make new keys' lists of.
    static std::vector<QList<E>> takeLists(Spare& spare) {
        const std::lock_guard lock(spare.mutex);
        return std::exchange(spare.lists, {});
    }
    static bool drop(Spare& spare) {
        const bool slotsHeld = OrderedHash<QList<E>>::drop(spare.keySlots);
        const bool notesHeld = OrderedHash<NoteKeys>::drop(spare.noteSlots);
        return !takeLists(spare).empty() || slotsHeld || notesHeld;
    }
    // Lets go of every entry, leaving the keys' slots and lists to `spare`
    // when this map holds them alone.
    void clearInto(Spare& spare) {
        if (lists_.holdsSlotsAlone()) {
            std::vector<QList<E>> emptied;
            emptied.reserve(size_t(lists_.size()));
            lists_.forEachMutable([&](const QString&, QList<E>& list) {
                if (list.capacity() == 0 || !list.isDetached()) return;
                list.clear();
                emptied.push_back(std::move(list));
            });
            const std::lock_guard lock(spare.mutex);
            if (emptied.size() > spare.lists.size()) spare.lists.swap(emptied);
        }
        lists_.clearInto(spare.keySlots);
        keysByNote_.clearInto(spare.noteSlots);
        entries_ = 0;
        holdsEmptyLists_ = false;
    }
    // OrderedHash::fitToLoad() of the keys and of the notes.
    void fitToLoad() {
        lists_.fitToLoad();
        keysByNote_.fitToLoad();
    }
    // The slots and buckets of both, filled or not.
    qsizetype slotRoom() const { return lists_.slotRoom() + keysByNote_.slotRoom(); }
    qsizetype bucketRoom() const { return lists_.bucketRoom() + keysByNote_.bucketRoom(); }
    // The room a key's list is made with by appendAll(), for a map whose
    // keys mostly get a few entries each: grown from one, most lists were
    // made twice.
    void setFirstRoom(qsizetype entries) { firstRoom_ = entries; }
    QList<E> value(const QString& key) const {
        const QList<E>* l = lists_.find(key);
        return l ? *l : QList<E>();
    }

    // Appends under `key`, creating the key at the end of the map when new.
    void append(const QString& key, E entry) {
        qsizetype place = 0;
        QList<E>& list = lists_.valueAndPlace(key, keyHash(key), place);
        const uint32_t noteH = keyHash(entry.noteId);
        remember(keysByNote_.valueOf(entry.noteId, noteH), place);
        stampNote(entry, noteH);
        list.append(std::move(entry));
        ++entries_;
    }

    // append() for each entry, under the key `keyOf` gives it.
    template <class KeyOf>
    void appendAll(QList<E> entries, KeyOf&& keyOf) {
        appendAllFrom(entries, keyOf);
    }

    // appendAll(), leaving `entries` empty with its room, to be filled again.
    // A new key's list is one of `made` (takeLists()) while any are left.
    // With `hashes`, hashes[i] is keyHash() of the key of entries[i], and
    // with `noteHash`, *noteHash that of the note id of the first entry.
    template <class KeyOf>
    void appendAllFrom(QList<E>& entries, KeyOf&& keyOf, std::vector<QList<E>>* made = nullptr,
                       const uint32_t* hashes = nullptr, const uint32_t* noteHash = nullptr) {
        // Walked mutably, an empty list would first be detached: a rebuild
        // files one for most notes in the resource map.
        if (entries.isEmpty()) return;
        NoteKeys* keys = nullptr;
        // A view, not a copy: the entry moved into its list keeps the text
        // alive, and a copy would change the count of a text that every
        // lane filing the note shares.
        QStringView keysNote;
        uint32_t noteH = 0;
        qsizetype left = entries.size();
        for (E& e : entries) {
            // A note's entries come together: its keys are looked up once,
            // and its copies of the note id share one text.
            const bool sameNote = keys && ((keysNote.data() == e.noteId.constData() &&
                                            keysNote.size() == e.noteId.size()) ||
                                           keysNote == e.noteId);
            if (!sameNote) {
                noteH = !keys && noteHash ? *noteHash : keyHash(e.noteId);
                keys = &keysByNote_.valueOf(e.noteId, noteH);
                keysNote = e.noteId;
                // Room for a few keys at once: the list of a note's first
                // entries grew one at a time.
                if (keys->isEmpty()) keys->reserve(std::min<qsizetype>(left, 8));
            }
            const qsizetype at = entries.size() - left--;
            const QString& key = keyOf(e);
            qsizetype place = 0;
            QList<E>& list = lists_.valueAndPlace(key, hashes ? hashes[at] : keyHash(key), place);
            remember(*keys, place);
            stampNote(e, noteH);
            if (list.capacity() == 0) {
                if (made && !made->empty()) {
                    list = std::move(made->back());
                    made->pop_back();
                } else if (firstRoom_ > 1) {
                    list.reserve(firstRoom_);
                }
            }
            list.append(std::move(e));
            ++entries_;
        }
        entries.clear();
    }

    // A whole list as read from a saved index (which may hold an empty one).
    // A key read twice keeps the entries of both.
    void putList(const QString& key, QList<E> list) { putList(key, keyHash(key), std::move(list), nullptr); }
    // The same, `hash` being keyHash(key) and, unless null, noteHashes[i]
    // keyHash() of list[i]'s note: a reader that made the list on another
    // thread hashes there, where the texts are in its cache.
    // A key given as an rvalue is moved into a new slot.
    template <class K>
        requires std::is_same_v<std::remove_cvref_t<K>, QString>
    void putList(K&& key, uint32_t hash, QList<E> list, const uint32_t* noteHashes) {
        if (list.isEmpty()) holdsEmptyLists_ = true;
        qsizetype place = 0;
        QList<E>& held = lists_.valueAndPlace(std::forward<K>(key), hash, place);
        for (qsizetype i = 0; i < list.size(); ++i) {
            E& e = list[i];
            const uint32_t noteH = noteHashes ? noteHashes[i] : keyHash(e.noteId);
            remember(keysByNote_.valueOf(e.noteId, noteH), place);
            stampNote(e, noteH);
        }
        entries_ += list.size();
        if (held.isEmpty()) {
            held = std::move(list);
        } else {
            held.append(std::move(list));
        }
    }

    // Drops every entry of the note and every key left without entries.
    void removeNote(const QString& noteId) {
        NoteKeys places;
        if (NoteKeys* held = keysByNote_.find(noteId)) {
            places = std::move(*held);
            keysByNote_.remove(noteId);
        }
        // Removed once every list is done with: a removal may sweep the
        // slots and so move the places still to be visited.
        QStringList emptied;
        const uint32_t noteH = keyHash(noteId);
        for (const uint32_t place : places) {
            QList<E>* list = lists_.mutableValueAt(place);
            // A place listed twice finds nothing of the note the second time.
            if (!list || list->isEmpty()) continue;
            const qsizetype before = list->size();
            list->removeIf([&](const E& e) { return holdsNote(e, noteH) && e.noteId == noteId; });
            entries_ -= before - list->size();
            if (list->isEmpty()) emptied << *lists_.keyAt(place);
        }
        const qsizetype slotsBefore = lists_.slotCount();
        for (const QString& key : std::as_const(emptied)) lists_.remove(key);
        if (holdsEmptyLists_) {
            QStringList empty;
            lists_.forEach([&](const QString& k, const QList<E>& l) {
                if (l.isEmpty()) empty << k;
            });
            for (const QString& k : empty) lists_.remove(k);
            holdsEmptyLists_ = false;
        }
        if (lists_.slotCount() != slotsBefore) placeNotesAgain();
    }

    // The keys holding entries of the note, in map order, each once.
    QStringList keysOfNote(const QString& noteId) const {
        const NoteKeys* held = keysByNote_.find(noteId);
        if (!held) return {};
        std::vector<uint32_t> places(held->begin(), held->end());
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        QStringList keys;
        keys.reserve(qsizetype(places.size()));
        for (const uint32_t place : places) {
            if (const QString* key = lists_.keyAt(place)) keys << *key;
        }
        return keys;
    }

    template <class F>
    void forEach(F&& f) const {
        lists_.forEach(std::forward<F>(f));
    }
    // OrderedHash::prefetch() of the key's list.
    void prefetch(uint32_t hash, bool slot = false) const { lists_.prefetch(hash, slot); }
    // The same of a note's keys, by keyHash() of the note id.
    void prefetchNote(uint32_t noteHash, bool slot = false) const { keysByNote_.prefetch(noteHash, slot); }
    qsizetype slotCount() const { return lists_.slotCount(); }
    const QList<E>* listAt(qsizetype slot) const { return lists_.valueAt(slot); }
    template <class F>
    void forEachSlotIn(qsizetype first, qsizetype last, F&& f) const {
        lists_.forEachSlotIn(first, last, std::forward<F>(f));
    }
    template <class F>
    void forEachIn(qsizetype first, qsizetype last, F&& f) const {
        lists_.forEachIn(first, last, std::forward<F>(f));
    }

private:
    // Entries that carry their note id's hash get it as they are filed.
    static void stampNote(E& e, uint32_t noteH) {
        if constexpr (requires { e.noteHash; }) e.noteHash = noteH;
    }
    // False only when the entry's stamped hash rules the note out.
    static bool holdsNote(const E& e, uint32_t noteH) {
        if constexpr (requires { e.noteHash; }) {
            return e.noteHash == noteH;
        } else {
            return true;
        }
    }

    // Most notes hold entries under a few keys, which then need no list of
    // their own beside the note's slot. A place, not the key's text: each
    // copy of a key changed the count of a text that every thread filing it
    // shares.

    // Mostly without repeats: a place already among the last few is not
    // added again. A hash set per note cost more than all its entries.
    static void remember(NoteKeys& keys, qsizetype place) {
        const qsizetype from = std::max<qsizetype>(0, keys.size() - 8);
        for (qsizetype i = keys.size() - 1; i >= from; --i) {
            if (keys[i] == uint32_t(place)) return;
        }
        keys.append(uint32_t(place));
    }

    // Every note's places again, from the lists, once a sweep moved them.
    void placeNotesAgain() {
        keysByNote_.clear();
        lists_.forEachSlotIn(0, lists_.slotCount(), [&](qsizetype place, const QString&, const QList<E>& list) {
            for (const E& e : list) remember(keysByNote_[e.noteId], place);
        });
    }

    OrderedHash<QList<E>> lists_;
    // The places of the keys holding entries of each note; a place may be
    // listed more than once, and one whose key was removed is passed over.
    // Ordered only as any OrderedHash is: its stored hashes spare the text
    // compares of a QHash's probes, and a rebuild fills it in slots the
    // index it replaces left (Spare).
    OrderedHash<NoteKeys> keysByNote_;
    qsizetype entries_ = 0;
    qsizetype firstRoom_ = 1;
    bool holdsEmptyLists_ = false;
};

}  // namespace derived
