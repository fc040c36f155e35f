#include "model/user_definitions.h"

#include <QFile>
#include <QSettings>
#include <algorithm>
#include <unordered_set>

#include "model/schema/builtin.h"

namespace varnel {

namespace {

const QString kFilesKey = QStringLiteral("Definitions/files");

std::string utf8(const QString &text) {
    return text.toUtf8().toStdString();
}

// The built-in top-level types as ids of `schema`, whose first files are the
// built-in sources: each looked up in the module that defines it there, so
// that a user's type of the same name does not hide it.
std::vector<schema::TypeId> builtin_top_level_in(const schema::Schema &schema) {
    const schema::Schema &builtin = *schema::builtin_schema();
    std::vector<schema::TypeId> out;
    for (const std::string &name : schema::builtin_top_level_types()) {
        const schema::TypeId id = builtin.find_type(name);
        if (id == schema::no_type) continue;
        const std::string &module = builtin.modules[builtin.type(id).module].name;
        const schema::TypeId here = schema.find_type(module + "." + name);
        if (here != schema::no_type) out.push_back(here);
    }
    return out;
}

std::shared_ptr<const Definitions> make_definitions(std::shared_ptr<const schema::Schema> s,
                                                    std::size_t builtin_files) {
    auto d = std::make_shared<Definitions>();
    d->top_level = user_top_level_types(*s, builtin_files);
    const std::vector<schema::TypeId> builtin = builtin_top_level_in(*s);
    d->top_level.insert(d->top_level.end(), builtin.begin(), builtin.end());
    d->builtin_files = builtin_files;
    d->schema = std::move(s);
    return d;
}

schema::Diagnostic whole_file(const QString &name, const std::string &message) {
    schema::Diagnostic d;
    d.file = utf8(name);
    d.message = message;
    return d;
}

}  // namespace

std::shared_ptr<const Definitions> builtin_definitions() {
    static const std::shared_ptr<const Definitions> defs =
        make_definitions(schema::builtin_schema(), schema::builtin_sources().size());
    return defs;
}

std::vector<schema::TypeId> user_top_level_types(const schema::Schema &schema,
                                                 std::size_t first_user_file) {
    auto is_user = [&](const schema::Type &t) {
        return t.module < schema.modules.size() && schema.modules[t.module].file >= first_user_file;
    };
    // Named types reached from each named type through its anonymous parts;
    // a type reaching itself (a recursive one) does not count.
    std::vector<bool> referred(schema.types.size(), false);
    std::vector<schema::TypeId> stack;
    std::unordered_set<schema::TypeId> seen;
    for (schema::TypeId owner = 0; owner < schema.types.size(); ++owner) {
        const schema::Type &t = schema.type(owner);
        if (t.name.empty() || !is_user(t)) continue;
        seen.clear();
        stack.assign(1, owner);
        while (!stack.empty()) {
            const schema::TypeId id = stack.back();
            stack.pop_back();
            const schema::Type &node = schema.type(id);
            auto visit = [&](schema::TypeId next) {
                if (next == schema::no_type || next >= schema.types.size()) return;
                if (!schema.type(next).name.empty()) {
                    if (next != owner) referred[next] = true;
                } else if (seen.insert(next).second) {
                    stack.push_back(next);
                }
            };
            for (const schema::Component &c : node.components) visit(c.type);
            visit(node.element);
            visit(node.contains);
            if (node.kind == schema::Kind::reference) visit(node.target);
        }
    }
    std::vector<schema::TypeId> out;
    for (const schema::Module &m : schema.modules) {
        if (m.file < first_user_file) continue;
        std::vector<schema::TypeId> ids;
        for (const auto &[name, id] : m.types)
            if (!referred[id]) ids.push_back(id);
        // In the order written, not by name.
        std::sort(ids.begin(), ids.end(), [&](schema::TypeId a, schema::TypeId b) {
            const schema::SourcePos &pa = schema.type(a).pos, &pb = schema.type(b).pos;
            return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
        });
        out.insert(out.end(), ids.begin(), ids.end());
    }
    return out;
}

QString UserDefinitions::Outcome::text(int max_lines) const {
    QStringList lines;
    for (const schema::Diagnostic &d : diagnostics) {
        if (lines.size() == max_lines) {
            lines << QStringLiteral("(%1 more)").arg(diagnostics.size() - std::size_t(max_lines));
            break;
        }
        lines << QString::fromStdString(d.text());
    }
    return lines.join(QLatin1Char('\n'));
}

UserDefinitions::UserDefinitions() : definitions_(builtin_definitions()) {}

UserDefinitions::Outcome UserDefinitions::rebuild(std::vector<Module> modules) {
    std::vector<schema::SourceText> sources = schema::builtin_sources();
    const std::size_t builtin_files = sources.size();
    for (const Module &m : modules) sources.push_back({utf8(m.name), m.text});
    schema::BuildResult built = schema::build_schema(sources);
    Outcome outcome;
    outcome.diagnostics = std::move(built.diagnostics);
    if (!built.schema) return outcome;
    outcome.ok = true;
    modules_ = std::move(modules);
    definitions_ = modules_.empty() ? builtin_definitions()
                                    : make_definitions(std::move(built.schema), builtin_files);
    return outcome;
}

UserDefinitions::Outcome UserDefinitions::add(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Outcome outcome;
        outcome.diagnostics.push_back(whole_file(path, utf8(file.errorString())));
        return outcome;
    }
    // One octet past the limit is enough for the reader to refuse the file.
    const QByteArray text = file.read(qint64(schema::Limits{}.max_file_bytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        Outcome outcome;
        outcome.diagnostics.push_back(whole_file(path, utf8(file.errorString())));
        return outcome;
    }
    return add_text(path, text.toStdString());
}

UserDefinitions::Outcome UserDefinitions::add_text(const QString &name, std::string text) {
    std::vector<Module> modules = modules_;
    const auto same = std::find_if(modules.begin(), modules.end(),
                                   [&](const Module &m) { return m.name == name; });
    if (same != modules.end())
        same->text = std::move(text);
    else
        modules.push_back({name, std::move(text)});
    return rebuild(std::move(modules));
}

UserDefinitions::Outcome UserDefinitions::add_all(const QStringList &paths) {
    Outcome all;
    all.ok = true;
    for (const QString &path : paths) {
        Outcome one = add(path);
        if (one.ok) continue;
        all.ok = false;
        all.diagnostics.insert(all.diagnostics.end(), one.diagnostics.begin(),
                               one.diagnostics.end());
    }
    return all;
}

UserDefinitions::Outcome UserDefinitions::remove(const QString &path) {
    std::vector<Module> modules = modules_;
    modules.erase(std::remove_if(modules.begin(), modules.end(),
                                 [&](const Module &m) { return m.name == path; }),
                  modules.end());
    if (modules.size() == modules_.size()) {
        Outcome outcome;
        outcome.ok = true;
        return outcome;
    }
    return rebuild(std::move(modules));
}

QStringList UserDefinitions::paths() const {
    QStringList out;
    for (const Module &m : modules_) out << m.name;
    return out;
}

QStringList saved_definition_files(const QSettings &settings) {
    QStringList files = settings.value(kFilesKey).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

void save_definition_files(QSettings &settings, const QStringList &paths) {
    settings.setValue(kFilesKey, paths);
}

}  // namespace varnel
