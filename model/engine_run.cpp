#include "model/engine_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "engine/engine.h"
#include "engine/state.h"
#include "model/input_prep.h"
#include "oidconfig/oidconfig.h"

namespace varnel {

std::vector<std::string> engine_arguments(bool encapsulation_on, const std::string &config_path,
                                          const std::string &dump_path,
                                          const std::string &input_path) {
    std::vector<std::string> args{"", "-c" + config_path, "-f" + dump_path};
    if (!encapsulation_on) args.push_back("-e");
    args.push_back(input_path);
    return args;
}

namespace {

bool read_whole_file(const QString &path, std::string &out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)));
    char block[1 << 16];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(block, static_cast<std::size_t>(got));
    }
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
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

std::string local_name(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

LoadResult run_load(const QString &path, bool encapsulation_on, const QString &current_dir_config,
                    const QByteArray &embedded_default_config, LoadControl * /*control*/) {
    LoadResult result;

    std::string file_bytes;
    if (!read_whole_file(path, file_bytes)) {
        result.status = LoadResult::cannot_open_file;
        return result;
    }
    // A copy goes to the preparation: the file's own bytes stay with the
    // document when they are text, and are dropped at once when not.
    PreparedInput input = prepare_input(file_bytes);
    result.text = input.text;
    if (input.text)
        result.file_bytes = std::move(file_bytes);
    else
        std::string().swap(file_bytes);

    // Working files live in a directory of this load's own: created
    // exclusively, readable by the owner only, removed on every way out.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/varnel-XXXXXX"));
    if (!work.isValid()) {
        result.status = LoadResult::working_files_failed;
        return result;
    }
    const QString input_path = input.text ? work.filePath(QStringLiteral("tempin")) : path;
    if (input.text &&
        !write_new_file(input_path, input.bytes.data(), static_cast<qint64>(input.bytes.size()))) {
        result.status = LoadResult::working_files_failed;
        return result;
    }
    QString config_path = current_dir_config;
    if (!is_readable_file(config_path)) {
        config_path = work.filePath(QString::fromLatin1(quodex::CONFIG_FILE_NAME));
        if (!write_new_file(config_path, embedded_default_config.constData(),
                            embedded_default_config.size())) {
            result.status = LoadResult::working_files_failed;
            return result;
        }
        result.used_embedded_config = true;
    }
    const QString dump_path = work.filePath(QStringLiteral("temp"));

    const std::vector<std::string> args = engine_arguments(
        encapsulation_on, local_name(config_path), local_name(dump_path), local_name(input_path));
    std::vector<const char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    result.errors = quodex::engine_main(static_cast<int>(args.size()), argv.data());
    result.warnings = quodex::warning_count;

    result.bytes = std::move(input.bytes);
    if (!QFile::exists(dump_path) || !result.dump.load_file(local_name(dump_path)))
        result.status = LoadResult::no_dump;
    else if (result.dump.empty())
        result.status = LoadResult::no_items;
    else
        result.status = LoadResult::ok;
    return result;
}

}  // namespace varnel
