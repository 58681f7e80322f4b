#include "core/backup/zip_archive.h"

#include "core/backup/test_step.h"
#include "foundation/io/private_files.h"
#include "utils/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zip_archive {
namespace {

// The step that failed, in both languages.
struct Step {
    QString en;
    QString zh;
};

Step creating() { return {QStringLiteral("Creating the archive"), QStringLiteral("创建归档")}; }
Step writing() { return {QStringLiteral("Writing the archive"), QStringLiteral("写入归档")}; }
Step opening() { return {QStringLiteral("Opening the archive"), QStringLiteral("打开归档")}; }
Step listing() { return {QStringLiteral("Reading the entry list"), QStringLiteral("读取归档目录")}; }
Step adding(const QString& name) { return {QStringLiteral("Adding %1").arg(name), QStringLiteral("添加 %1").arg(name)}; }
Step reading(const QString& name) { return {QStringLiteral("Reading %1").arg(name), QStringLiteral("读取 %1").arg(name)}; }

IoError archiveError(const Step& step, const QString& target, const QString& reason, const QString& reasonZh) {
    return IoError(QStringLiteral("%1 failed for %2: %3").arg(step.en, target, reason),
                   QStringLiteral("%1失败：%2：%3").arg(step.zh, target, reasonZh), QStringLiteral("archive_failed"));
}

IoError archiveError(const Step& step, const QString& target, const QString& reason) {
    return archiveError(step, target, reason, reason);
}

QString zipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

zip_int32_t methodFor(int level) { return level <= 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE; }
zip_uint32_t levelFor(int level) { return static_cast<zip_uint32_t>(std::clamp(level, 1, 9)); }

// The first file that could not be read, so the error names it rather than
// carrying libzip's bare "Read error"; and the entries whose files were gone.
struct WriteFailure {
    std::mutex mutex;
    QString message;
    QList<zip_uint64_t> vanished;
    void set(const QString& m) {
        std::lock_guard lock(mutex);
        if (message.isEmpty()) message = m;
    }
    void gone(zip_uint64_t index) {
        std::lock_guard lock(mutex);
        vanished.append(index);
    }
};

backup_test_step::TestStep& beforeReadHook() {
    static backup_test_step::TestStep step;
    return step;
}

// A source that reads its file whole when libzip first needs it and frees
// the bytes once the entry is written, so the archive never holds more than
// one file in memory. The bytes are those read at that moment: a file that
// is replaced by a rename meanwhile is stored either old or new, never torn.
struct FileSource {
    QString path;
    zip_uint64_t index = 0;  // of its entry in the archive
    WriteFailure* failure = nullptr;
    QByteArray data;
    qint64 pos = 0;
    bool loaded = false;
    zip_uint64_t size = 0;
    time_t mtime = 0;
    zip_error_t error;

    bool load() {
        if (loaded) return true;
        beforeReadHook().run(path);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) {
                // Removed since it was listed (a rotated snapshot, a folder
                // emptied): stored empty for now and taken out once the
                // archive is closed, as if the listing had come after.
                failure->gone(index);
                loaded = true;
                return true;
            }
            failure->set(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
            zip_error_set(&error, ZIP_ER_OPEN, err);
            return false;
        }
        QFile f;
        if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            failure->set(QStringLiteral("%1: %2").arg(path, f.errorString()));
            zip_error_set(&error, ZIP_ER_OPEN, 0);
            return false;
        }
        data = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            failure->set(QStringLiteral("%1: %2").arg(path, f.errorString()));
            zip_error_set(&error, ZIP_ER_READ, 0);
            return false;
        }
        struct stat st {};
        if (::fstat(f.handle(), &st) == 0) mtime = st.st_mtime;
        size = static_cast<zip_uint64_t>(data.size());
        loaded = true;
        return true;
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<FileSource*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!self->load()) return -1;
            self->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 left = self->data.size() - self->pos;
            const qint64 n = std::min<qint64>(left, static_cast<qint64>(len));
            if (n > 0) std::memcpy(data, self->data.constData() + self->pos, static_cast<size_t>(n));
            self->pos += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            self->data = QByteArray();  // size and time stay known for later stats
            return 0;
        case ZIP_SOURCE_STAT: {
            if (!self->load()) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = self->size;
            st->mtime = self->mtime;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

void reportProgress(zip_t*, double fraction, void* state) {
    const auto* fn = static_cast<const ProgressFn*>(state);
    if (fn && *fn) (*fn)(fraction);
}

// Adds one entry with its compression and Unix attributes; takes the source.
void addEntry(zip_t* za, const QString& name, zip_source_t* src, int level, const QString& label, unsigned mode = 0600) {
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t idx = zip_file_add(za, utf8.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(src);
        throw archiveError(adding(name), label, zipErrorText(zip_get_error(za)));
    }
    const auto u = static_cast<zip_uint64_t>(idx);
    zip_set_file_compression(za, u, methodFor(level), levelFor(level));
    zip_file_set_external_attributes(za, u, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFREG | (mode & 0777)) << 16);
}

}  // namespace

void setBeforeReadForTests(std::function<void(const QString& sourcePath)> step) {
    beforeReadHook().set(std::move(step));
}

QStringList writeFiles(const QString& path, const QList<FileEntry>& entries, int level, const ProgressFn& onProgress) {
    int code = 0;
    const QByteArray native = QFile::encodeName(path);
    // libzip gives its output the mode of the file it replaces, so the
    // archive is made private before it is opened; a failure takes the
    // placeholder away again.
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        private_files::narrow(path);
    } else {
        QFile placeholder(path);
        if (!private_files::openForWriting(placeholder, QIODevice::WriteOnly)) {
            throw archiveError(creating(), path, placeholder.errorString());
        }
    }
    auto dropPlaceholder = [&path, existed] {
        if (!existed) QFile::remove(path);
    };
    zip_t* za = zip_open(native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        dropPlaceholder();
        throw archiveError(creating(), path, zipErrorText(code));
    }

    WriteFailure failure;
    try {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const FileEntry& e = entries[i];
            auto* state = new FileSource;
            state->path = e.sourcePath;
            state->index = static_cast<zip_uint64_t>(i);
            state->failure = &failure;
            zip_error_init(&state->error);
            zip_source_t* src = zip_source_function(za, &FileSource::callback, state);
            if (!src) {
                zip_error_fini(&state->error);
                delete state;
                throw archiveError(adding(e.name), path, zipErrorText(zip_get_error(za)));
            }
            addEntry(za, e.name, src, level, path);
        }
    } catch (...) {
        zip_discard(za);
        dropPlaceholder();
        throw;
    }
    if (onProgress) zip_register_progress_callback_with_state(za, 0.01, &reportProgress, nullptr,
                                                               const_cast<ProgressFn*>(&onProgress));
    // libzip writes to a temporary sibling and renames it at the end.
    if (zip_close(za) != 0) {
        QString reason = failure.message;
        if (reason.isEmpty()) reason = zipErrorText(zip_get_error(za));
        zip_discard(za);
        dropPlaceholder();
        throw archiveError(writing(), path, reason);
    }
    QStringList leftOut;
    if (failure.vanished.isEmpty()) return leftOut;

    // Takes the entries of vanished files out again; libzip copies the others
    // as they are, without compressing them anew.
    za = zip_open(native.constData(), 0, &code);
    if (!za) {
        QFile::remove(path);
        throw archiveError(writing(), path, zipErrorText(code));
    }
    for (const zip_uint64_t index : std::as_const(failure.vanished)) {
        if (zip_delete(za, index) != 0) {
            const QString reason = zipErrorText(zip_get_error(za));
            zip_discard(za);
            QFile::remove(path);
            throw archiveError(writing(), path, reason);
        }
        leftOut.append(entries[static_cast<qsizetype>(index)].name);
    }
    if (zip_close(za) != 0) {
        const QString reason = zipErrorText(zip_get_error(za));
        zip_discard(za);
        QFile::remove(path);
        throw archiveError(writing(), path, reason);
    }
    return leftOut;
}

QByteArray writeToMemory(const QList<MemoryEntry>& entries, int level) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString reason = zipErrorText(&error);
        zip_error_fini(&error);
        throw archiveError(creating(), QStringLiteral("memory"), reason);
    }
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) {
        const QString reason = zipErrorText(&error);
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw archiveError(creating(), QStringLiteral("memory"), reason);
    }
    zip_error_fini(&error);
    zip_source_keep(buffer);  // read the bytes after the archive is closed

    auto fail = [&](const QString& reason) {
        zip_discard(za);
        zip_source_free(buffer);
        return archiveError(writing(), QStringLiteral("memory"), reason);
    };
    for (const MemoryEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        if (!src) throw fail(zipErrorText(zip_get_error(za)));
        try {
            addEntry(za, e.name, src, level, QStringLiteral("memory"), e.mode);
        } catch (const IoError& err) {
            throw fail(err.en());
        }
    }
    if (zip_close(za) != 0) throw fail(zipErrorText(zip_get_error(za)));

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
        out.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        if (n != static_cast<zip_int64_t>(st.size)) out.clear();
    }
    zip_source_free(buffer);
    if (out.isEmpty()) {
        throw archiveError(writing(), QStringLiteral("memory"), QStringLiteral("short read"));
    }
    return out;
}

struct Reader::Handle {
    zip_t* za = nullptr;
    QByteArray bytes;  // backing store of an in-memory archive
    ~Handle() {
        if (za) zip_discard(za);
    }
};

Reader::Reader(const QString& path) : h_(std::make_unique<Handle>()), label_(path) {
    int code = 0;
    const QByteArray native = QFile::encodeName(path);
    h_->za = zip_open(native.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!h_->za) throw archiveError(opening(), path, zipErrorText(code));
    load();
}

Reader::Reader(const QByteArray& bytes) : h_(std::make_unique<Handle>()), label_(QStringLiteral("memory")) {
    h_->bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(h_->bytes.constData(), static_cast<zip_uint64_t>(h_->bytes.size()), 0, &error);
    if (src) {
        h_->za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!h_->za) zip_source_free(src);
    }
    const QString reason = zipErrorText(&error);
    zip_error_fini(&error);
    if (!h_->za) throw archiveError(opening(), label_, reason);
    load();
}

Reader::~Reader() = default;

void Reader::load() {
    const zip_int64_t count = zip_get_num_entries(h_->za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(h_->za, idx, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            throw archiveError(listing(), label_, zipErrorText(zip_get_error(h_->za)));
        }
        EntryInfo info;
        info.index = idx;
        info.name = QString::fromUtf8(st.name);
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.isDirectory = info.name.endsWith(QLatin1Char('/'));
        if ((st.valid & ZIP_STAT_MTIME) && st.mtime > 0) {
            // libzip turns the stored fields into a time as local time; the
            // same fields read as UTC undo that whatever the zone.
            struct tm fields {};
            if (::localtime_r(&st.mtime, &fields)) {
                fields.tm_isdst = 0;
                info.modifiedUtc = static_cast<qint64>(::timegm(&fields));
            }
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(h_->za, idx, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            info.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        }
        entries_ << info;
    }
}

void Reader::read(const EntryInfo& entry, const std::function<void(const char*, qint64)>& sink) const {
    zip_file_t* f = zip_fopen_index(h_->za, entry.index, 0);
    if (!f) throw archiveError(reading(entry.name), label_, zipErrorText(zip_get_error(h_->za)));
    // libzip checks the checksum but not the stated size of a compressed
    // entry: one that inflates past it is refused before the excess reaches
    // the sink, so a small stated size cannot hide a large file.
    const auto sizeMismatch = [&] {
        zip_fclose(f);
        return archiveError(reading(entry.name), label_, QStringLiteral("the data does not match the size the archive states"),
                            QStringLiteral("数据与归档所记录的大小不符"));
    };
    char buf[64 * 1024];
    quint64 delivered = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            // libzip reports a checksum mismatch here, once the entry is read through.
            const QString reason = zipErrorText(zip_file_get_error(f));
            zip_fclose(f);
            throw archiveError(reading(entry.name), label_, reason);
        }
        if (n == 0) break;
        delivered += static_cast<quint64>(n);
        if (delivered > entry.size) throw sizeMismatch();
        sink(buf, n);
    }
    if (delivered != entry.size) throw sizeMismatch();
    const int rc = zip_fclose(f);
    if (rc != 0) throw archiveError(reading(entry.name), label_, zipErrorText(rc));
}

QByteArray Reader::readAll(const EntryInfo& entry) const {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(entry.size));
    read(entry, [&](const char* p, qint64 n) { out.append(p, n); });
    return out;
}

qint64 verify(const QString& path, const ProgressFn& onProgress) {
    Reader reader(path);
    const auto& entries = reader.entries();
    qint64 done = 0;
    for (const EntryInfo& e : entries) {
        reader.read(e, [](const char*, qint64) {});
        if (onProgress) onProgress(static_cast<double>(++done) / static_cast<double>(entries.size()));
    }
    return entries.size();
}

}  // namespace zip_archive
