// One loaded file and everything made from it: the file's bytes, the bytes
// the engine read, the dump store, the problem list and what the load
// achieved. The document window owns one; every pane holds a reference to
// it and reads from it, never a copy.
//
//   varnel::Document doc;
//   doc.load(path, /*encapsulation_on=*/false);  // aboutToReload, reloaded
//   if (doc.outcome().shown()) use(doc.store(), doc.bytes());
//   doc.reload();                                 // the same file, read again
//
// A load replaces the whole state. Before it does, aboutToReload() is
// emitted: whoever keeps an index, a pointer or a view into the old state
// drops it there; after reloaded() the new state may be read. Between the
// two the document is empty.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string_view>

#include "model/dump_store.h"
#include "model/engine_run.h"
#include "model/field_names.h"
#include "model/problems.h"

namespace varnel {

// How the file reached the engine.
enum class InputForm {
    binary,       // unchanged (DER or BER)
    base64_text,  // base64 text, armoured or bare, decoded first
};

// What a load achieved, for the status bar.
struct LoadOutcome {
    LoadResult::Status status = LoadResult::cannot_open_file;
    InputForm form = InputForm::binary;
    long errors = 0;  // the engine's counts
    long warnings = 0;
    bool used_embedded_config = false;  // no readable configuration in the current directory
    // The panes show the file (the dump has at least one item).
    bool shown() const { return status == LoadResult::ok; }
};

class Document : public QObject {
    Q_OBJECT
  public:
    using NodeId = DumpStore::NodeId;
    static constexpr NodeId kNoNode = DumpStore::kNoNode;

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // Reads the file, prepares the engine's input and runs the engine with
    // the configuration of the current directory (the built-in default when
    // there is none). Never fails loudly: outcome() says what came of it.
    void load(const QString &path, bool encapsulation_on);
    // Reads the same file again, with the same settings, into a new state.
    void reload();
    // Takes the result of a load made elsewhere (run_load, or a dump read by
    // hand) as the new state, for `path`, exactly as load() would.
    void adopt(const QString &path, bool encapsulation_on, LoadResult &&result);

    const QString &path() const { return path_; }
    bool encapsulation_on() const { return encapsulation_on_; }
    const LoadOutcome &outcome() const { return state_->outcome; }

    // The file as read.
    std::string_view file_bytes() const;
    // What the engine read: the decoded octets of base64 text, else the
    // file. Dump offsets refer to these; they stay where they are until the
    // next load.
    std::string_view bytes() const { return state_->result.bytes; }
    const DumpStore &store() const { return state_->result.dump; }
    const ProblemList &problems() const { return state_->problems; }
    // The first top-level item, or kNoNode for an empty dump.
    NodeId first_top_level() const;
    // Field names of the items from the built-in definitions, matched on
    // demand; dropped with the rest of the state on reload.
    const FieldNames &field_names() const { return *state_->names; }

  signals:
    // The state is about to be replaced: drop what points into it.
    void aboutToReload();
    // The new state is in place.
    void reloaded();

  private:
    struct State {
        LoadResult result;
        ProblemList problems;
        LoadOutcome outcome;
        std::unique_ptr<FieldNames> names;  // over `result`, so declared after it
    };
    static std::unique_ptr<State> empty_state();
    static std::unique_ptr<State> make_state(LoadResult &&result);

    QString path_;
    bool encapsulation_on_ = false;
    std::unique_ptr<State> state_;
};

}  // namespace varnel
