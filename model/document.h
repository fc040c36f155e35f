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
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/der_rules.h"
#include "model/dump_store.h"
#include "model/engine_run.h"
#include "model/field_names.h"
#include "model/problems.h"

namespace varnel {

// What a load achieved, for the status bar.
struct LoadOutcome {
    LoadResult::Status status = LoadResult::cannot_open_file;
    int system_error = 0;        // cannot_open_file, write_failed: the errno value
    std::int64_t file_size = 0;  // too_large
    std::string hint;            // not_asn1: what the text looks like
    // The recogniser's form and the number of its blocks ("PEM, 3 blocks").
    InputForm form = InputForm::empty;
    std::size_t block_count = 0;
    std::string form_name;  // form_name() of the input: "DER", "PEM, 3 blocks", ...
    long errors = 0;        // the engine's and the input's counts
    long warnings = 0;
    bool used_embedded_config = false;  // no readable configuration in the current directory
    bool partial = false;               // the load stopped at its bound: only part is shown
    std::string stop_reason;            // "stopped after N items: ..."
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
    // Loads bytes that come from elsewhere (the clipboard, dropped text) as
    // a file's bytes would be; `name` stands for the path (an untitled
    // document: reload() loads the same bytes again).
    void load_bytes(const QString &name, std::string bytes, bool encapsulation_on);
    // Reads the same file again, with the same settings, into a new state.
    void reload();
    // The same, with the encapsulation switch given.
    void reload(bool encapsulation_on);
    // Takes the result of a load made elsewhere (run_load, or a dump read by
    // hand) as the new state, for `path`, exactly as load() would.
    void adopt(const QString &path, bool encapsulation_on, LoadResult &&result);
    // Shows the first items of a load still running (LoadJob::take_preview)
    // as the state until the next one: loading() is true, nothing is
    // checked or grafted, and the ids are those the finished load will
    // give the same items.
    void adopt_preview(const QString &path, bool encapsulation_on, LoadResult &&preview);
    // The state holds the first items of a load that has not ended.
    bool loading() const { return state_->preview; }
    // Back to no state at all (a preview whose load was cancelled).
    void clear();

    const QString &path() const { return path_; }
    bool encapsulation_on() const { return encapsulation_on_; }
    const LoadOutcome &outcome() const { return state_->outcome; }
    // The input's blocks in file order, where their octets are in bytes().
    const std::vector<LoadedBlock> &blocks() const { return state_->result.blocks; }
    // The form as the details of a top-level item name it ("PEM, 3 blocks"),
    // or empty for an item that is not top-level.
    std::string top_level_form(NodeId id) const;
    // Why the load did not show the file, in one line ("No such file or
    // directory"); empty after a load that did.
    std::string failure_text() const;
    // True for a document loaded from bytes rather than a file.
    bool untitled() const { return untitled_; }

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
    // Field names of the items from the definitions, matched on demand;
    // dropped with the rest of the state on reload.
    const FieldNames &field_names() const { return *state_->names; }
    // The viewer's own DER findings (der_rules.h), made on a worker thread
    // after each load; empty until derChecksFinished().
    const std::vector<DerFinding> &der_findings() const;
    // Whether loads start the DER checks (on by default); a caller that
    // checks by itself (the console listing) turns them off.
    void set_der_checks(bool on) { der_checks_on_ = on; }

    // Contained encodings: where the definitions say that an item (an OCTET
    // STRING or BIT STRING without children) holds the encoding of a type,
    // its bytes are dumped by the engine and the items shown as its
    // children (DumpStore::graft), whatever the encapsulation switch says;
    // the switch governs the engine's guessing inside them as in the load.
    // What is not clean BER is left alone; nothing of it is a problem of the
    // file, and the load's items, problems and counts stay as they are.
    //
    // True when the item may get children so: expand_contained() has not
    // been tried on it yet.
    bool holds_contained(NodeId id) const;
    // Grafts the items of one such item; returns how many (0 when it holds
    // none, or at once while another load holds the engine: then it may be
    // tried again). Emits itemsGrafted() when items were added.
    std::size_t expand_contained(NodeId id);
    // Grafts every such item of the subtree of `root` (kNoNode: the whole
    // document), and the contained items below those; nothing when the
    // subtree holds more than `max_items` items. With `wait` false, as
    // expand_contained(). Returns how many items were added.
    std::size_t expand_all_contained(NodeId root = kNoNode, std::size_t max_items = SIZE_MAX,
                                     bool wait = true);

    // The definitions items are named from, kept across reloads (the
    // built-in ones until set). Setting them names the items anew, every
    // "decode as" dropped: namesChanged().
    void set_definitions(std::shared_ptr<const Definitions> definitions);
    const std::shared_ptr<const Definitions> &definitions() const { return definitions_; }
    // Names the item (and those below it) as the type; no_type gives it back
    // its usual name: namesChanged(). How well it fits is returned.
    schema::Fit decode_as(NodeId id, schema::TypeId type);

  signals:
    // Items were grafted below `wrapper` (ids from store().size() - count on).
    void itemsGrafted(varnel::DumpStore::NodeId wrapper, std::size_t count);
    // The state is about to be replaced: drop what points into it.
    void aboutToReload();
    // The new state is in place.
    void reloaded();
    // The same items are named differently now: labels, values and details
    // are to be read again (field_names() may be a new object).
    void namesChanged();
    // der_findings() of the current state are complete.
    void derChecksFinished();

  private:
    struct State {
        LoadResult result;
        ProblemList problems;
        LoadOutcome outcome;
        std::unique_ptr<FieldNames> names;  // over `result`, so declared after it
        bool der_finished = false;          // derChecksFinished() was emitted for `der`
        bool preview = false;               // the first items of a load under way
        std::unique_ptr<DerChecks> der;     // over both: stopped and gone first
    };
    std::unique_ptr<State> empty_state() const;
    // Announces a new state and drops the old one first, so that a reload
    // never holds two dumps; then names the file it is for.
    void beginLoad(const QString &path, bool encapsulation_on);
    std::unique_ptr<State> make_state(LoadResult &&result) const;
    // An item and the bytes that hold its contained encoding.
    struct Contained {
        NodeId id;
        std::uint64_t begin, length;
    };
    // Dumps the items' contents (one engine session for all) and grafts
    // each clean dump; returns the items added.
    std::size_t graft_contents(const std::vector<Contained> &wrappers, bool wait);
    // Starts the DER checks of the state just put in place.
    void startDerChecks();

    QString path_;
    bool encapsulation_on_ = false;
    bool untitled_ = false;
    bool der_checks_on_ = true;
    std::uint64_t der_run_ = 0;  // the DER checks' run whose end is awaited
    std::string given_bytes_;    // an untitled document's bytes, for reload()
    std::shared_ptr<const Definitions> definitions_ = builtin_definitions();
    std::unique_ptr<State> state_;
};

}  // namespace varnel
