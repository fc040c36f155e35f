#include "model/print_text.h"

#include <vector>

#include "model/der_rules.h"
#include "model/item_export.h"
#include "model/meanings.h"
#include "model/problems.h"
#include "model/user_definitions.h"

namespace varnel {

namespace {

// A field of a line: tabs, line ends and other control characters become
// blanks, so that a line always splits into the same fields.
std::string field(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string field(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return field(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

std::string unsigned_offset(const ItemRecord &r) {
    return std::to_string(static_cast<std::uint32_t>(r.offset));
}

// The fingerprints of a certificate, after the items.
std::string fingerprint_lines(const Document &doc, DumpStore::NodeId id) {
    const ItemBytes item = item_bytes(doc.store(), id, doc.bytes());
    if (!item.complete) return {};
    const std::string offset = unsigned_offset(doc.store().record(id));
    return "fingerprint\t" + offset + "\tSHA-1\t" +
           field(fingerprint(item.bytes, QCryptographicHash::Sha1)) + "\nfingerprint\t" + offset +
           "\tSHA-256\t" + field(fingerprint(item.bytes, QCryptographicHash::Sha256)) + '\n';
}

void item_line(std::string &out, std::string &prints, const Document &doc,
               FieldNames::Walker &walker, DumpStore::NodeId id, std::size_t depth) {
    const ItemRecord &r = doc.store().record(id);
    const FieldNames &names = doc.field_names();
    const schema::Binding b = walker.binding(id);
    if (b.valid() && b.type_name == "Certificate") prints += fingerprint_lines(doc, id);
    out.append(2 * depth, ' ');
    out += unsigned_offset(r) + '\t' + std::to_string(r.header_length) + '\t' +
           std::to_string(r.content_length) + '\t' + field(names.labelFor(id, b)) + '\t' +
           field(names.valueFor(id, b)) + '\n';
}

}  // namespace

std::string print_form_word(InputForm form) {
    switch (form) {
        case InputForm::der:
            return "DER";
        case InputForm::pem:
            return "PEM";
        case InputForm::base64:
            return "base64";
        case InputForm::hex_text:
            return "hex text";
        case InputForm::empty:
            return "empty file";
        case InputForm::nothing:
            return "not ASN.1";
    }
    return {};
}

std::string print_text(const Document &doc) {
    const LoadOutcome &o = doc.outcome();
    std::string out = "file\t" + print_form_word(o.form) + '\t' + std::to_string(o.block_count) +
                      '\t' + field(doc.path()) + '\n';
    const DumpStore &store = doc.store();
    FieldNames::Walker walker(doc.field_names());
    std::string prints;
    // Depth-first, children in order: the tree's rows with every item expanded.
    std::vector<std::pair<DumpStore::NodeId, std::size_t>> stack;
    for (std::size_t t = store.top_level_count(); t-- > 0;)
        stack.push_back({store.top_level(t), 0});
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        item_line(out, prints, doc, walker, id, depth);
        for (std::size_t k = store.child_count(id); k-- > 0;)
            stack.push_back({store.child(id, k), depth + 1});
    }
    out += prints;
    const ProblemList &problems = doc.problems();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out += "problem\t";
        out += problems[i].severity == Severity::error ? "error" : "warning";
        out += '\t' + std::to_string(problems.offset(store, i)) + '\t' +
               field(problems.type_label(store, i)) + '\t' + field(problems.message(store, i)) +
               '\n';
    }
    for (const DerFinding &f : check_der_rules(store, doc.field_names()))
        out += "problem\twarning\t" + unsigned_offset(store.record(f.node)) + '\t' +
               field(store.label(f.node)) + "\t[viewer] " + std::string(der_rule_text(f.rule)) +
               " (X.690 " + std::string(der_rule_clause(f.rule)) + ").\n";
    return out;
}

int print_files(const QStringList &paths, bool encapsulation_on, std::FILE *out, std::FILE *err,
                const QStringList &definition_files) {
    int status = 0;
    UserDefinitions definitions;
    const UserDefinitions::Outcome read = definitions.add_all(definition_files);
    if (!read.ok) {
        for (const schema::Diagnostic &d : read.diagnostics)
            std::fprintf(err, "varnel: %s\n", d.text().c_str());
        std::fflush(err);
        status = 2;
    }
    Document doc;
    doc.set_der_checks(false);  // made here, in the listing's order
    doc.set_definitions(definitions.definitions());
    for (const QString &path : paths) {
        doc.load(path, encapsulation_on);
        const LoadOutcome &o = doc.outcome();
        if (!o.shown()) {
            std::fprintf(err, "varnel: %s: %s\n", field(path).c_str(), doc.failure_text().c_str());
            std::fflush(err);
            status = 2;
            continue;
        }
        if (o.partial)
            std::fprintf(err, "varnel: %s: %s\n", field(path).c_str(), o.stop_reason.c_str());
        // Every item as the tree shows it expanded: with the items of the
        // encodings that the definitions say are held in an item's bytes.
        doc.expand_all_contained();
        const std::string text = print_text(doc);
        std::fwrite(text.data(), 1, text.size(), out);
        if (o.errors > 0 && status == 0) status = 1;
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "varnel: cannot write the listing\n");
        return 2;
    }
    return status;
}

}  // namespace varnel
