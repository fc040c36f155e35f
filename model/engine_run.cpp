#include "model/engine_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/engine.h"
#include "model/work_dir.h"
#include "oidconfig/oidconfig.h"

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnel {

namespace {

std::mutex &engine_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string local_name(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

std::filesystem::path fs_path(const QString &path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(local_name(path));
#endif
}

// The file's type and size, looked at before it is opened: opening a FIFO
// without a writer blocks, and a device may never end.
bool check_file(const QString &path, LoadResult &result) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(fs_path(path), ec);
    if (ec) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = ec.value();
        return false;
    }
    if (std::filesystem::is_directory(st)) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = EISDIR;
        return false;
    }
    if (!std::filesystem::is_regular_file(st)) {
        result.status = LoadResult::not_regular_file;
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(fs_path(path), ec);
    if (!ec && size > static_cast<std::uintmax_t>(kMaxInputBytes)) {
        result.status = LoadResult::too_large;
        result.file_size = static_cast<std::int64_t>(size);
        return false;
    }
    return true;
}

// Reads the whole file, once. Refuses what is not a regular file at the time
// of opening (it may have been replaced since it was looked at) and stops
// reading past the size limit.
bool read_file_once(const QString &path, std::string &out, LoadResult &result) {
    out.clear();
    auto too_large = [&](std::int64_t size) {
        result.status = LoadResult::too_large;
        result.file_size = size;
        return false;
    };
#ifdef _WIN32
    std::FILE *f = _wfopen(path.toStdWString().c_str(), L"rb");
    if (!f) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = errno;
        return false;
    }
    char block[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, f);
        out.append(block, got);
        if (static_cast<std::int64_t>(out.size()) > kMaxInputBytes) {
            std::fclose(f);
            return too_large(static_cast<std::int64_t>(out.size()));
        }
        if (got < sizeof block) break;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = EIO;
        return false;
    }
    return true;
#else
    const int fd = ::open(local_name(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = errno;
        return false;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = errno;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        result.status = LoadResult::cannot_open_file;
        result.system_error = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = LoadResult::not_regular_file;
        return false;
    }
    if (st.st_size > kMaxInputBytes) return too_large(st.st_size);
    out.reserve(static_cast<std::size_t>(st.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.status = LoadResult::cannot_open_file;
            result.system_error = errno;
            return false;
        }
        if (got == 0) return true;
        out.append(block, static_cast<std::size_t>(got));
        if (static_cast<std::int64_t>(out.size()) > kMaxInputBytes)
            return too_large(static_cast<std::int64_t>(out.size()));
    }
#endif
}

// Creates a new file (never an existing one or a link's target) and writes
// the bytes to it.
bool write_new_file(const QString &path, const char *data, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool written = file.write(data, size) == size;
    return file.flush() && written;
}

bool is_readable_file(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// Text that goes into a dump line: no line ends or NULs inside, and never
// a "^" at its start, which would make it a record line.
std::string dump_safe(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    if (!text.empty() && text.front() == '^') text.insert(text.begin(), ' ');
    return text;
}

std::string record_line(int level, std::uint64_t offset, std::uint64_t content_length,
                        const std::string &label) {
    return '^' + std::to_string(level) + ' ' +
           std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(offset))) + " 0 " +
           std::to_string(content_length) + " : " + dump_safe(label) + '\n';
}

// Whether the engine's default search would end at another readable file
// than `config_path`: it is read after it then, as a console run does; the
// same file is never read twice (a second reading of a file whose last entry
// lacks its description fails on its first line).
bool default_search_adds_a_file(const QString &config_path) {
    const QString found = QString::fromLocal8Bit(quodex::find_config_file(""));
    if (!is_readable_file(found)) return false;
    const QString a = QFileInfo(found).canonicalFilePath();
    const QString b = QFileInfo(config_path).canonicalFilePath();
    return !a.isEmpty() && a != b;
}

std::atomic<std::int64_t> dump_bound_override{0};

// Watches the size of the dump file while the engine writes it, and stops
// the run (through the cancel flag) when the load's dumps together reach
// the bound.
class DumpWatch {
  public:
    DumpWatch(const QString &dump_path, std::int64_t already, std::int64_t bound,
              std::atomic<bool> *cancel)
        : thread_([=, this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  const std::int64_t now = already + QFileInfo(dump_path).size();
                  if (now > bound) {
                      reached_ = true;
                      cancel->store(true);
                      return;
                  }
                  wake_.wait_for(lock, std::chrono::milliseconds(20));
              }
          }) {}
    ~DumpWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Valid once the watch is destroyed or the run ended.
    bool reached() const { return reached_; }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> reached_{false};
    std::thread thread_;
};

struct BlockText {
    std::string name;
    std::vector<std::string> problems;  // problem_text of each problem
};

void load_blocks(RecognisedInput &in, bool encapsulation_on, const QString &current_dir_config,
                 const QByteArray &embedded_default_config, LoadControl *control,
                 LoadResult &result) {
    const bool pem = in.form == InputForm::pem;
    result.form = in.form;
    result.text = pem || in.form == InputForm::base64 || in.form == InputForm::hex_text;

    // Every block's octets one after the other: the bytes the hex pane shows.
    std::uint64_t total = 0;
    for (const InputBlock &b : in.blocks) total += b.bytes.size();
    if (in.blocks.size() == 1) {
        result.bytes = std::move(in.blocks.front().bytes);
    } else {
        result.bytes.reserve(static_cast<std::size_t>(total));
    }
    std::vector<BlockText> texts;
    for (InputBlock &b : in.blocks) {
        LoadedBlock lb;
        lb.name = block_name(in, b);
        lb.encrypted = b.encrypted;
        lb.headers = std::move(b.headers);
        lb.problems = b.problems;
        BlockText t;
        t.name = lb.name;
        for (const InputProblem &p : b.problems) t.problems.push_back(problem_text(b, p));
        if (in.blocks.size() == 1) {
            lb.base = 0;
            lb.size = result.bytes.size();
        } else {
            lb.base = result.bytes.size();
            lb.size = b.bytes.size();
            result.bytes += b.bytes;
            std::string().swap(b.bytes);
        }
        result.blocks.push_back(std::move(lb));
        texts.push_back(std::move(t));
    }
    if (control) {
        control->total = static_cast<long long>(total);
        control->done = 0;
        control->preview.set_bytes(result.bytes);
    }

    // Working files live in a directory of this load's own: created
    // exclusively, readable by the owner only, removed on every way out.
    QTemporaryDir work(work_dir_template());
    if (!work.isValid()) {
        result.status = LoadResult::working_files_failed;
        return;
    }
    QString config_path = current_dir_config;
    if (!is_readable_file(config_path)) {
        config_path = work.filePath(QString::fromLatin1(quodex::CONFIG_FILE_NAME));
        if (!write_new_file(config_path, embedded_default_config.constData(),
                            embedded_default_config.size())) {
            result.status = LoadResult::working_files_failed;
            return;
        }
        result.used_embedded_config = true;
    }
    const std::string dump_path = local_name(work.filePath(QStringLiteral("temp")));

    // The engine's state is process-wide: loads on the loader thread and
    // the window thread's own (untitled documents, --print) take turns.
    const std::lock_guard<std::mutex> one_engine(engine_mutex());
    quodex::Session session({local_name(config_path)}, default_search_adds_a_file(config_path));
    if (!session.config_ok()) {
        result.status = LoadResult::no_dump;
        return;
    }

    const std::int64_t bound = dump_bound(static_cast<std::int64_t>(total));
    std::int64_t dumped = 0;  // dump octets of the blocks done

    DumpComposer composer(result.dump);
    if (control) composer.set_preview(&control->preview);
    long engine_items = 0;
    for (std::size_t i = 0; i < result.blocks.size(); ++i) {
        const LoadedBlock &block = result.blocks[i];
        const BlockText &text = texts[i];
        const int level = pem ? 1 : 0;  // of the block's items
        if (pem) {
            std::string head =
                record_line(0, block.base, block.size,
                            block.encrypted ? block.name + kEncryptedSuffix : block.name);
            for (const PemHeader &h : block.headers)
                head += dump_safe(h.name + ": " + h.value) + '\n';
            if (block.encrypted)
                head += "Encrypted: the block holds ciphertext; its items cannot be shown.\n";
            for (const std::string &p : text.problems) head += "Error: " + dump_safe(p) + ".\n";
            composer.add_text(head, 0, 0);
        }
        result.errors += static_cast<long>(text.problems.size());
        if (block.encrypted) {
            ++engine_items;  // shown as the one item it is
            continue;
        }

        quodex::DumpRequest request;
        request.data = reinterpret_cast<const unsigned char *>(result.bytes.data() + block.base);
        request.size = static_cast<std::size_t>(block.size);
        request.every_item = true;
        request.decode_encapsulated = encapsulation_on;
        request.dump_path = dump_path;
        if (control) {
            request.cancel = &control->cancel;
            if (result.blocks.size() == 1) request.progress = &control->done;
        }
        bool bound_reached = false;
        quodex::DumpOutcome outcome;
        // The dump is read into the store while the engine writes it, on a
        // thread of its own: the file is made first, so that the reader
        // finds the one the engine then writes.
        if (!write_new_file(work.filePath(QStringLiteral("temp")), "", 0)) {
            result.status = LoadResult::working_files_failed;
            return;
        }
        std::atomic<bool> writer_done{false};
        std::atomic<bool> abandon{false};
        bool followed = false;
        std::exception_ptr follow_error;
        std::thread follower([&] {
            try {
                followed = composer.follow_file(dump_path, static_cast<std::uint32_t>(block.base),
                                                level, writer_done, abandon);
            } catch (...) {
                follow_error = std::current_exception();
            }
        });
        {
            const bool was_cancelled = control->cancel.load();
            DumpWatch watch(work.filePath(QStringLiteral("temp")), dumped, bound, &control->cancel);
            outcome = session.run(request);
            bound_reached = watch.reached() && !was_cancelled;
        }
        // A run quicker than the watch's look: its end counts too.
        if (!bound_reached && outcome.status == quodex::DumpOutcome::done &&
            dumped + QFileInfo(work.filePath(QStringLiteral("temp"))).size() > bound)
            bound_reached = true;
        if (outcome.status != quodex::DumpOutcome::done && !bound_reached) abandon = true;
        writer_done.store(true, std::memory_order_release);
        follower.join();
        if (follow_error) std::rethrow_exception(follow_error);
        if (bound_reached) {
            // Not the window's cancel: what was dumped is shown, marked partial.
            control->cancel = false;
            composer.finish();
            result.errors += outcome.errors;
            result.warnings += outcome.warnings;
            result.partial = true;
            result.stop_reason = "stopped after " + std::to_string(result.dump.size()) +
                                 " items: the dump reached its bound of " + std::to_string(bound) +
                                 " bytes";
            result.status = result.dump.empty() ? LoadResult::no_items : LoadResult::ok;
            return;
        }
        dumped += QFileInfo(work.filePath(QStringLiteral("temp"))).size();
        switch (outcome.status) {
            case quodex::DumpOutcome::done:
                break;
            case quodex::DumpOutcome::cancelled:
                result.status = LoadResult::cancelled;
                return;
            case quodex::DumpOutcome::write_failed:
                result.status = LoadResult::write_failed;
                result.system_error = outcome.system_error;
                return;
            default:
                result.status = LoadResult::working_files_failed;
                result.system_error = outcome.system_error;
                return;
        }
        if (!followed) {
            result.status = LoadResult::working_files_failed;
            return;
        }
        // The store may map the file: the next block's dump goes to a new
        // one rather than over it.
        QFile::remove(work.filePath(QStringLiteral("temp")));
        engine_items += outcome.items;
        result.errors += outcome.errors;
        result.warnings += outcome.warnings;
        if (outcome.trailing_count > 0) {
            const std::string n = std::to_string(outcome.trailing_count);
            composer.add_text(
                record_line(level, block.base + static_cast<std::uint64_t>(outcome.trailing_offset),
                            static_cast<std::uint64_t>(outcome.trailing_count),
                            kTrailingDataLabel) +
                    "Error: " + n + (outcome.trailing_count == 1 ? " octet" : " octets") +
                    " after the last complete item, at offset " +
                    std::to_string(block.base +
                                   static_cast<std::uint64_t>(outcome.trailing_offset)) +
                    ".\n",
                0, 0);
            ++result.errors;
        }
        if (!pem && !text.problems.empty()) {
            // The input's faults, after the items: an item at the end of the
            // block's octets.
            std::string note = record_line(0, block.base + block.size, 0, block.name);
            for (const std::string &p : text.problems) note += "Error: " + dump_safe(p) + ".\n";
            composer.add_text(note, 0, 0);
        }
        if (control && result.blocks.size() > 1)
            control->done = static_cast<long long>(block.base + block.size);
    }
    composer.finish();
    if (control) control->done = static_cast<long long>(total);
    // Armour faults alone (an empty block) show nothing worth a window.
    result.status =
        engine_items > 0 && !result.dump.empty() ? LoadResult::ok : LoadResult::no_items;
    if (result.status != LoadResult::ok) result.dump.clear();
}

// The load of bytes read or given, behind both entries. Allocation failures
// fail the load, never the program.
LoadResult load_from_bytes(std::string file_bytes, bool encapsulation_on,
                           const QString &current_dir_config,
                           const QByteArray &embedded_default_config, LoadControl *control) {
    LoadResult result;
    try {
        // A text file's bytes stay with the document beside their decoded
        // octets; a binary file's become its block, uncopied.
        std::string text;
        RecognisedInput in = recognise_input(std::move(file_bytes), &text);
        result.form = in.form;
        result.form_name = form_name(in);
        if (control) control->preview.set_form_name(result.form_name);
        if (in.form == InputForm::nothing) {
            result.status = LoadResult::not_asn1;
            result.hint = recognition_hint(in);
            return result;
        }
        if (in.form == InputForm::pem || in.form == InputForm::base64 ||
            in.form == InputForm::hex_text)
            result.file_bytes = std::move(text);
        load_blocks(in, encapsulation_on, current_dir_config, embedded_default_config, control,
                    result);
        if (result.status != LoadResult::ok) result.dump.clear();
        return result;
    } catch (const std::bad_alloc &) {
        LoadResult failed;
        failed.status = LoadResult::out_of_memory;
        return failed;
    }
}

}  // namespace

std::int64_t dump_bound(std::int64_t input_size) {
    const std::int64_t override = dump_bound_override.load();
    if (override > 0) return override;
    return (std::int64_t{64} << 20) + 64 * input_size;
}

void set_dump_bound_for_tests(std::int64_t bytes) {
    dump_bound_override = bytes;
}

LoadResult run_load(const QString &path, bool encapsulation_on, const QString &current_dir_config,
                    const QByteArray &embedded_default_config, LoadControl *control) {
    // Every load can be stopped from outside (cancel_every_load, when the
    // program is told to end), whether or not its window gave a control.
    LoadControl own_control;
    if (!control) control = &own_control;
    const RunningLoad running(&control->cancel);
    LoadResult result;
    std::string file_bytes;
    try {
        if (!check_file(path, result) || !read_file_once(path, file_bytes, result)) return result;
    } catch (const std::bad_alloc &) {
        LoadResult failed;
        failed.status = LoadResult::out_of_memory;
        return failed;
    }
    if (control && control->cancel) {
        result.status = LoadResult::cancelled;
        return result;
    }
    return load_from_bytes(std::move(file_bytes), encapsulation_on, current_dir_config,
                           embedded_default_config, control);
}

LoadResult run_load_bytes(std::string bytes, bool encapsulation_on,
                          const QString &current_dir_config,
                          const QByteArray &embedded_default_config, LoadControl *control) {
    if (static_cast<std::int64_t>(bytes.size()) > kMaxInputBytes) {
        LoadResult result;
        result.status = LoadResult::too_large;
        result.file_size = static_cast<std::int64_t>(bytes.size());
        return result;
    }
    LoadControl own_control;
    if (!control) control = &own_control;
    const RunningLoad running(&control->cancel);
    return load_from_bytes(std::move(bytes), encapsulation_on, current_dir_config,
                           embedded_default_config, control);
}

bool dump_pieces(const std::vector<std::string_view> &pieces, bool encapsulation_on,
                 const QString &current_dir_config, const QByteArray &embedded_default_config,
                 bool wait, std::vector<PieceDump> &out) {
    out.assign(pieces.size(), PieceDump{});
    std::unique_lock<std::mutex> one_engine(engine_mutex(), std::defer_lock);
    if (wait)
        one_engine.lock();
    else if (!one_engine.try_lock())
        return false;
    QTemporaryDir work(work_dir_template());
    if (!work.isValid()) return false;
    QString config_path = current_dir_config;
    if (!is_readable_file(config_path)) {
        config_path = work.filePath(QString::fromLatin1(quodex::CONFIG_FILE_NAME));
        if (!write_new_file(config_path, embedded_default_config.constData(),
                            embedded_default_config.size()))
            return false;
    }
    // One dump file for all pieces, open throughout: each piece's dump is
    // read back from where the last one ended (a file truncated and closed
    // for every piece would be written to the disk every time).
    const std::string dump_path = local_name(work.filePath(QStringLiteral("temp")));
    std::FILE *dump = std::fopen(dump_path.c_str(), "w+b");
    if (!dump) return false;
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{dump};
    quodex::Session session({local_name(config_path)}, default_search_adds_a_file(config_path));
    if (!session.config_ok()) return true;  // no dump at all, as a load gets none
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (std::fseek(dump, 0, SEEK_END) != 0) break;
        const long start = std::ftell(dump);
        quodex::DumpRequest request;
        request.data = reinterpret_cast<const unsigned char *>(pieces[i].data());
        request.size = pieces[i].size();
        request.every_item = true;
        request.decode_encapsulated = encapsulation_on;
        request.dump_file = dump;
        const quodex::DumpOutcome outcome = session.run(request);
        if (outcome.status != quodex::DumpOutcome::done || start < 0) continue;
        const long end = std::ftell(dump);
        if (end < start || std::fseek(dump, start, SEEK_SET) != 0) continue;
        PieceDump &piece = out[i];
        piece.dump.resize(static_cast<std::size_t>(end - start));
        if (std::fread(piece.dump.data(), 1, piece.dump.size(), dump) != piece.dump.size()) {
            piece.dump.clear();
            continue;
        }
        piece.done = true;
        piece.errors = outcome.errors;
        piece.warnings = outcome.warnings;
        piece.items = outcome.items;
        piece.trailing_count = outcome.trailing_count;
    }
    return true;
}

std::string failure_text(const LoadResult &r) {
    switch (r.status) {
        case LoadResult::ok:
            return {};
        case LoadResult::cannot_open_file:
            return r.system_error != 0 ? std::strerror(r.system_error) : "cannot be read";
        case LoadResult::not_regular_file:
            return "not a regular file (a FIFO, a device or a socket)";
        case LoadResult::too_large:
            return "too large: " + std::to_string(r.file_size) + " bytes, the limit is " +
                   std::to_string(kMaxInputBytes) + " bytes";
        case LoadResult::not_asn1:
            return "nothing recognised as ASN.1 (" + r.hint + ")";
        case LoadResult::out_of_memory:
            return "out of memory";
        case LoadResult::working_files_failed:
            return "cannot make the working files in the temporary directory";
        case LoadResult::write_failed:
            return r.system_error == ENOSPC
                       ? std::string("disk full while writing the dump")
                       : "cannot write the dump: " + std::string(std::strerror(r.system_error));
        case LoadResult::no_dump:
            return "the OID configuration could not be read";
        case LoadResult::no_items:
            return "no ASN.1 data found";
        case LoadResult::cancelled:
            return "cancelled";
    }
    return {};
}

}  // namespace varnel
