#include "model/problems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

TEST(Problems, ListsEveryDiagnosticWithItsItemInDumpOrder) {
    DumpStore d;
    d.load_text(
        "^0 0 4 277 : SEQUENCE\r\n"
        "^1 4 2 2 : INTEGER\r\n"
        "5\r\n"
        "Error: Integer '00 05 ...' has non-DER encoding.\r\n"
        "^1 8 2 0 : INTEGER\r\n"
        "\r\n"
        "  Error: Object has zero length.\r\n"
        "\tWarning: Something odd.\n"
        "^1 -6 2 3 : UTF8String\n"
        "Warning:no blank after the colon, so a value\n"
        "Errors: not a marker either\n"
        "^1 15 2 1 : BOOLEAN\n"
        "Warning: Further data follows ASN.1 data at position 17.");
    const ProblemList p(d);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p.errors(), d.total_errors());
    EXPECT_EQ(p.warnings(), d.total_warnings());
    EXPECT_EQ(p.errors(), 2u);
    EXPECT_EQ(p.warnings(), 2u);

    struct Row {
        DumpStore::NodeId node;
        Severity severity;
        std::string message, label;
        std::uint32_t offset;
    };
    const std::vector<Row> rows = {
        {1, Severity::error, "Integer '00 05 ...' has non-DER encoding.", "INTEGER", 4},
        {2, Severity::error, "Object has zero length.", "INTEGER", 8},
        {2, Severity::warning, "Something odd.", "INTEGER", 8},
        // A last line without a line end.
        {4, Severity::warning, "Further data follows ASN.1 data at position 17.", "BOOLEAN", 15},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(p[i].node, rows[i].node) << i;
        EXPECT_EQ(p[i].severity, rows[i].severity) << i;
        EXPECT_EQ(p.message(d, i), rows[i].message) << i;
        EXPECT_EQ(p.type_label(d, i), rows[i].label) << i;
        EXPECT_EQ(p.offset(d, i), rows[i].offset) << i;
    }

    EXPECT_EQ(p.first_of_node(2), 1u);
    EXPECT_EQ(p.first_of_node(4), 3u);
    EXPECT_EQ(p.first_of_node(0), p.size());  // no problem of its own
    EXPECT_EQ(p.first_of_node(3), p.size());
}

TEST(Problems, EmptyForACleanDumpAndRebuiltForANewOne) {
    DumpStore d;
    d.load_text("^0 0 2 6 : SEQUENCE\n^1 2 2 1 : INTEGER\n5\n^1 5 2 1 : BOOLEAN\nTRUE\n");
    ProblemList p(d);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.errors() + p.warnings(), 0u);

    d.load_text("^0 0 2 0 : INTEGER\n\nError: Object has zero length.\n");
    p.rebuild(d);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p.message(d, 0), "Object has zero length.");
}

TEST(Problems, NegativeOffsetReadsAsItsUnsignedValue) {
    DumpStore d;
    d.load_text("^0 -1 2 0 : NULL\nWarning: x.\n");
    EXPECT_EQ(ProblemList(d).offset(d, 0), 0xFFFFFFFFu);
}

TEST(Problems, DiagnosticLinesAndTheirMessages) {
    struct Case {
        std::string_view line;
        std::optional<Severity> severity;
        std::string_view message;
    };
    const Case cases[] = {
        {"Error: Bad.\r\n", Severity::error, "Bad."},
        {" \t Warning: Odd.\n", Severity::warning, "Odd."},
        {"Warning: \n", Severity::warning, ""},
        {"Error:Bad.\n", std::nullopt, "Error:Bad."},    // no blank after the colon
        {"error: bad.\n", std::nullopt, "error: bad."},  // markers are case-sensitive
        {"x Error: y\n", std::nullopt, "x Error: y"},    // not at the start
        {"65537\r\n", std::nullopt, "65537"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(diagnostic_severity(c.line), c.severity) << c.line;
        EXPECT_EQ(diagnostic_message(c.line), c.message) << c.line;
    }
}

}  // namespace
}  // namespace varnel
