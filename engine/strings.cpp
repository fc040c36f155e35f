// Character strings, times and text sniffing.
//
// print_string streams a string or time content to the dump: it checks the
// character set of the restricted string types and the digits of times,
// turns well-formed times into a readable date and cuts very long strings.
// sniff_text_kind peeks at a content to tell whether it looks like text.
#include <array>

#include "engine/state.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace quodex {

namespace {

constexpr long MAX_SHOWN_BYTES = 384;         // longer strings are cut unless print_all_data
constexpr long LONG_STRING_BYTES = 40;        // longer strings start on a line of their own
constexpr long CHARACTERS_PER_LINE = 48;      // line length of a long string
constexpr long UTC_TIME_LENGTH = 13;          // YYMMDDhhmmssZ
constexpr long GENERALIZED_TIME_LENGTH = 15;  // YYYYMMDDhhmmssZ
constexpr long SNIFF_BYTES = 16;              // sniff_text_kind looks at no more than this

// ---- character classes -----------------------------------------------------

enum CharClass : unsigned char { printable_class = 1, ia5_class = 2 };

constexpr std::array<unsigned char, 128> make_char_classes() {
    std::array<unsigned char, 128> classes{};
    // X.680 41.4: the PrintableString repertoire.
    const char *punctuation = " '()+,-./:=?";
    for (const char *p = punctuation; *p != '\0'; ++p) {
        classes[static_cast<unsigned char>(*p)] |= printable_class;
    }
    for (int c = '0'; c <= '9'; ++c) classes[c] |= printable_class;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= printable_class;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] |= printable_class;
    // IA5String: the graphic characters only, no controls.
    for (int c = 0x20; c <= 0x7E; ++c) classes[c] |= ia5_class;
    return classes;
}

constexpr std::array<unsigned char, 128> char_classes = make_char_classes();

bool has_class(int c, CharClass cls) {
    return c >= 0 && c < 0x80 && (char_classes[c] & cls) != 0;
}

bool is_displayable(int c) {
    return c >= 0x20 && c <= 0x7E;
}

int displayed(int c) {
    return is_displayable(c) ? c : '.';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_white_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// ---- output ----------------------------------------------------------------

// Converts one 16-bit character to the console's narrow character set: UTF-8
// here (at most 3 bytes), the OEM code page on Windows. A value that the
// target cannot carry (a lone surrogate in UTF-8) becomes "?".
void narrow_character(unsigned ch, char (&out)[4]) {
#ifdef _WIN32
    const wchar_t wide = static_cast<wchar_t>(ch);
    int n = WideCharToMultiByte(CP_OEMCP, 0, &wide, 1, out, 3, nullptr, nullptr);
    if (n < 0) n = 0;
    out[n] = '\0';
#else
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        out[1] = '\0';
    } else if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        out[2] = '\0';
    } else if (ch >= 0xD800 && ch <= 0xDFFF) {
        out[0] = '?';
        out[1] = '\0';
    } else {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        out[3] = '\0';
    }
#endif
}

// Control characters are written as they come; a character 0 writes nothing.
void write_wide_character(int level, unsigned ch) {
    char text[4];
    narrow_character(ch & 0xFFFF, text);
    dump_text(level, text);
}

// ---- string state ----------------------------------------------------------

struct StringFaults {
    bool printable = false;
    bool ia5 = false;
    bool time = false;
    bool time_32bit = false;
    bool far_date = false;
    bool twenty_years = false;  // variant of far_date
    bool odd_length = false;
};

// Sets the character-set fault of kind for byte c.
void check_character(int kind, int c, StringFaults &faults) {
    if (kind == printable && !has_class(c, printable_class)) faults.printable = true;
    if (kind == ia5 && !has_class(c, ia5_class)) faults.ia5 = true;
}

// Levels 16 to 999 print as 15; 1000 and above stay silent (outline mode).
int effective_level(int level) {
    return (level >= 16 && level <= 999) ? 15 : level;
}

// Writes the century of a buffered YYMMDDhhmmssZ time and sets the date faults.
void write_utc_century(int level, const char *t, StringFaults &faults) {
    dump_text(level, t[0] >= '5' ? "19" : "20");
    // Years 2038 to 2049 overflow a signed 32-bit time value.
    if ((t[0] == '3' && t[1] >= '8') || t[0] == '4') faults.time_32bit = true;
}

// Writes the century of a buffered YYYYMMDDhhmmssZ time and sets the date faults.
void write_generalized_century(int level, const char *t, StringFaults &faults) {
    dump_print(level, "%c%c", t[0], t[1]);
    if (t[0] == '2' && t[1] == '0' && (t[2] >= '4' || (t[2] == '3' && t[3] >= '8'))) {
        faults.time_32bit = true;
    }
    if (t[0] == '2' && t[1] >= '1') {
        faults.far_date = true;
        faults.time_32bit = true;
    }
    if (t[2] >= '7') {
        faults.far_date = true;
        faults.twenty_years = true;
    }
}

// Writes YYMMDDhhmmss as YY-MM-DD hh:mm:ss GMT.
void write_date(int level, const char *d) {
    Output *out = shown_at(level);
    if (out == nullptr) return;
    const char text[] = {d[0], d[1], '-',  d[2], d[3],  '-',   d[4], d[5], ' ', d[6], d[7],
                         ':',  d[8], d[9], ':',  d[10], d[11], ' ',  'G',  'M', 'T'};
    out->write(text, sizeof text);
}

void report_faults(const StringFaults &f) {
    if (f.printable) report_error(diag::kPrintableChars);
    if (f.ia5) report_error(diag::kIa5Chars);
    if (f.time) report_error(diag::kTimeEncoding);
    if (f.time_32bit) report_warning(diag::kTime32Bit);
    if (f.far_date) {
        if (f.twenty_years)
            report_error(diag::kTimeFarOrPast);
        else
            report_error(diag::kTimeFar);
    }
    if (f.odd_length) report_error(diag::kBmpOddLength);
}

}  // namespace

void print_string(Input &in, long length, int level, int kind) {
    if (length < 0) length = 0;
    const bool shortened = length > MAX_SHOWN_BYTES && print_all_data == 0;
    const long shown = shortened ? MAX_SHOWN_BYTES : length;
    const bool is_time = kind == utc_time || kind == generalized_time;
    const long time_length = kind == utc_time ? UTC_TIME_LENGTH : GENERALIZED_TIME_LENGTH;
    const bool buffer_time = is_time && length == time_length && raw_time == 0;
    // 16-bit text breaks its lines by characters, everything else by bytes.
    const bool break_by_characters = kind == bmp || kind == utf8;
    const int out = effective_level(level);

    StringFaults faults;
    if (is_time && length != time_length) faults.time = true;
    char time_text[GENERALIZED_TIME_LENGTH + 1] = {};
    long characters = 0;

    // i counts the content bytes consumed so far.
    long i = 0;
    // Takes the next byte of a multi-byte character; at end of input it is
    // reported and false returned.
    const auto take = [&](int &byte) {
        byte = in.get();
        if (byte == EOF) {
            report_eof(out, length - i);
            return false;
        }
        ++i;
        return true;
    };
    while (i < shown) {
        const long position = break_by_characters ? characters : i;
        if (length > LONG_STRING_BYTES && position % CHARACTERS_PER_LINE == 0) {
            dump_char(out, '\n');
        }
        const int c = in.get();
        if (c == EOF) {
            report_eof(out, length - i);
            return;
        }
        const long at = i++;
        const bool last_odd_byte = at == shown - 1 && shown % 2 == 1;
        ++characters;

        switch (kind) {
            case bmp: {
                if (last_odd_byte) {
                    faults.odd_length = true;
                    dump_char(out, displayed(c));
                    break;
                }
                int d;
                if (!take(d)) return;
                write_wide_character(out, static_cast<unsigned>(c) << 8 | static_cast<unsigned>(d));
                break;
            }
            case utf8: {
                if (c < 0x80) {
                    dump_char(out, displayed(c));
                    break;
                }
                // A lead byte whose sequence does not fit in the shown bytes, and
                // any byte that leads no 2- or 3-byte sequence, is one ".".
                const bool two = (c & 0xE0) == 0xC0 && at + 2 <= shown;
                const bool three = (c & 0xF0) == 0xE0 && at + 3 <= shown;
                if (!two && !three) {
                    dump_char(out, '.');
                    break;
                }
                int d;
                if (!take(d)) return;
                unsigned ch = 0;
                if (two) {
                    ch = (static_cast<unsigned>(c) & 0x1F) << 6 | (static_cast<unsigned>(d) & 0x3F);
                } else {
                    int e;
                    if (!take(e)) return;
                    ch = (static_cast<unsigned>(c) & 0x0F) << 12 |
                         (static_cast<unsigned>(d) & 0x3F) << 6 | (static_cast<unsigned>(e) & 0x3F);
                }
                write_wide_character(out, ch);
                break;
            }
            case utc_time:
            case generalized_time:
                if (!is_digit(c) && c != 'Z') faults.time = true;
                if (buffer_time) {
                    time_text[at] = static_cast<char>(displayed(c));
                } else {
                    dump_char(out, displayed(c));
                }
                break;
            case teletex:
                // The top bit is ignored for the display test: 0xA0 to 0xFE pass unchanged.
                dump_char(out, is_displayable(c & 0x7F) ? c : '.');
                break;
            case utf16_le:
                if (last_odd_byte) {
                    faults.odd_length = true;
                } else {
                    // The high byte of a little-endian character is dropped.
                    int high;
                    if (!take(high)) return;
                }
                dump_char(out, displayed(c));
                break;
            default:  // plain, printable, ia5
                check_character(kind, c, faults);
                dump_char(out, displayed(c));
                break;
        }
    }

    if (shortened) {
        dump_char(out, '\n');
        dump_print(out, "[ Another %ld characters skipped ]", length - shown);
        // The rest is read, not seeked over, and still checked. A long rest
        // (up to 2 GB) also looks for a request to stop now and then.
        constexpr long STOP_CHECK_OCTETS = 1L << 20;
        for (; i < length; ++i) {
            if (i % STOP_CHECK_OCTETS == 0 && run_stopping()) return;
            const int c = in.get();
            if (c == EOF) {
                report_eof(out, length - i);
                return;
            }
            check_character(kind, c, faults);
        }
        dump_char(out, '\n');
    } else if (buffer_time) {
        if (kind == utc_time) {
            write_utc_century(out, time_text, faults);
            write_date(out, time_text);
        } else {
            write_generalized_century(out, time_text, faults);
            write_date(out, time_text + 2);
        }
        dump_char(out, '\n');
    } else {
        dump_char(out, '\n');
    }
    report_faults(faults);
}

// Looks ahead only: the position is unchanged.
int sniff_text_kind(Input &in, long length) {
    if (length <= 2) return 0;
    const long n = length < SNIFF_BYTES ? length : SNIFF_BYTES;
    unsigned char bytes[SNIFF_BYTES];
    const long m = static_cast<long>(in.peek(bytes, static_cast<std::size_t>(n)));
    if (m == 0) return 0;

    if (n == 3) {
        for (long k = 0; k < m; ++k) {
            if (!is_letter(bytes[k]) && !is_digit(bytes[k]) && !is_white_space(bytes[k])) {
                return 0;
            }
        }
        return ia5;
    }

    // Digits closed by "Z" with the length of a UTCTime or a GeneralizedTime.
    if (is_digit(bytes[0]) && (length == UTC_TIME_LENGTH || length == GENERALIZED_TIME_LENGTH) &&
        m == length && bytes[m - 1] == 'Z') {
        bool digits = true;
        for (long k = 0; k < m - 1; ++k) digits = digits && is_digit(bytes[k]);
        if (digits) return length == UTC_TIME_LENGTH ? utc_time : generalized_time;
    }

    // 8-bit text, or 16-bit text whose zero high bytes fall consistently on
    // even positions (big-endian) or odd positions (little-endian).
    bool zero_odd = false;
    bool zero_even = false;
    for (long k = 0; k < m; ++k) {
        const int c = bytes[k];
        const bool odd = (k % 2) == 1;
        if (c == 0) {
            if (odd) {
                if (zero_even) return 0;
                zero_odd = true;
            } else {
                if (zero_odd) return 0;
                if (k < m - 2) zero_even = true;  // a zero in the last pair sets no mark
            }
            continue;
        }
        if (odd ? zero_odd : zero_even) return 0;
        if (!is_displayable(c)) return 0;
    }
    if (zero_odd) return utf16_le;
    if (zero_even) return bmp;
    return ia5;
}

}  // namespace quodex
