#include "model/problem_explanations.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/diagnostics.h"
#include "model/detail_text.h"

namespace varnel {
namespace {

// The format with each conversion filled in as the engine might: text for
// %s, a multi-digit number for %d, hex digits for %X.
std::string filled(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() &&
               std::string_view("0123456789l").find(format[j]) != std::string_view::npos)
            ++j;
        switch (format[j]) {
            case 's':
                out += "OBJECT IDENTIFIER";
                break;
            case 'd':
                out += "-1234";
                break;
            case 'X':
                out += "0A";
                break;
            default:
                ADD_FAILURE() << "conversion " << format[j] << " in " << format;
        }
        i = j;
    }
    return out + '.';
}

// Every text the engine can write has its own sentence, found from the
// message as it appears in a dump.
TEST(ProblemExplanations, EveryEngineDiagnosticIsExplained) {
    for (const quodex::DiagnosticText &d : quodex::kDiagnostics) {
        const QString own = explanation_of_format(d.format);
        EXPECT_FALSE(own.isEmpty()) << d.format;
        const std::string message = filled(d.format);
        EXPECT_TRUE(message_matches(d.format, message)) << message;
        EXPECT_EQ(problem_explanation(message), own) << message;
    }
}

TEST(ProblemExplanations, MessagesMatchTheirFormatOnly) {
    const struct {
        const char *format;
        const char *message;
        bool matches;
    } cases[] = {
        {quodex::diag::kZeroLength, "Object has zero length.", true},
        {quodex::diag::kZeroLength, "Object has zero length", true},
        {quodex::diag::kZeroLength, "Object has zero length..", false},
        {quodex::diag::kEofBytes, "Unexpected EOF, 12 bytes missing.", true},
        {quodex::diag::kEofBytes, "Unexpected EOF, many bytes missing.", false},
        {quodex::diag::kEofBytes, "Unexpected EOF, 1 byte missing.", false},
        {quodex::diag::kInconsistentLength, "Inconsistent object length, -3 byte difference.",
         true},
        {quodex::diag::kInvalidLength, "BOOLEAN has invalid length 2.", true},
        {quodex::diag::kInvalidLength, "OBJECT IDENTIFIER has invalid length 1.", true},
        {quodex::diag::kInvalidLength, "BOOLEAN has invalid length.", false},
        {quodex::diag::kIntegerNonDer, "Integer '00 7F ...' has non-DER encoding.", true},
        {quodex::diag::kIntegerNonDer, "Integer '00 G7 ...' has non-DER encoding.", false},
        {quodex::diag::kNonCanonicalLength, "Length '81 05' has non-canonical encoding.", true},
        {quodex::diag::kTimeFar,
         "Time value is either more than twenty years in the past or "
         "more than half a century in the future.",
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(message_matches(c.format, c.message), c.matches)
            << c.format << " / " << c.message;
    EXPECT_TRUE(problem_explanation("Something the engine never says.").isEmpty());
}

TEST(ProblemExplanations, DetailsExplainEachDiagnosticLine) {
    const QString text =
        detail_text("INTEGER", ItemRecord{1, 4, 2, 0},
                    {"\r\n", "Error: Object has zero length.\r\n", "Warning: Something odd.\r\n",
                     "Error: Integer is encoded as a negative value."});
    const QString zero = explanation_of_format(quodex::diag::kZeroLength);
    const QString negative = explanation_of_format(quodex::diag::kIntegerNegative);
    EXPECT_TRUE(text.endsWith(QStringLiteral(u"数据      :\r\n"
                                             u" \r\n"
                                             u" Error: Object has zero length.\r\n"
                                             u"   说明：") +
                              zero +
                              QStringLiteral(u"\r\n"
                                             u" Warning: Something odd.\r\n"
                                             u" Error: Integer is encoded as a negative value."
                                             u"\r\n   说明：") +
                              negative + QStringLiteral(u"\r\n")))
        << text.toStdString();
}

}  // namespace
}  // namespace varnel
