#include "model/schema/builtin.h"

namespace varnel::schema {

std::vector<SourceText> builtin_sources() {
    std::vector<SourceText> out;
    for (std::size_t k = 0; k < embedded_definition_count; ++k) {
        const auto &d = embedded_definitions[k];
        out.push_back({std::string("builtin:") + d.name,
                       std::string(reinterpret_cast<const char *>(d.text), d.size)});
    }
    return out;
}

std::shared_ptr<const Schema> builtin_schema() {
    static const std::shared_ptr<const Schema> schema = [] {
        BuildResult r = build_schema(builtin_sources());
        return r.schema ? r.schema : std::make_shared<const Schema>();
    }();
    return schema;
}

const std::vector<std::string> &builtin_top_level_types() {
    static const std::vector<std::string> names = {
        "Certificate",   "CertificateList", "CertificationRequest", "ContentInfo",
        "PFX",           "OCSPRequest",     "OCSPResponse",         "TimeStampReq",
        "TimeStampResp", "TSTInfo",         "PrivateKeyInfo",       "EncryptedPrivateKeyInfo",
        "RSAPrivateKey", "ECPrivateKey",    "DSAPrivateKey",        "SubjectPublicKeyInfo",
        "RSAPublicKey",  "DSAParameters",   "BasicOCSPResponse",    "SignedData",
        "Name",
    };
    return names;
}

}  // namespace varnel::schema
