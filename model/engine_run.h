// One window-free document load: read the file, prepare the engine's input,
// run the engine in-process inside a private working directory and read its
// dump back.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "model/dump_store.h"
#include "model/load_control.h"

namespace varnel {

// The engine's argument vector: {"", "-c<config>", "-f<dump>", input}, with
// "-e" before the input while decoding of encapsulated data is off.
std::vector<std::string> engine_arguments(bool encapsulation_on, const std::string &config_path,
                                          const std::string &dump_path,
                                          const std::string &input_path);

struct LoadResult {
    enum Status {
        ok,                    // the dump has at least one item: show it
        cannot_open_file,      // the file could not be opened or read
        working_files_failed,  // the private directory or a working file could not be made
        no_dump,               // the engine wrote no dump at all (configuration failed)
        no_items,              // the dump holds no record line (e.g. unreadable input)
    };
    Status status = cannot_open_file;
    bool text = false;  // the file was base64 text and `bytes` are its decoded octets
    std::string bytes;  // what the engine read; dump offsets refer to these
    // The file as read when `text` is set (it differs from `bytes`); empty
    // otherwise, the file then being `bytes` itself.
    std::string file_bytes;
    DumpStore dump;                     // empty unless status is ok
    long errors = 0;                    // the engine's error count (its result)
    long warnings = 0;                  // the engine's warning count
    bool used_embedded_config = false;  // the current directory held no readable config
};

// Loads one document. `current_dir_config` names the configuration in the
// current directory (quodex::CONFIG_FILE_NAME there); when it cannot be read,
// `embedded_default_config` is written into the private working directory and named instead. The
// working directory is removed before returning, whatever happened.
// `control`, when given, may be used from another thread while the load runs.
LoadResult run_load(const QString &path, bool encapsulation_on, const QString &current_dir_config,
                    const QByteArray &embedded_default_config, LoadControl *control = nullptr);

}  // namespace varnel
