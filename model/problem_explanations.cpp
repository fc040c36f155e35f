#include "model/problem_explanations.h"

#include <QCoreApplication>
#include <cctype>
#include <iterator>

#include "engine/diagnostics.h"

namespace varnel {

namespace {

namespace diag = quodex::diag;

struct Explanation {
    const char *format;  // the engine's, by address
    const char *text;    // Chinese source text, translated at use
};

// One entry per engine diagnostic; tests check that none is missing.
constexpr Explanation kExplanations[] = {
    {diag::kNonCanonicalLength,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "长度字段用了多余的字节，或在短格式够用时用了长格式，DER 不允许这样编码；"
                       "通常由不严格遵循 DER 的编码程序产生。")},
    {diag::kEofOneByte,
     QT_TRANSLATE_NOOP(
         "ProblemExplanation",
         "数据在此项声明的长度结束之前就到了末尾；通常是文件被截断（下载或复制中断），"
         "或长度字段有误。")},
    {diag::kEofBytes,
     QT_TRANSLATE_NOOP(
         "ProblemExplanation",
         "数据在此项声明的长度结束之前就到了末尾；通常是文件被截断（下载或复制中断），"
         "或长度字段有误。")},
    {diag::kInconsistentLength,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "构造类型内各项的长度之和与其声明的长度不符；通常是某个长度字段被改动，"
                       "或数据被编辑后外层长度没有随之更新。")},
    {diag::kTooDeep,
     QT_TRANSLATE_NOOP(
         "ProblemExplanation",
         "嵌套层数超过了解码器跟随的上限；正常数据很少这样深，通常是数据已损坏或被刻意构造。")},
    {diag::kSpuriousEoc,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "定长项内部出现了内容结束标记（00 00），在这里它没有意义；"
                       "通常是填充的零字节或错位的数据。")},
    {diag::kZeroLength,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "此类型需要内容，但此项的内容为空；通常是编码程序在必需的值处写入了空值。")},
    {diag::kTrailingData,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "第一个完整的项结束后还有数据；通常是一个文件中拼接了多个对象，"
                       "或末尾附加了填充或无用的数据。")},
    {diag::kInvalidLength,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "内容长度不是此类型允许的长度（例如 BOOLEAN 必须恰好一个字节）；"
                       "通常是数据损坏或标签有误。")},
    {diag::kPrimitiveConstructed,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "SEQUENCE 或 SET 被标为简单编码，而这两种类型必须是构造编码；"
                       "通常是标签字节有误（构造位未置位）。")},
    {diag::kBooleanNonDer, QT_TRANSLATE_NOOP("ProblemExplanation",
                                             "DER 要求 TRUE 编码为 FF，其他非零值只有 BER 接受；"
                                             "说明编码程序没有严格遵循 DER。")},
    {diag::kIntegerNonDer, QT_TRANSLATE_NOOP("ProblemExplanation",
                                             "整数以多余的 00 或 FF 字节开头，DER 不允许这样；"
                                             "通常是编码程序把数值补齐到了固定宽度。")},
    {diag::kIntegerNegative,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "整数的最高位为 1，因此读作负数；对序列号和密钥数值而言，"
                       "这通常表示编码程序漏写了开头的 00 字节。")},
    {diag::kUnusedBits,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "BIT STRING 的第一个字节是最后一个字节中未用的位数，必须在 0 到 7 之间；"
                       "通常是数据损坏，或此项实际上并不是 BIT STRING。")},
    {diag::kEmptyBitStringUnused,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "不含任何位的 BIT STRING，其未用位数必须为 0；通常是编码程序处理不当。")},
    {diag::kSpuriousZeroBits,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "具名位 BIT STRING 的末尾有 DER 要求省略的零位；"
                       "通常是编码程序写了整字节或固定宽度，没有去掉末尾的零位。")},
    {diag::kSpuriousOneBits,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "BIT STRING 最后一个字节中标为未用的位被置为 1，而 DER 要求它们为 0；"
                       "通常是编码程序留下了残余的位。")},
    {diag::kTruncatedBitString,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "BIT STRING 的数据在声明的长度之前就结束了；通常是文件被截断。")},
    {diag::kInvalidOidData,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "对象标识符的内容无法完整读出；通常是文件被截断或长度有误。")},
    {diag::kOidEncoding,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "对象标识符中某个分量的编码有误（以 80 字节开头，或最后一个分量没有结束）；"
                       "通常是数据损坏或编码程序有缺陷。")},
    {diag::kOidGarbage,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "这个对象标识符远长于实际使用的标识符，其内容很可能根本不是标识符；"
                       "通常是数据损坏或标签有误。")},
    {diag::kPrintableChars,
     QT_TRANSLATE_NOOP(
         "ProblemExplanation",
         "PrintableString 中含有其字符集（字母、数字、空格及 ' ( ) + , - . / : = ?）"
         "以外的字符，如 @、& 或非 ASCII 字符；通常应改用 UTF8String 或 IA5String。")},
    {diag::kIa5Chars, QT_TRANSLATE_NOOP("ProblemExplanation",
                                        "IA5String 中含有 7 位 ASCII 以外的字符；"
                                        "通常是写入非 ASCII 文本（如国际化名称）时没有转换编码。")},
    {diag::kTimeEncoding,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "时间值不符合其类型的格式（各字段都是数字、含秒、以 Z 结尾）；"
                       "通常是编码程序写入了本地时间、小数秒或错误的长度。")},
    {diag::kTime32Bit,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "该时间在 2038 年或之后，超出 32 位有符号时间值能表示的范围；"
                       "编码本身有效，但用 32 位保存时间的系统可能读错。")},
    {diag::kTimeFarOrPast,
     QT_TRANSLATE_NOOP("ProblemExplanation",
                       "该时间离现在很远（早于二十年前或晚于五十年后），对有效期而言很少见；"
                       "通常是两位年份的世纪有误，或证书有意设置了极长的有效期。")},
    {diag::kTimeFar,
     QT_TRANSLATE_NOOP(
         "ProblemExplanation",
         "该时间在五十年之后，对有效期而言很少见；通常是 9999 年之类的占位值或年份有误。")},
    {diag::kBmpOddLength, QT_TRANSLATE_NOOP("ProblemExplanation",
                                            "BMPString 每个字符占两个字节，而此项的长度是奇数；"
                                            "通常是数据被截断，或该字符串实际上是其他编码。")},
};

bool is_hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a printf conversion at format[0] ('%'), up to and including
// its conversion letter.
std::size_t conversion_length(std::string_view format) {
    std::size_t n = 1;
    while (n < format.size() &&
           std::string_view("0123456789-+ #.hlLqjzt").find(format[n]) != std::string_view::npos)
        ++n;
    return n < format.size() ? n + 1 : format.size();
}

bool matches_from(std::string_view format, std::string_view message) {
    while (!format.empty()) {
        if (format[0] != '%' || format.size() < 2) {
            if (message.empty() || message[0] != format[0]) return false;
            format.remove_prefix(1);
            message.remove_prefix(1);
            continue;
        }
        if (format[1] == '%') {
            if (message.empty() || message[0] != '%') return false;
            format.remove_prefix(2);
            message.remove_prefix(1);
            continue;
        }
        const std::size_t length = conversion_length(format);
        const char kind = format[length - 1];
        format.remove_prefix(length);
        if (kind == 's') {  // any text, shortest first
            for (std::size_t take = 0; take <= message.size(); ++take)
                if (matches_from(format, message.substr(take))) return true;
            return false;
        }
        std::size_t take = 0;
        if (kind == 'd' || kind == 'i' || kind == 'u') {
            if (take < message.size() && message[take] == '-') ++take;
            const std::size_t first = take;
            while (take < message.size() && is_digit(message[take])) ++take;
            if (take == first) return false;
        } else if (kind == 'X' || kind == 'x') {
            while (take < message.size() && is_hex_digit(message[take])) ++take;
            if (take == 0) return false;
        } else {
            return false;  // no engine text uses other conversions
        }
        message.remove_prefix(take);
    }
    return message.empty();
}

}  // namespace

bool message_matches(std::string_view format, std::string_view message) {
    if (message.ends_with('.')) message.remove_suffix(1);
    return matches_from(format, message);
}

QString explanation_of_format(const char *format) {
    for (const Explanation &e : kExplanations)
        if (e.format == format) return QCoreApplication::translate("ProblemExplanation", e.text);
    return {};
}

QString problem_explanation(std::string_view message) {
    for (const Explanation &e : kExplanations)
        if (message_matches(e.format, message))
            return QCoreApplication::translate("ProblemExplanation", e.text);
    return {};
}

}  // namespace varnel
