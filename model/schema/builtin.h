// The built-in definitions: certificates, CRLs, requests, keys, CMS, PKCS #12,
// OCSP and time stamps, compiled into the program from model/schema/defs/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/schema/schema.h"

namespace varnel::schema {

struct EmbeddedDefinition {
    const char *name;  // file name, "pkix.asn1"
    const unsigned char *text;
    std::size_t size;
};

extern const EmbeddedDefinition embedded_definitions[];
extern const std::size_t embedded_definition_count;

// The built-in definition files as sources, in a fixed order.
std::vector<SourceText> builtin_sources();

// The built-in definitions, read once (thread-safe). Never null: a fault in
// them is caught by the tests.
std::shared_ptr<const Schema> builtin_schema();

// The types the matcher tries for a whole file, in order of preference.
const std::vector<std::string> &builtin_top_level_types();

}  // namespace varnel::schema
