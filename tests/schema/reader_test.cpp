// Reading modules: what the notation means once linked, and the diagnostics
// (file, line, column) for faults, unsupported notation and hostile input.
#include <gtest/gtest.h>

#include "model/schema/builtin.h"
#include "model/schema/schema.h"

namespace varnel::schema {
namespace {

BuildResult read(const std::string &text, const Limits &limits = {}) {
    return build_schema({{"user.asn1", text}}, limits);
}

std::string diagnostics(const BuildResult &r) {
    std::string all;
    for (const auto &d : r.diagnostics) all += d.text() + "\n";
    return all;
}

const Type &named(const Schema &s, const char *name) {
    TypeId id = s.find_type(name);
    EXPECT_NE(id, no_type) << name;
    return s.type(id);
}

// The type a component's type node refers to, followed through references.
const Type &resolved(const Schema &s, TypeId id) {
    while (s.type(id).kind == Kind::reference) id = s.type(id).target;
    return s.type(id);
}

TEST(Reader, TaggingFollowsTheModuleDefault) {
    BuildResult r = read(R"(
M DEFINITIONS IMPLICIT TAGS ::= BEGIN
  C ::= CHOICE { a INTEGER, b BOOLEAN }
  S ::= SEQUENCE {
    i [0] INTEGER,
    c [1] C,
    e [2] EXPLICIT INTEGER,
    o [3] ANY,
    t [APPLICATION 7] IMPLICIT OCTET STRING
  }
END
A DEFINITIONS AUTOMATIC TAGS ::= BEGIN
  S ::= SEQUENCE { x INTEGER, y C2 OPTIONAL }
  C2 ::= CHOICE { p INTEGER, q NULL }
  T ::= SEQUENCE { x [five] INTEGER, y BOOLEAN }
  five INTEGER ::= 5
END)");
    ASSERT_NE(r.schema, nullptr) << diagnostics(r);
    const Schema &s = *r.schema;
    const auto &m = named(s, "M.S").components;
    ASSERT_EQ(m.size(), 5u);
    auto step = [&](const Component &c) { return s.type(c.type).tags.at(0); };
    EXPECT_FALSE(step(m[0]).explicit_);  // IMPLICIT default
    EXPECT_TRUE(step(m[1]).explicit_);   // a CHOICE is tagged explicitly (X.680 31.2.7)
    EXPECT_TRUE(step(m[2]).explicit_);
    EXPECT_TRUE(step(m[3]).explicit_);  // so is an open type
    EXPECT_EQ(step(m[4]).tag, (Tag{TagClass::application, 7}));
    const auto &a = named(s, "A.S").components;
    EXPECT_EQ(step(a[0]).tag, (Tag{TagClass::context, 0}));
    EXPECT_FALSE(step(a[0]).explicit_);
    EXPECT_EQ(step(a[1]).tag, (Tag{TagClass::context, 1}));
    EXPECT_TRUE(step(a[1]).explicit_);
    const auto &c2 = named(s, "A.C2").components;
    EXPECT_EQ(step(c2[1]).tag, (Tag{TagClass::context, 1}));
    // a component written with a tag turns automatic tagging off for its type
    const auto &t = named(s, "A.T").components;
    EXPECT_EQ(step(t[0]).tag, (Tag{TagClass::context, 5}));
    EXPECT_TRUE(s.type(t[1].type).tags.empty());
}

TEST(Reader, NamedNumbersDefaultsConstraintsAndComponentsOf) {
    BuildResult r = read(R"(
M DEFINITIONS ::= BEGIN
  E ::= ENUMERATED { red, green(5), blue, ..., violet }
  K ::= BIT STRING { a(0), b(3) } (SIZE (1..8))
  Base ::= SEQUENCE { v INTEGER { one(1), two(2) } DEFAULT two, flag BOOLEAN DEFAULT TRUE }
  Ext ::= SEQUENCE { COMPONENTS OF Base, extra OCTET STRING (SIZE (0..MAX)), ..., [[ late NULL ]] }
END)");
    ASSERT_NE(r.schema, nullptr) << diagnostics(r);
    const Schema &s = *r.schema;
    const auto &e = named(s, "E");
    ASSERT_EQ(e.named.size(), 4u);
    EXPECT_EQ(e.named[0].value, 0);  // red: the smallest unused value
    EXPECT_EQ(e.named[2].value, 1);  // blue
    EXPECT_EQ(e.named[3].value, 6);  // violet: after the largest so far
    EXPECT_TRUE(e.extensible);
    EXPECT_EQ(named(s, "K").named[1].value, 3);
    EXPECT_EQ(named(s, "K").constraint, "(SIZE(1..8))");
    const auto &ext = named(s, "Ext");
    ASSERT_EQ(ext.components.size(), 4u);
    EXPECT_EQ(ext.components[0].name, "v");
    EXPECT_EQ(ext.components[0].default_value.form, Value::Form::identifier);
    EXPECT_EQ(ext.components[0].default_value.text, "two");
    EXPECT_TRUE(ext.components[1].default_value.boolean);
    EXPECT_TRUE(ext.components[3].extension_addition);
    EXPECT_TRUE(ext.components[3].optional);
}

TEST(Reader, ObjectIdentifierValuesWithNamedArcsAndReferences) {
    BuildResult r = read(R"(
M DEFINITIONS ::= BEGIN
  base OBJECT IDENTIFIER ::= { iso member-body(2) us(840) 113549 }
  child OBJECT IDENTIFIER ::= { base 1 7 }
  ds OBJECT IDENTIFIER ::= { joint-iso-itu-t ds(5) }
END)");
    ASSERT_NE(r.schema, nullptr) << diagnostics(r);
    std::map<std::string, std::vector<std::uint64_t>> oids;
    for (auto &[n, arcs] : r.schema->oid_values()) oids[n] = arcs;
    EXPECT_EQ(oids["child"], (std::vector<std::uint64_t>{1, 2, 840, 113549, 1, 7}));
    EXPECT_EQ(oids["ds"], (std::vector<std::uint64_t>{2, 5}));
    EXPECT_EQ(encode_oid(oids["child"]), "\x2A\x86\x48\x86\xF7\x0D\x01\x07");
}

TEST(Reader, InformationObjectSetsBecomeTables) {
    BuildResult r = read(R"(
M DEFINITIONS ::= BEGIN
  MSG ::= CLASS { &id OBJECT IDENTIFIER UNIQUE, &Body OPTIONAL }
      WITH SYNTAX { ID &id [BODY &Body] }
  ping MSG ::= { ID { 1 2 3 } BODY INTEGER }
  Msgs MSG ::= { ping | { ID { 1 2 4 } BODY Text } | Extra, ... }
  Extra MSG ::= { { &id { 1 2 5 }, &Body BOOLEAN } }
  Text ::= UTF8String
  Message ::= SEQUENCE { kind MSG.&id({Msgs}), body MSG.&Body({Msgs}{@kind}) }
  Old ::= SEQUENCE { kind OBJECT IDENTIFIER, body ANY DEFINED BY kind }
END)");
    ASSERT_NE(r.schema, nullptr) << diagnostics(r);
    const Schema &s = *r.schema;
    const auto &body = s.type(named(s, "Message").components[1].type);
    ASSERT_EQ(body.kind, Kind::open);
    ASSERT_GE(body.table, 0);
    const auto &table = s.tables[body.table].by_oid;
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(s.display_name(table.at("\x2A\x03")), "INTEGER");
    EXPECT_EQ(s.display_name(table.at("\x2A\x04")), "Text");
    EXPECT_EQ(s.display_name(table.at("\x2A\x05")), "BOOLEAN");
    EXPECT_EQ(named(s, "Message").relation_source[1], 0);
    // ANY DEFINED BY draws on every table
    EXPECT_EQ(s.type(named(s, "Old").components[1].type).table, -1);
    EXPECT_EQ(s.any_table.count("\x2A\x04"), 1u);
}

TEST(Reader, UserModuleImportsFromBuiltinDefinitions) {
    std::vector<SourceText> sources = builtin_sources();
    sources.push_back({"user.asn1", R"(
Token DEFINITIONS IMPLICIT TAGS ::= BEGIN
  IMPORTS Certificate, AlgorithmIdentifier FROM Varnel-PKIX;
  Token ::= SEQUENCE { alg AlgorithmIdentifier, cert [0] Certificate OPTIONAL }
END)"});
    BuildResult r = build_schema(sources);
    ASSERT_NE(r.schema, nullptr) << diagnostics(r);
    const auto &cert = r.schema->type(named(*r.schema, "Token.Token").components[1].type);
    EXPECT_EQ(resolved(*r.schema, cert.target).name, "Certificate");
}

struct BadCase {
    const char *name;
    const char *text;
    const char *diagnostic;  // the first diagnostic, exactly
};

class Faults : public ::testing::TestWithParam<BadCase> {};

TEST_P(Faults, ReportedWithPositionAndNoSchema) {
    BuildResult r = read(GetParam().text);
    EXPECT_EQ(r.schema, nullptr);
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics[0].text(), GetParam().diagnostic) << diagnostics(r);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, Faults,
    ::testing::Values(
        BadCase{"undefined", "M DEFINITIONS ::= BEGIN\n  A ::= SEQUENCE { b Missing }\nEND",
                "user.asn1:2:22: Missing is not defined"},
        BadCase{"cycle", "M DEFINITIONS ::= BEGIN\nA ::= B\nB ::= [0] A\nEND",
                "user.asn1:2:1: type A is defined in terms of itself"},
        BadCase{"choice_cycle", "M DEFINITIONS ::= BEGIN\nA ::= CHOICE { x A, y NULL }\nEND",
                "user.asn1:2:1: type A can begin with itself (a CHOICE without tags)"},
        BadCase{"oid_cycle",
                "M DEFINITIONS ::= BEGIN\na OBJECT IDENTIFIER ::= { b 1 }\n"
                "b OBJECT IDENTIFIER ::= { a 2 }\nEND",
                "user.asn1:3:1: OBJECT IDENTIFIER value a is defined in terms of itself"},
        BadCase{"unknown_module", "M DEFINITIONS ::= BEGIN\nIMPORTS X FROM Nowhere;\nEND",
                "user.asn1:2:9: module Nowhere is not known (importing X)"},
        BadCase{"not_exported",
                "N DEFINITIONS ::= BEGIN Y ::= NULL END\n"
                "M DEFINITIONS ::= BEGIN\nIMPORTS X FROM N;\nEND",
                "user.asn1:3:9: X is not defined in module N"},
        BadCase{"twice", "M DEFINITIONS ::= BEGIN\nA ::= NULL\nA ::= INTEGER\nEND",
                "user.asn1:3:1: A is defined twice in M"},
        BadCase{"parameterized", "M DEFINITIONS ::= BEGIN\nP{T} ::= SEQUENCE { x T }\nEND",
                "user.asn1:2:1: parameterized assignments are not supported: P"},
        BadCase{"selection", "M DEFINITIONS ::= BEGIN\nA ::= b < C\nEND",
                "user.asn1:2:7: selection types are not supported"},
        BadCase{"comment", "M DEFINITIONS ::= BEGIN /* never closed\nEND",
                "user.asn1:1:25: comment not closed"},
        BadCase{"character", "M DEFINITIONS ::= BEGIN\nA ::= INTEGER #\nEND",
                "user.asn1:2:15: unexpected character '#'"},
        BadCase{"no_end", "M DEFINITIONS ::= BEGIN\nA ::= NULL\n",
                "user.asn1:3:1: module M has no END"},
        BadCase{"big_number", "M DEFINITIONS ::= BEGIN\nA ::= [99999999999999999999] NULL\nEND",
                "user.asn1:2:8: number too large: 99999999999999999999"},
        BadCase{"unknown_class", "M DEFINITIONS ::= BEGIN\nA ::= SEQUENCE { x NOPE.&id }\nEND",
                "user.asn1:2:20: NOPE is not a known class"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Reader, GoesOnAfterUnsupportedNotation) {
    BuildResult r = read(R"(M DEFINITIONS ::= BEGIN
  P{T} ::= SEQUENCE { x T }
  A ::= SEQUENCE { b Missing }
  C ::= INSTANCE OF X
END)");
    ASSERT_EQ(r.diagnostics.size(), 3u) << diagnostics(r);
    EXPECT_EQ(r.diagnostics[1].text(), "user.asn1:4:9: unsupported notation: INSTANCE");
    EXPECT_EQ(r.diagnostics[2].text(), "user.asn1:3:22: Missing is not defined");
}

TEST(Reader, HostileInputIsBounded) {
    // deep nesting of types
    std::string deep = "M DEFINITIONS ::= BEGIN\nA ::= ";
    for (int k = 0; k < 20000; ++k) deep += "SEQUENCE { a ";
    deep += "NULL";
    BuildResult r = read(deep);
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics[0].message, "nested too deeply");
    // deep nesting of braces in a skipped value
    std::string braces = "M DEFINITIONS ::= BEGIN\nv Foo ::= " + std::string(20000, '{') + "\nEND";
    r = read(braces);
    ASSERT_FALSE(r.diagnostics.empty());
    // too large
    Limits small;
    small.max_file_bytes = 64;
    r = read(std::string(65, ' '), small);
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].text(), "user.asn1: file too large (65 bytes; at most 64)");
    // many diagnostics stop at a bound
    std::string many = "M DEFINITIONS ::= BEGIN\n";
    for (int k = 0; k < 5000; ++k) many += "A" + std::to_string(k) + " ::= Missing\n";
    r = read(many + "END");
    EXPECT_LE(r.diagnostics.size(), 200u);
}

// Long chains of definitions were followed by recursion while linking, and
// a few thousand links exhausted the stack.
TEST(Reader, LongChainsOfDefinitionsAreReportedNotFollowed) {
    struct Chain {
        const char *kind;
        std::string (*link)(const std::string &a, const std::string &b);
        const char *message;
    } chains[] = {
        {"references",
         [](const std::string &a, const std::string &b) { return "A" + a + " ::= A" + b + "\n"; },
         "types refer to types too deeply"},
        {"choices",
         [](const std::string &a, const std::string &b) {
             return "A" + a + " ::= CHOICE { x A" + b + " }\n";
         },
         "types refer to types too deeply"},
        {"components",
         [](const std::string &a, const std::string &b) {
             return "A" + a + " ::= SEQUENCE { COMPONENTS OF A" + b + " }\n";
         },
         "COMPONENTS OF nested too deeply"},
        {"oids",
         [](const std::string &a, const std::string &b) {
             return "a" + a + " OBJECT IDENTIFIER ::= { a" + b + " 1 }\n";
         },
         "OBJECT IDENTIFIER values nested too deeply at a1001"},
    };
    for (const Chain &c : chains) {
        std::string text = "M DEFINITIONS ::= BEGIN\n";
        for (int k = 0; k < 3000; ++k) text += c.link(std::to_string(k), std::to_string(k + 1));
        text += "A3000 ::= SEQUENCE { x INTEGER }\na3000 OBJECT IDENTIFIER ::= { 1 2 }\nEND\n";
        BuildResult r = read(text);
        EXPECT_EQ(r.schema, nullptr) << c.kind;
        ASSERT_FALSE(r.diagnostics.empty()) << c.kind;
        EXPECT_EQ(r.diagnostics[0].message, c.message) << c.kind;
    }
}

}  // namespace
}  // namespace varnel::schema
