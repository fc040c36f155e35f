/*
 * Keeps one load's state and replaces it whole on each load, announcing aboutToReload before and
 * reloaded after. make_state builds the field names over the load result, rebuilds the problem
 * list for a successful load and copies the status fields into the outcome. The DER checks run on
 * a worker thread per state; the counter der_run_ lets their queued completion be dropped once a
 * newer state or run has come. Contained encodings are dumped by the engine and grafted into the
 * store, with running DER checks stopped while the store grows and started again after.
 */
#include "model/document.h"

#include <QByteArray>
#include <QDir>
#include <QMetaObject>

#include "oidconfig/default_config.h"
#include "oidconfig/oidconfig.h"

namespace varnel {

// The state starts empty but with names over its empty result, so field_names() can be read before
// any load.
Document::Document(QObject *parent) : QObject(parent), state_(empty_state()) {}

Document::~Document() = default;

// The names refer to the result inside the same heap State, so moving the unique_ptr leaves those
// references valid.
std::unique_ptr<Document::State> Document::empty_state() const {
    auto state = std::make_unique<State>();
    state->names =
        std::make_unique<FieldNames>(state->result.dump, state->result.bytes, definitions_);
    return state;
}

std::unique_ptr<Document::State> Document::make_state(LoadResult &&result) const {
    auto state = std::make_unique<State>();
    state->result = std::move(result);
    state->names =
        std::make_unique<FieldNames>(state->result.dump, state->result.bytes, definitions_);
    const LoadResult &r = state->result;
    // Only a successful load gets problems; any other status keeps an empty list.
    if (r.status == LoadResult::ok) state->problems.rebuild(r.dump);
    LoadOutcome &o = state->outcome;
    o.status = r.status;
    o.system_error = r.system_error;
    o.file_size = r.file_size;
    o.hint = r.hint;
    o.form = r.form;
    o.block_count = r.blocks.size();
    o.form_name = r.form_name;
    o.partial = r.partial;
    o.stop_reason = r.stop_reason;
    o.errors = r.errors;
    o.warnings = r.warnings;
    o.used_embedded_config = r.used_embedded_config;
    return state;
}

void Document::beginLoad(const QString &path, bool encapsulation_on) {
    emit aboutToReload();
    ++der_run_;  // what the old state's checks report is of no use now
    // Replacing the state destroys the old one, whose DerChecks, declared last in State, goes
    // first: its destructor stops and joins the walk before the store and names it reads are
    // freed.
    state_ = empty_state();
    path_ = path;
    encapsulation_on_ = encapsulation_on;
    untitled_ = false;
    // Swapping with an empty string frees the memory, which clear() would not.
    std::string().swap(given_bytes_);
}

void Document::load(const QString &path, bool encapsulation_on) {
    beginLoad(path, encapsulation_on);
    // fromRawData does not copy, so the built-in text must stay valid for the whole call.
    const std::string_view fallback = quodex::default_config_text();
    state_ = make_state(
        run_load(path, encapsulation_on, QDir::current().filePath(quodex::CONFIG_FILE_NAME),
                 QByteArray::fromRawData(fallback.data(), qsizetype(fallback.size()))));
    startDerChecks();
    emit reloaded();
}

void Document::load_bytes(const QString &name, std::string bytes, bool encapsulation_on) {
    emit aboutToReload();
    state_ = std::make_unique<State>();
    path_ = name;
    encapsulation_on_ = encapsulation_on;
    untitled_ = true;
    // A copy is kept before `bytes` is moved into the load, so reload() can load the same bytes
    // again.
    given_bytes_ = bytes;
    const std::string_view fallback = quodex::default_config_text();
    state_ = make_state(run_load_bytes(
        std::move(bytes), encapsulation_on, QDir::current().filePath(quodex::CONFIG_FILE_NAME),
        QByteArray::fromRawData(fallback.data(), qsizetype(fallback.size()))));
    startDerChecks();
    emit reloaded();
}

void Document::adopt(const QString &path, bool encapsulation_on, LoadResult &&result) {
    beginLoad(path, encapsulation_on);
    state_ = make_state(std::move(result));
    startDerChecks();
    emit reloaded();
}

void Document::adopt_preview(const QString &path, bool encapsulation_on, LoadResult &&preview) {
    beginLoad(path, encapsulation_on);
    state_ = make_state(std::move(preview));
    // No startDerChecks here, so der_findings() stays empty for a preview.
    state_->preview = true;
    emit reloaded();
}

void Document::clear() {
    beginLoad(QString(), false);
    emit reloaded();
}

void Document::startDerChecks() {
    // Each start takes a new run number, captured below, which makes the completion of every
    // earlier run stale.
    const std::uint64_t run = ++der_run_;
    state_->der_finished = false;
    // der_finished is cleared first, so der_findings() is empty even when the checks are off or
    // the file is not shown.
    if (!der_checks_on_ || !state_->outcome.shown()) return;
    // The walk ends on its own thread; the news is handed to this one, and
    // dropped there when a newer state or run has come since.
    state_->der = std::make_unique<DerChecks>(state_->result.dump, *state_->names, [this, run] {
        // on_done runs on the worker thread; the queued call carries the news to the thread of
        // this object before the state is touched.
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run != der_run_) return;
                state_->der_finished = true;
                emit derChecksFinished();
            },
            Qt::QueuedConnection);
    });
}

const std::vector<DerFinding> &Document::der_findings() const {
    static const std::vector<DerFinding> none;
    // A static empty vector gives a reference that stays valid whatever state is in place.
    return state_->der && state_->der_finished ? state_->der->findings() : none;
}

void Document::reload() {
    reload(encapsulation_on_);
}

void Document::reload(bool encapsulation_on) {
    // load_bytes takes its bytes by value and stores them again, so a copy of given_bytes_ is
    // passed.
    if (untitled_)
        load_bytes(path_, std::string(given_bytes_), encapsulation_on);
    else
        load(path_, encapsulation_on);
}

bool Document::holds_contained(NodeId id) const {
    if (loading()) return false;  // the engine is busy with the load
    std::uint64_t begin = 0, length = 0;
    // Only whether a range exists matters; begin and length are thrown away.
    return field_names().containedRange(id, begin, length);
}

std::size_t Document::graft_contents(const std::vector<Contained> &found, bool wait) {
    if (found.empty() || loading()) return 0;
    std::vector<std::string_view> pieces;
    const std::string_view all = bytes();
    // The pieces are views into bytes(), which stay where they are until the next load.
    for (const Contained &c : found)
        pieces.push_back(
            all.substr(static_cast<std::size_t>(c.begin), static_cast<std::size_t>(c.length)));
    const std::string_view fallback = quodex::default_config_text();
    std::vector<PieceDump> dumps;
    // When the engine run fails, 0 is returned before any item is marked tried, so the items may
    // be tried again.
    if (!dump_pieces(pieces, encapsulation_on_, QDir::current().filePath(quodex::CONFIG_FILE_NAME),
                     QByteArray::fromRawData(fallback.data(), qsizetype(fallback.size())), wait,
                     dumps))
        return 0;
    // The DER checks read the store on their thread: ones still running
    // stop before it grows and start again after.
    const bool checks_running = state_->der && !state_->der->done();
    // Destroying the checks stops the walk and waits for it, so the store is no longer read while
    // it grows.
    if (checks_running) state_->der.reset();
    DumpStore &store = state_->result.dump;
    std::size_t added = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Only what the engine reads whole and without fault is shown.
        const std::size_t n = dumps[i].clean()
                                  ? store.graft(found[i].id, dumps[i].dump,
                                                static_cast<std::uint32_t>(found[i].begin))
                                  : 0;
        if (n == 0) {
            // An item whose dump is not clean or grafts nothing is marked tried and gets no
            // children.
            store.mark_tried(found[i].id);
            continue;
        }
        added += n;
        emit itemsGrafted(found[i].id, n);
    }
    // Checks that had already finished are not run again, so their findings remain.
    if (checks_running) startDerChecks();
    return added;
}

std::size_t Document::expand_contained(NodeId id) {
    Contained c{id, 0, 0};
    if (!field_names().containedRange(id, c.begin, c.length)) return 0;
    return graft_contents({c}, false);
}

std::size_t Document::expand_all_contained(NodeId root, std::size_t max_items, bool wait) {
    const DumpStore &s = store();
    std::vector<NodeId> items;  // the subtree's, in dump order
    std::vector<NodeId> pending;
    if (root == kNoNode)
        for (std::size_t t = s.top_level_count(); t-- > 0;) pending.push_back(s.top_level(t));
    else if (root < s.size())
        pending.push_back(root);
    while (!pending.empty()) {
        // The limit is checked before any grafting: with max_items 3, a subtree of 4 items returns
        // 0 and grafts nothing.
        if (items.size() >= max_items) return 0;
        const NodeId id = pending.back();
        pending.pop_back();
        items.push_back(id);
        for (std::size_t k = s.child_count(id); k-- > 0;) pending.push_back(s.child(id, k));
    }
    // Bindings from a walk, not kept: a whole file costs no memory per item.
    std::vector<Contained> wrappers;
    auto look_at = [&](FieldNames::Walker &walker, NodeId id) {
        Contained c{id, 0, 0};
        const schema::Binding b = walker.binding(id);  // every item: the walk keeps its path
        if (field_names().containedRange(id, b, c.begin, c.length)) wrappers.push_back(c);
    };
    {
        FieldNames::Walker walker(field_names());
        for (const NodeId id : items) look_at(walker, id);
    }
    std::size_t added = 0;
    // Contained items may hold encodings of their own: round by round.
    while (!wrappers.empty()) {
        // Grafted items take ids from `before` on, so the next round looks only at those; a round
        // that adds nothing ends the loop.
        const std::size_t before = s.size();
        added += graft_contents(wrappers, wait);
        wrappers.clear();
        FieldNames::Walker walker(field_names());
        for (NodeId id = static_cast<NodeId>(before); id < s.size(); ++id) look_at(walker, id);
    }
    return added;
}

void Document::set_definitions(std::shared_ptr<const Definitions> definitions) {
    // A null pointer means the built-in definitions; passing the same ones again is a no-op and
    // keeps every "decode as".
    if (!definitions) definitions = builtin_definitions();
    if (definitions == definitions_) return;
    definitions_ = std::move(definitions);
    // The old names go after the signal: a pane may still hold them until it
    // reads the new ones; so may the DER checks, which stop before them.
    std::unique_ptr<FieldNames> old = std::move(state_->names);
    state_->names =
        std::make_unique<FieldNames>(state_->result.dump, state_->result.bytes, definitions_);
    emit namesChanged();
    // The checks read the old names, so they are stopped before those are freed and started again
    // over the new ones.
    state_->der.reset();
    old.reset();
    // Their findings follow the definitions: made again.
    startDerChecks();
}

schema::Fit Document::decode_as(NodeId id, schema::TypeId type) {
    const schema::Fit fit = state_->names->decodeAs(id, type);
    // namesChanged is emitted only when the naming changed: a reset to the usual name or a type
    // that fits.
    if (type == schema::no_type || fit.fits()) emit namesChanged();
    return fit;
}

std::string Document::top_level_form(NodeId id) const {
    const DumpStore &s = store();
    // An out-of-range id or an item with a parent gives an empty form.
    if (id >= s.size() || s.parent(id) != kNoNode) return {};
    return outcome().form_name;
}

std::string Document::failure_text() const {
    return outcome().shown() ? std::string() : varnel::failure_text(state_->result);
}

std::string_view Document::file_bytes() const {
    const LoadResult &r = state_->result;
    // For text input the file's bytes differ from the decoded octets the engine read.
    return r.text ? std::string_view(r.file_bytes) : std::string_view(r.bytes);
}

Document::NodeId Document::first_top_level() const {
    const DumpStore &s = store();
    return s.top_level_count() > 0 ? s.top_level(0) : kNoNode;
}

}  // namespace varnel
