// Recognising a user's file: how long recognise_input takes on large text
// that holds no ASN.1, on PEM bundles of many certificates, on hex text and
// on binary DER. Prints the best wall-clock and the best process CPU time of
// several runs each.
//
//   input_prep_bench [--cert FILE.der] [--bundle FILE.pem] [--mb N]
//       --cert    the certificate repeated in the generated PEM and hex files
//                 (default samples/sample-cert.der, run from the source tree)
//       --bundle  a CA bundle as the system keeps it
//                 (default /etc/ssl/certs/ca-certificates.crt)
//       --mb      size of the generated large files (default 100)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "model/input_prep.h"
#include "tests/model/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

using varnel::test::read_file;

std::string base64(const std::string &bytes) {
    return varnel::test::encode_base64(bytes);
}

std::string pem(const std::string &der) {
    const std::string text = base64(der);
    std::string out = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t i = 0; i < text.size(); i += 64) out += text.substr(i, 64) + "\n";
    return out + "-----END CERTIFICATE-----\n";
}

// Lines of ordinary prose up to `size` octets.
std::string prose(std::size_t size) {
    static const char line[] =
        "The quick brown fox jumps over the lazy dog, then reads a log line: 42 items.\n";
    std::string out;
    out.reserve(size + sizeof line);
    while (out.size() < size) out += line;
    return out;
}

// Lines of letters only: base64 digits throughout, no ASN.1 in them.
std::string letters(std::size_t size) {
    std::string out;
    out.reserve(size + 80);
    while (out.size() < size)
        out += "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw\n";
    return out;
}

std::string hex_text(const std::string &der, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size + 4096);
    while (out.size() < size) {
        for (std::size_t i = 0; i < der.size(); ++i) {
            out += digits[static_cast<unsigned char>(der[i]) >> 4];
            out += digits[static_cast<unsigned char>(der[i]) & 15];
            out += (i % 16 == 15) ? '\n' : ' ';
        }
        out += '\n';
    }
    return out;
}

struct Timing {
    double wall_ms = 1e300;  // best of the runs
    double cpu_ms = 1e300;   // best of the runs: process CPU time, less moved by other jobs
};

// recognise_input on a copy of `file` (the copy made outside the timing).
Timing time_runs(const std::string &file, int runs, varnel::RecognisedInput &last) {
    Timing t;
    for (int r = 0; r < runs; ++r) {
        std::string copy = file;
        const std::clock_t c0 = std::clock();
        const Clock::time_point t0 = Clock::now();
        last = varnel::recognise_input(std::move(copy));
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double cpu = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        t.wall_ms = std::min(t.wall_ms, wall);
        t.cpu_ms = std::min(t.cpu_ms, cpu);
    }
    return t;
}

void row(const char *name, const std::string &file, int runs) {
    varnel::RecognisedInput in;
    const Timing t = time_runs(file, runs, in);
    std::size_t decoded = 0;
    for (const varnel::InputBlock &b : in.blocks) decoded += b.bytes.size();
    std::printf("| %s | %.1f MB | %s | %.1f MB | %.1f ms | %.1f ms |\n", name, file.size() / 1e6,
                varnel::form_name(in).c_str(), decoded / 1e6, t.wall_ms, t.cpu_ms);
}

}  // namespace

int main(int argc, char **argv) {
    std::string cert_path = "samples/sample-cert.der";
    std::string bundle_path = "/etc/ssl/certs/ca-certificates.crt";
    std::size_t mb = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cert") == 0)
            cert_path = argv[i + 1];
        else if (std::strcmp(argv[i], "--bundle") == 0)
            bundle_path = argv[i + 1];
        else if (std::strcmp(argv[i], "--mb") == 0)
            mb = std::strtoul(argv[i + 1], nullptr, 10);
    }
    const std::string cert = read_file(cert_path);
    if (cert.empty()) {
        std::fprintf(stderr, "cannot read %s\n", cert_path.c_str());
        return 2;
    }
    const std::size_t size = mb * 1000 * 1000;

    std::printf("| Input | Size | Form | Decoded | wall | CPU |\n|---|---|---|---|---|---|\n");
    row("prose, no ASN.1", prose(size), 5);
    row("letters only (base64 digits), no ASN.1", letters(size), 5);

    const std::string one = pem(cert);
    std::string pem10k;
    pem10k.reserve(one.size() * 10000);
    for (int i = 0; i < 10000; ++i) pem10k += one;
    row("PEM, 10,000 certificates", pem10k, 10);
    std::string explained;
    for (int i = 0; i < 10000; ++i) explained += "Bag Attributes\n    friendlyName: cert\n" + one;
    row("pkcs12 -nodes style, 10,000 certificates", explained, 10);

    const std::string bundle = read_file(bundle_path);
    if (!bundle.empty()) row("system CA bundle", bundle, 10);

    row("hex text", hex_text(cert, size), 3);
    // Armour gone wrong: BEGIN lines that never close, and BEGIN markers
    // without body or END, one after the other on one line.
    std::string unclosed;
    unclosed.reserve(size + 100);
    while (unclosed.size() < size) unclosed += "-----BEGIN " + std::string(69, 'a') + "\n";
    row("unclosed BEGIN lines", unclosed, 3);
    std::string empty_blocks;
    while (empty_blocks.size() < size / 10) empty_blocks += "-----BEGIN A-----";
    row("empty armour one after the other", empty_blocks, 3);

    std::string der;
    der.reserve(size + cert.size());
    while (der.size() < size) der += cert;
    row("DER, certificates one after the other", der, 3);
    return 0;
}
