// What an item's value means beyond the dump: a key's size, an address in
// its usual notation, an OID in dotted form, a time as an ISO 8601 instant,
// a certificate's validity, fingerprints. No windows.
//
//   ItemMeaning m = item_meaning(store, bytes, names, id);
//   m.text                        // "RSA 2048 bits", "192.0.2.1", "2.5.4.3",
//                                 // "2026-12-13T09:37:10Z"
//   validity_of(store, bytes, names, id)   // a certificate's notBefore, notAfter
//   fingerprint(item_bytes, QCryptographicHash::Sha256)   // "AB:CD:..."
//
// Everything here is read from the item's own octets (the document's bytes
// at its record); the dump's text is never parsed. Nothing depends on the
// clock or the time zone unless they are passed in.
#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/dump_store.h"
#include "model/schema/matcher.h"

namespace varnel {

class FieldNames;

// The arcs of OBJECT IDENTIFIER content octets (X.690 8.19) joined by dots,
// arcs of up to 64 octets (448 bits); empty for content that is not a valid
// encoding or is longer than 4096 octets.
std::string dotted_oid(std::string_view content);

// An iPAddress value (RFC 5280 4.2.1.6): 4 octets dotted, 16 octets in the
// RFC 5952 text form; 8 and 32 octets (name constraints) as address and
// mask, "192.0.2.0/24" for a contiguous mask, else "192.0.2.0/255.0.255.0".
// Empty for other lengths.
std::string ip_address_text(std::string_view octets);

// A UTCTime or GeneralizedTime value as the instant it names, in UTC; none
// for a value that is not a valid time or names no zone (a GeneralizedTime
// in local time). UTCTime years 50-99 are 19xx, the rest 20xx.
std::optional<QDateTime> asn1_time(std::string_view content, bool generalized);
// "2026-12-13T09:37:10Z" (milliseconds when not zero).
QString iso_utc(const QDateTime &instant);
// The same instant in a zone: "2026-12-13T17:37:10+08:00".
QString iso_in_zone(const QDateTime &instant, const QTimeZone &zone);

// A key's algorithm and size from the encoding of an item of the named type:
// SubjectPublicKeyInfo, PrivateKeyInfo / OneAsymmetricKey, RSAPublicKey,
// RSAPrivateKey, ECPrivateKey, DSAPrivateKey. "RSA 2048 bits", "EC P-256",
// "DSA 2048 bits", "Ed25519"; empty when the type is not a key's or the
// octets say nothing readable.
std::string key_size_text(std::string_view type_name, std::string_view encoding);

// A certificate's validity from the encoding of a Certificate.
struct Validity {
    QDateTime not_before, not_after;  // UTC
};
std::optional<Validity> certificate_validity(std::string_view certificate);

// Where `now` lies against a validity, in whole days (rounded down).
struct ValidityStatus {
    enum class State : std::uint8_t { not_yet_valid, valid, expired };
    State state = State::valid;
    // not_yet_valid: days until notBefore; valid: days until notAfter;
    // expired: days since notAfter.
    qint64 days = 0;
};
ValidityStatus validity_status(const Validity &validity, const QDateTime &now);

// The hash of the octets as upper-case hex pairs joined by colons.
QString fingerprint(std::string_view octets, QCryptographicHash::Algorithm algorithm);

// The short meaning of one item of a document, for the value column, the
// details and the listing: the same text whatever the clock and the zone.
struct ItemMeaning {
    enum class Kind : std::uint8_t { none, key, address, oid, time };
    Kind kind = Kind::none;
    QString text;
    QDateTime time;  // Kind::time: the instant
};
ItemMeaning item_meaning(const DumpStore &store, std::string_view bytes, const FieldNames &names,
                         DumpStore::NodeId id);
// The same with the item's binding at hand (a walk over many items).
ItemMeaning item_meaning(const DumpStore &store, std::string_view bytes, const schema::Binding &b,
                         DumpStore::NodeId id);

// The validity of the certificate an item stands for: a Certificate, its
// tbsCertificate or its validity.
std::optional<Validity> validity_of(const DumpStore &store, std::string_view bytes,
                                    const FieldNames &names, DumpStore::NodeId id);

}  // namespace varnel
