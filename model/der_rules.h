// The DER rules that only the definitions can tell were broken: a component
// encoded with its DEFAULT value, SET OF elements out of order, SET
// components out of tag order, and inside values that must be DER
// (certificates, CRLs, certification requests, signed attributes)
// indefinite lengths and constructed strings. The engine checks what the
// octets alone show; these findings are the viewer's own. No windows.
//
//   DerChecks checks(store, names, on_done); // starts on a worker thread
//   ... on_done() is called on that thread when the walk has ended
//   checks.findings()                        // in dump order, once done()
//
//   check_der_rules(store, names)            // the same walk, here and now
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "model/dump_store.h"

namespace varnel {

class FieldNames;

enum class DerRule : std::uint8_t {
    indefinite_length,   // X.690 10.1
    constructed_string,  // X.690 10.2
    set_order,           // X.690 10.3
    default_encoded,     // X.690 11.5
    set_of_order,        // X.690 11.6
};

// "10.1", "11.6".
std::string_view der_rule_clause(DerRule rule);
// What was found, in English for the console: "SET OF elements out of order".
std::string_view der_rule_text(DerRule rule);

struct DerFinding {
    DumpStore::NodeId node = DumpStore::kNoNode;
    DerRule rule = DerRule::indefinite_length;
    bool operator==(const DerFinding &) const = default;
};

// Every item in dump order, each bound as it comes (FieldNames::Walker): one
// binding per item and no memory per item. Stops early, with what it found
// so far, once `stop` is set.
std::vector<DerFinding> check_der_rules(const DumpStore &store, const FieldNames &names,
                                        const std::atomic<bool> *stop = nullptr);

// check_der_rules on a thread of its own. The store and the names must
// outlive the object; destroying it stops the walk and waits for it.
// `on_done` is called on the worker thread once the walk has ended and was
// not stopped; findings() may be read from then on.
class DerChecks {
  public:
    DerChecks(const DumpStore &store, const FieldNames &names, std::function<void()> on_done);
    ~DerChecks();
    DerChecks(const DerChecks &) = delete;
    DerChecks &operator=(const DerChecks &) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Empty until done().
    const std::vector<DerFinding> &findings() const;

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::vector<DerFinding> findings_;  // written by the worker before done_
    std::thread worker_;
};

}  // namespace varnel
