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
    o.form = r.text ? InputForm::base64_text : InputForm::binary;
    o.errors = r.errors;
    o.warnings = r.warnings;
    o.used_embedded_config = r.used_embedded_config;
    return state;
}

void Document::load(const QString &path, bool encapsulation_on) {
    emit aboutToReload();
    // The old state goes first, so that a reload never holds two dumps.
    state_ = empty_state();
    path_ = path;
    encapsulation_on_ = encapsulation_on;
    const std::string_view fallback = quodex::default_config_text();
    state_ = make_state(
        run_load(path, encapsulation_on, QDir::current().filePath(quodex::CONFIG_FILE_NAME),
                 QByteArray::fromRawData(fallback.data(), qsizetype(fallback.size()))));
    emit reloaded();
}

void Document::adopt(const QString &path, bool encapsulation_on, LoadResult &&result) {
    emit aboutToReload();
    state_ = empty_state();
    path_ = path;
    encapsulation_on_ = encapsulation_on;
    state_ = make_state(std::move(result));
    emit reloaded();
}

void Document::reload() {
    load(path_, encapsulation_on_);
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
