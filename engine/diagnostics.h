// Every diagnostic the engine writes into a dump, in one table.
//
// A dump's "Error: " and "Warning: " lines carry one of these texts, its
// printf conversions filled in, then a full stop. The writers (report_error,
// report_warning) take the constants below as their format, so the compiler
// checks each call's arguments and programs that read dumps (the viewer's
// explanations) can walk every text the engine may write. It needs no other
// header, so any program may include it.
#pragma once

namespace quodex {
namespace diag {

// X.690 8.1.3: lengths.
inline constexpr char kNonCanonicalLength[] = "Length '%s' has non-canonical encoding";
inline constexpr char kEofOneByte[] = "Unexpected EOF, 1 byte missing";
inline constexpr char kEofBytes[] = "Unexpected EOF, %ld bytes missing";
inline constexpr char kInconsistentLength[] = "Inconsistent object length, %lld byte%s difference";
inline constexpr char kTooDeep[] = "Object contains more than %d levels of nesting";
inline constexpr char kSpuriousEoc[] = "Spurious EOC in definite-length item";
inline constexpr char kZeroLength[] = "Object has zero length";
inline constexpr char kTrailingData[] = "Further data follows ASN.1 data at position %ld";
// Primitive values.
inline constexpr char kInvalidLength[] = "%s has invalid length %ld";
inline constexpr char kPrimitiveConstructed[] = "%s has invalid primitive encoding";
inline constexpr char kBooleanNonDer[] = "BOOLEAN '%02X' has non-DER encoding";
inline constexpr char kIntegerNonDer[] = "Integer '%02X %02X ...' has non-DER encoding";
inline constexpr char kIntegerNegative[] = "Integer is encoded as a negative value";
inline constexpr char kUnusedBits[] = "Invalid number %d of unused bits";
inline constexpr char kEmptyBitStringUnused[] = "Empty BIT STRING has non-zero unused-bits value";
inline constexpr char kSpuriousZeroBits[] = "Spurious zero bits in bitstring";
inline constexpr char kSpuriousOneBits[] = "Spurious one bits in bitstring";
inline constexpr char kTruncatedBitString[] = "Truncated BIT STRING data";
inline constexpr char kInvalidOidData[] = "Invalid OID data";
inline constexpr char kOidEncoding[] = "OID has invalid encoding";
inline constexpr char kOidGarbage[] = "OID contains random garbage";
// Strings and times.
inline constexpr char kPrintableChars[] = "PrintableString contains illegal character(s)";
inline constexpr char kIa5Chars[] = "IA5String contains illegal character(s)";
inline constexpr char kTimeEncoding[] = "Time is encoded incorrectly";
inline constexpr char kTime32Bit[] = "Time value cannot be represented in a 32-bit time_t";
inline constexpr char kTimeFarOrPast[] =
    "Time value is either more than twenty years in the past or more than half a century in "
    "the future";
inline constexpr char kTimeFar[] = "Time value is more than half a century in the future";
inline constexpr char kBmpOddLength[] = "BMPString has missing final byte/half character";

}  // namespace diag

enum class DiagnosticLevel { error, warning };

struct DiagnosticText {
    DiagnosticLevel level;
    const char *format;
};

// The whole list; report_error and report_warning accept these formats only.
inline constexpr DiagnosticText kDiagnostics[] = {
    {DiagnosticLevel::error, diag::kNonCanonicalLength},
    {DiagnosticLevel::error, diag::kEofOneByte},
    {DiagnosticLevel::error, diag::kEofBytes},
    {DiagnosticLevel::error, diag::kInconsistentLength},
    {DiagnosticLevel::error, diag::kTooDeep},
    {DiagnosticLevel::error, diag::kSpuriousEoc},
    {DiagnosticLevel::error, diag::kZeroLength},
    {DiagnosticLevel::warning, diag::kTrailingData},
    {DiagnosticLevel::error, diag::kInvalidLength},
    {DiagnosticLevel::error, diag::kPrimitiveConstructed},
    {DiagnosticLevel::error, diag::kBooleanNonDer},
    {DiagnosticLevel::error, diag::kIntegerNonDer},
    {DiagnosticLevel::error, diag::kIntegerNegative},
    {DiagnosticLevel::error, diag::kUnusedBits},
    {DiagnosticLevel::error, diag::kEmptyBitStringUnused},
    {DiagnosticLevel::error, diag::kSpuriousZeroBits},
    {DiagnosticLevel::error, diag::kSpuriousOneBits},
    {DiagnosticLevel::error, diag::kTruncatedBitString},
    {DiagnosticLevel::error, diag::kInvalidOidData},
    {DiagnosticLevel::error, diag::kOidEncoding},
    {DiagnosticLevel::error, diag::kOidGarbage},
    {DiagnosticLevel::error, diag::kPrintableChars},
    {DiagnosticLevel::error, diag::kIa5Chars},
    {DiagnosticLevel::error, diag::kTimeEncoding},
    {DiagnosticLevel::warning, diag::kTime32Bit},
    {DiagnosticLevel::error, diag::kTimeFarOrPast},
    {DiagnosticLevel::error, diag::kTimeFar},
    {DiagnosticLevel::error, diag::kBmpOddLength},
};

// The table's entry for a format, by address; null for any other text.
inline const DiagnosticText *find_diagnostic(const char *format) {
    for (const DiagnosticText &d : kDiagnostics)
        if (d.format == format) return &d;
    return nullptr;
}

}  // namespace quodex
