// The built-in definitions read and link without a diagnostic, and name the
// types the matcher starts from.
#include <gtest/gtest.h>

#include "model/schema/builtin.h"

namespace varnel::schema {
namespace {

TEST(BuiltinDefinitions, ReadWithoutDiagnostics) {
    BuildResult r = build_schema(builtin_sources());
    std::string all;
    for (const auto &d : r.diagnostics) all += d.text() + "\n";
    EXPECT_EQ(all, "");
    ASSERT_NE(r.schema, nullptr);
    for (const auto &name : builtin_top_level_types())
        EXPECT_NE(r.schema->find_type(name), no_type) << name;
}

}  // namespace
}  // namespace varnel::schema
