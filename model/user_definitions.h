// The ASN.1 definitions items are named from: the built-in ones and the
// modules the user loaded. No windows.
//
//   UserDefinitions defs;                     // the built-in definitions alone
//   auto outcome = defs.add("token.asn1");    // read, linked with the rest
//   if (!outcome.ok) show(outcome.text());    // "token.asn1:12:5: ..."; nothing changed
//   doc.set_definitions(defs.definitions());  // the documents name items anew
//
// Every change builds one new schema from the built-in sources and all the
// user's files together (a module may import from the built-in ones and
// from an earlier file). A change that fails to build leaves everything as
// it was: the modules loaded before stay loaded.
//
// The types tried for a whole item (top-level items, items of a PEM block)
// are the user's top-level types, then the built-in ones. A user's type is
// top-level when no other type refers to it: a module's PDUs, not the parts
// they are made of. Trying every type of a module would let a small part
// ("Version ::= INTEGER", a SEQUENCE of two INTEGERs) name files of other
// kinds by chance, and would make each guess cost a try per type. The user's
// come first because a user who loads a module expects its names where a
// built-in type fits the same items just as well. "Decode as" offers every
// type, top-level or not.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "model/schema/schema.h"

class QSettings;

namespace varnel {

// One set of definitions, immutable: what a FieldNames matches with.
struct Definitions {
    std::shared_ptr<const schema::Schema> schema;
    // The types tried for a whole item, in order of preference.
    std::vector<schema::TypeId> top_level;
    // Modules of the schema that came from the user's files (index >= this).
    std::size_t builtin_files = 0;
};

// The built-in definitions alone (made once, shared).
std::shared_ptr<const Definitions> builtin_definitions();

// The user's top-level types of a schema: named types of the modules in
// files from `first_user_file` on that no other type refers to, in the
// order they were written.
std::vector<schema::TypeId> user_top_level_types(const schema::Schema &schema,
                                                 std::size_t first_user_file);

class UserDefinitions {
  public:
    struct Outcome {
        bool ok = false;
        std::vector<schema::Diagnostic> diagnostics;
        // The diagnostics, one "file:line:column: message" a line; at most
        // `max_lines`, then how many more there are.
        QString text(int max_lines = 12) const;
    };

    UserDefinitions();

    // Reads the module file and rebuilds with it; a file loaded already is
    // read again in its place. On failure nothing changes.
    Outcome add(const QString &path);
    // The same for text at hand; `name` is what diagnostics and paths() call it.
    Outcome add_text(const QString &name, std::string text);
    // Loads the files in turn: each that fails is left out and its reasons
    // are collected; the rest stay loaded.
    Outcome add_all(const QStringList &paths);
    // Rebuilds without the file. Fails, changing nothing, when another
    // loaded module cannot do without it (it imports from it).
    Outcome remove(const QString &path);

    // The loaded files, in the order they were loaded.
    QStringList paths() const;
    bool empty() const { return modules_.empty(); }
    // What the documents match with now (never null).
    const std::shared_ptr<const Definitions> &definitions() const { return definitions_; }

  private:
    struct Module {
        QString name;
        std::string text;
    };
    Outcome rebuild(std::vector<Module> modules);

    std::vector<Module> modules_;
    std::shared_ptr<const Definitions> definitions_;
};

// The module files kept with the preferences, in load order.
QStringList saved_definition_files(const QSettings &settings);
void save_definition_files(QSettings &settings, const QStringList &paths);

}  // namespace varnel
