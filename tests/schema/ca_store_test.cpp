// Every certificate of the system CA store is recognised as a Certificate and
// every item in it, extension values and keys included, is named or typed.
// Skipped where the machine has no store.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/schema/builtin.h"
#include "tests/schema/der_tree.h"

namespace varnel::schema::test {
namespace {

std::string base64_decode(const std::string &text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::vector<std::string> pem_certificates(const std::string &text) {
    std::vector<std::string> out;
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    for (std::size_t p = text.find(begin); p != std::string::npos; p = text.find(begin, p)) {
        std::size_t e = text.find(end, p);
        if (e == std::string::npos) break;
        out.push_back(base64_decode(text.substr(p + begin.size(), e - p - begin.size())));
        p = e;
    }
    return out;
}

TEST(SystemCaStore, EveryItemOfEveryCertificateIsBound) {
    const std::filesystem::path dir = "/etc/ssl/certs";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no CA store";
    const Matcher m(builtin_schema());
    const std::vector<TypeId> top = m.types_named(builtin_top_level_types());
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".pem" || !entry.is_regular_file()) continue;
        for (const std::string &der : pem_certificates(read_file(entry.path().string()))) {
            DerTree tree(der);
            if (!tree.ok()) continue;
            ++seen;
            Fit fit = m.guess(tree, DerTree::root, top);
            ASSERT_NE(fit.type, no_type) << entry.path();
            EXPECT_EQ(m.schema().display_name(fit.type), "Certificate") << entry.path();
            std::map<std::string, Named> names;
            name_all(m, tree, DerTree::root, m.bind(tree, DerTree::root, fit.type), "", names);
            for (const auto &[path, n] : names)
                EXPECT_TRUE(n.bound) << entry.path() << " at " << path;
        }
    }
    if (seen == 0) GTEST_SKIP() << "no certificates in the CA store";
}

}  // namespace
}  // namespace varnel::schema::test
