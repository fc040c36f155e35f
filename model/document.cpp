#include "model/document.h"

#include <QByteArray>
#include <QDir>

#include "oidconfig/default_config.h"
#include "oidconfig/oidconfig.h"

namespace varnel {

Document::Document(QObject *parent) : QObject(parent), state_(empty_state()) {}

Document::~Document() = default;

std::unique_ptr<Document::State> Document::empty_state() {
    auto state = std::make_unique<State>();
    state->names = std::make_unique<FieldNames>(state->result.dump, state->result.bytes);
    return state;
}

std::unique_ptr<Document::State> Document::make_state(LoadResult &&result) {
    auto state = std::make_unique<State>();
    state->result = std::move(result);
    state->names = std::make_unique<FieldNames>(state->result.dump, state->result.bytes);
    const LoadResult &r = state->result;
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
    state_ = empty_state();
    path_ = path;
    encapsulation_on_ = encapsulation_on;
    untitled_ = false;
    std::string().swap(given_bytes_);
}

void Document::load(const QString &path, bool encapsulation_on) {
    beginLoad(path, encapsulation_on);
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

void Document::startDerChecks() {
    if (!der_checks_on_ || !state_->outcome.shown()) return;
    state_->der = std::make_unique<DerChecks>(state_->result.dump, *state_->names);
    connect(state_->der.get(), &DerChecks::finished, this, &Document::derChecksFinished);
}

const std::vector<DerFinding> &Document::der_findings() const {
    static const std::vector<DerFinding> none;
    return state_->der ? state_->der->findings() : none;
}

void Document::reload() {
    reload(encapsulation_on_);
}

void Document::reload(bool encapsulation_on) {
    if (untitled_)
        load_bytes(path_, std::string(given_bytes_), encapsulation_on);
    else
        load(path_, encapsulation_on);
}

std::string Document::top_level_form(NodeId id) const {
    const DumpStore &s = store();
    if (id >= s.size() || s.parent(id) != kNoNode) return {};
    return outcome().form_name;
}

std::string Document::failure_text() const {
    return outcome().shown() ? std::string() : varnel::failure_text(state_->result);
}

std::string_view Document::file_bytes() const {
    const LoadResult &r = state_->result;
    return r.text ? std::string_view(r.file_bytes) : std::string_view(r.bytes);
}

Document::NodeId Document::first_top_level() const {
    const DumpStore &s = store();
    return s.top_level_count() > 0 ? s.top_level(0) : kNoNode;
}

}  // namespace varnel
