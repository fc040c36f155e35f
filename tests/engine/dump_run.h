// Helpers for driving the engine in-process on small byte inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/state.h"

namespace dump_run {

using Bytes = std::vector<unsigned char>;

// A scratch directory removed with everything in it.
class TempDir {
  public:
    TempDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("quodex-test-" + std::to_string(std::random_device{}()) + "-" +
                 std::to_string(serial++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Record lines and diagnostics: what the walker itself decides, whatever
// value lines the printer writes.
inline std::vector<std::string> structure_lines(const std::string &dump) {
    std::vector<std::string> kept;
    for (const std::string &line : split_lines(dump))
        if (line.rfind("^", 0) == 0 || line.rfind("Error: ", 0) == 0 ||
            line.rfind("Warning: ", 0) == 0)
            kept.push_back(line);
    return kept;
}

// Captures what report() writes to the dump stream.
template <typename Report>
std::string dump_of(Report report) {
    std::FILE *dump = std::tmpfile();
    quodex::dump_stream = dump;
    report();
    quodex::flush_dump();
    quodex::dump_stream = nullptr;
    std::rewind(dump);
    std::string text;
    int c;
    while ((c = std::getc(dump)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(dump);
    return text;
}

struct Result {
    long errors = 0;
    long warnings = 0;
    std::string dump;
    long position = 0;  // where the walk left the input (walk_bytes only)
};

// Walks bytes as the outermost walk does, without the rest of a run (no
// configuration, no trailing-data check).
inline Result walk_bytes(const Bytes &bytes) {
    std::FILE *input = std::tmpfile();
    std::FILE *dump = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), input);
    std::rewind(input);
    quodex::dump_stream = dump;
    quodex::error_count = 0;
    quodex::warning_count = 0;
    quodex::decode_encapsulated = 1;
    quodex::unseekable_input = 0;
    quodex::Input in;
    in.attach_file(input);
    quodex::walk_items(in, 0, quodex::TOP_LEVEL_LENGTH, 0, true);
    quodex::flush_dump();
    Result result{quodex::error_count, quodex::warning_count, {}, in.position()};
    std::rewind(dump);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, dump)) > 0) result.dump.append(buffer, got);
    quodex::dump_stream = nullptr;
    std::fclose(dump);
    std::fclose(input);
    return result;
}

// A whole run: argv[0] is the quodex binary, so the default configuration
// beside it is found; options, then "-f<dump>" and the input file.
inline Result run_file(const TempDir &dir, const Bytes &bytes,
                       const std::vector<std::string> &options = {}) {
    const std::string input = dir.file("input.der");
    const std::string dump = dir.file("dump.txt");
    write_file(input, bytes);
    std::filesystem::remove(dump);  // a run that stops early leaves no stale dump behind
    std::vector<std::string> args{QUODEX_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-f" + dump);
    args.push_back(input);
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    Result result;
    result.errors = quodex::engine_main(static_cast<int>(argv.size()), argv.data());
    result.warnings = quodex::warning_count;
    result.dump = read_file(dump);
    return result;
}

}  // namespace dump_run
