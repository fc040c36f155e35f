// Reader for the subset of the X.680 / X.681 / X.682 notation that published
// certificate, key and message modules use. Unsupported notation is reported
// with its position and the reader goes on at the next assignment.
#include <algorithm>
#include <cctype>
#include <limits>
#include <set>
#include <utility>

#include "model/schema/parse_state.h"

namespace varnel::schema::detail {

void ParseState::error(const SourcePos &pos, std::string message) {
    failed = true;
    if (diagnostics.size() >= 200) return;  // enough to act on
    Diagnostic d;
    d.file = pos.file < schema.files.size() ? schema.files[pos.file] : std::string();
    d.line = pos.line;
    d.column = pos.column;
    d.message = std::move(message);
    diagnostics.push_back(std::move(d));
}

const ClassField *ClassDef::id_field() const {
    const ClassField *first = nullptr;
    for (const auto &f : fields) {
        if (f.universal != universal::object_identifier) continue;
        if (f.unique) return &f;
        if (first == nullptr) first = &f;
    }
    return first;
}

namespace {

// ---------------------------------------------------------------- tokens

enum class Tok : std::uint8_t { word, number, string, bits, field, symbol, end };

struct Token {
    Tok kind = Tok::end;
    std::string text;
    SourcePos pos;
};

bool is_upper_word(const std::string &s) {
    return !s.empty() && std::isupper((unsigned char)s[0]);
}
bool is_lower_word(const std::string &s) {
    return !s.empty() && std::islower((unsigned char)s[0]);
}

// All upper case letters, digits and hyphens: how class names are written (X.681 7.1).
bool is_class_like(const std::string &s) {
    if (s.size() < 2 || !std::isupper((unsigned char)s[0])) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isupper((unsigned char)c) || std::isdigit((unsigned char)c) || c == '-';
    });
}

class Lexer {
  public:
    Lexer(ParseState &st, std::uint32_t file, const std::string &text)
        : st_(st), file_(file), s_(text) {}

    // Returns false after reporting the first lexical error.
    bool run(std::vector<Token> &out) {
        for (;;) {
            skip_blanks_and_comments();
            if (bad_) return false;
            Token t;
            t.pos = here();
            if (i_ >= s_.size()) {
                out.push_back(std::move(t));
                return true;
            }
            if (!next(t)) return false;
            out.push_back(std::move(t));
        }
    }

  private:
    ParseState &st_;
    std::uint32_t file_;
    const std::string &s_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1, col_ = 1;
    bool bad_ = false;

    SourcePos here() const { return {file_, line_, col_}; }
    char at(std::size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }
    void advance() {
        if (s_[i_] == '\n') {
            ++line_;
            col_ = 1;
        } else {
            ++col_;
        }
        ++i_;
    }

    void skip_blanks_and_comments() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                advance();
            } else if (c == '-' && at(1) == '-') {
                // "--" comment: to the next "--" or the end of the line (X.680 12.6.3)
                advance();
                advance();
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r') {
                    if (s_[i_] == '-' && at(1) == '-') {
                        advance();
                        advance();
                        break;
                    }
                    advance();
                }
            } else if (c == '/' && at(1) == '*') {
                SourcePos start = here();
                int depth = 0;
                do {
                    if (s_[i_] == '/' && at(1) == '*') {
                        ++depth;
                        advance();
                    } else if (s_[i_] == '*' && at(1) == '/') {
                        --depth;
                        advance();
                    }
                    advance();
                } while (depth > 0 && i_ < s_.size());
                if (depth > 0) {
                    st_.error(start, "comment not closed");
                    bad_ = true;
                    return;
                }
            } else {
                return;
            }
        }
    }

    bool next(Token &t) {
        const char c = s_[i_];
        const unsigned char uc = static_cast<unsigned char>(c);
        if (std::isalpha(uc) || c == '&') {
            t.kind = c == '&' ? Tok::field : Tok::word;
            if (c == '&') {
                t.text += c;
                advance();
                if (!std::isalpha((unsigned char)at(0)))
                    return fail(t.pos, "'&' must start a field name");
            }
            while (i_ < s_.size()) {
                char d = s_[i_];
                if (std::isalnum((unsigned char)d) || d == '_') {
                    t.text += d;
                    advance();
                } else if (d == '-' && std::isalnum((unsigned char)at(1))) {
                    t.text += d;
                    advance();
                } else {
                    break;
                }
            }
            return true;
        }
        if (std::isdigit(uc)) {
            t.kind = Tok::number;
            while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) {
                t.text += s_[i_];
                advance();
            }
            return true;
        }
        if (c == '"') {
            t.kind = Tok::string;
            advance();
            for (;;) {
                if (i_ >= s_.size()) return fail(t.pos, "string not closed");
                if (s_[i_] == '"') {
                    advance();
                    if (at(0) != '"') break;
                }
                t.text += s_[i_];
                advance();
            }
            return true;
        }
        if (c == '\'') {
            t.kind = Tok::bits;
            advance();
            while (i_ < s_.size() && s_[i_] != '\'') {
                if (!std::isspace((unsigned char)s_[i_])) t.text += s_[i_];
                advance();
            }
            if (i_ >= s_.size()) return fail(t.pos, "bit or hex string not closed");
            advance();
            if (at(0) != 'B' && at(0) != 'H')
                return fail(t.pos, "expected B or H after a quoted string");
            t.text += '\'';
            t.text += s_[i_];
            advance();
            return true;
        }
        t.kind = Tok::symbol;
        static const char *const multi[] = {"::=", "...", ".."};
        for (const char *m : multi) {
            std::string_view mv(m);
            if (s_.compare(i_, mv.size(), mv) == 0) {
                for (std::size_t k = 0; k < mv.size(); ++k) advance();
                t.text = mv;
                return true;
            }
        }
        static const std::string singles = "{}[]()<>,.;|^@!:=-*";
        if (singles.find(c) != std::string::npos) {
            t.text = c;
            advance();
            return true;
        }
        return fail(t.pos, uc >= 0x80 ? "character outside ASCII outside a comment or string"
                                      : std::string("unexpected character '") + c + "'");
    }

    bool fail(const SourcePos &pos, std::string msg) {
        st_.error(pos, std::move(msg));
        bad_ = true;
        return false;
    }
};

// ---------------------------------------------------------------- parser

// Thrown to abandon one assignment; the reader goes on at the next.
struct Abandon {};

const std::map<std::string, std::uint32_t> &builtin_types() {
    static const std::map<std::string, std::uint32_t> m = {
        {"BOOLEAN", universal::boolean},
        {"NULL", universal::null},
        {"REAL", universal::real},
        {"RELATIVE-OID", universal::relative_oid},
        {"EXTERNAL", universal::external},
        {"ObjectDescriptor", universal::object_descriptor},
        {"UTF8String", universal::utf8_string},
        {"NumericString", universal::numeric_string},
        {"PrintableString", universal::printable_string},
        {"TeletexString", universal::teletex_string},
        {"T61String", universal::teletex_string},
        {"VideotexString", universal::videotex_string},
        {"IA5String", universal::ia5_string},
        {"UTCTime", universal::utc_time},
        {"GeneralizedTime", universal::generalized_time},
        {"GraphicString", universal::graphic_string},
        {"VisibleString", universal::visible_string},
        {"ISO646String", universal::visible_string},
        {"GeneralString", universal::general_string},
        {"UniversalString", universal::universal_string},
        {"BMPString", universal::bmp_string},
        {"TIME", universal::time},
        {"DATE", universal::date},
        {"TIME-OF-DAY", universal::time_of_day},
        {"DATE-TIME", universal::date_time},
        {"DURATION", universal::duration},
        {"OID-IRI", 35},
        {"RELATIVE-OID-IRI", 36},
    };
    return m;
}

// Words that start something this reader does not read.
const std::set<std::string> &unsupported_words() {
    static const std::set<std::string> s = {"INSTANCE", "TYPE-IDENTIFIER-OF", "CONSTRAINED",
                                            "ENCODING-CONTROL", "INSTRUCTIONS"};
    return s;
}

class Parser {
  public:
    Parser(ParseState &st, std::vector<Token> toks) : st_(st), t_(std::move(toks)) {}

    // First pass: class definitions and aliases, wherever they are.
    void collect_classes() {
        auto text_at = [&](std::size_t k) -> const std::string & {
            return t_[std::min(k, t_.size() - 1)].text;
        };
        for (std::size_t k = 0; k + 2 < t_.size(); ++k) {
            // "name INTEGER ::= 5": tag numbers may name such values before them
            if (t_[k].kind == Tok::word && is_lower_word(t_[k].text) &&
                t_[k + 1].text == "INTEGER" && text_at(k + 2) == "::=" &&
                t_[std::min(k + 3, t_.size() - 1)].kind == Tok::number) {
                const std::string &digits = t_[k + 3].text;
                if (digits.size() <= 9) integers_.emplace(t_[k].text, std::stoll(digits));
            }
            if (t_[k].kind != Tok::word || !is_class_like(t_[k].text) || t_[k + 1].text != "::=")
                continue;
            if (k > 0 && (t_[k - 1].kind == Tok::word) && is_lower_word(t_[k - 1].text))
                continue;  // "name CLASS ::=": an object
            const Token &v = t_[k + 2];
            if (v.kind == Tok::word && v.text == "CLASS") {
                p_ = k + 2;
                try {
                    ClassDef c = parse_class(t_[k].text);
                    st_.classes.emplace(c.name, std::move(c));
                } catch (const Abandon &) {
                }
            } else if (v.kind == Tok::word && is_class_like(v.text) && text_at(k + 3) != "." &&
                       text_at(k + 3) != "(" && text_at(k + 3) != "{") {
                ClassDef c;
                c.name = t_[k].text;
                c.alias_of = v.text;
                c.pos = t_[k].pos;
                aliases_.push_back(std::move(c));
            }
        }
    }

    // Aliases resolved after every source's classes are known.
    void resolve_aliases() {
        for (int round = 0; round < 8; ++round) {
            for (auto &a : aliases_) {
                if (st_.classes.count(a.name)) continue;
                auto it = st_.classes.find(a.alias_of);
                if (it == st_.classes.end()) continue;
                ClassDef c = it->second;
                c.name = a.name;
                c.alias_of = a.alias_of;
                st_.classes.emplace(a.name, std::move(c));
            }
        }
    }

    void parse_modules() {
        p_ = 0;
        while (peek().kind != Tok::end) {
            if (!parse_module()) return;
        }
    }

  private:
    ParseState &st_;
    std::vector<Token> t_;
    std::size_t p_ = 0;
    int depth_ = 0;
    std::uint32_t module_ = 0;
    std::vector<ClassDef> aliases_;
    std::map<std::string, std::int64_t> integers_;  // small INTEGER values anywhere in the file

    // ---- token access

    const Token &peek(std::size_t k = 0) const {
        std::size_t i = std::min(p_ + k, t_.size() - 1);
        return t_[i];
    }
    const Token &take() {
        const Token &t = t_[std::min(p_, t_.size() - 1)];
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    bool is(const char *text, std::size_t k = 0) const {
        const Token &t = peek(k);
        return (t.kind == Tok::word || t.kind == Tok::symbol) && t.text == text;
    }
    bool accept(const char *text) {
        if (!is(text)) return false;
        take();
        return true;
    }
    [[noreturn]] void fail(const Token &t, const std::string &msg) {
        st_.error(t.pos, msg);
        throw Abandon{};
    }
    [[noreturn]] void unexpected(const std::string &expected) {
        const Token &t = peek();
        std::string got = t.kind == Tok::end ? "the end of the file" : "'" + t.text + "'";
        fail(t, "expected " + expected + ", found " + got);
    }
    void expect(const char *text) {
        if (!accept(text)) unexpected(std::string("'") + text + "'");
    }
    std::string expect_word() {
        if (peek().kind != Tok::word) unexpected("a name");
        return take().text;
    }
    std::uint64_t expect_number() {
        if (peek().kind != Tok::number) unexpected("a number");
        const Token &t = take();
        std::uint64_t v = 0;
        for (char c : t.text) {
            if (v > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
                fail(t, "number too large: " + t.text);
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return v;
    }
    std::int64_t expect_signed() {
        bool neg = accept("-");
        const Token &t = peek();
        std::uint64_t v = expect_number();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(t, "number too large: " + t.text);
        return neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    }

    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser) {
            if (++p.depth_ > p.st_.limits.max_nesting) {
                --p.depth_;
                p.fail(p.peek(), "nested too deeply");
            }
        }
        ~DepthGuard() { --p.depth_; }
    };

    // Skips one balanced group starting at an opening symbol; returns its text.
    std::string skip_balanced() {
        const Token &open = peek();
        std::string text;
        std::vector<char> stack;
        bool prev_word = false;
        do {
            const Token &t = peek();
            if (t.kind == Tok::end) fail(open, "'" + open.text + "' not closed");
            if (t.kind == Tok::symbol && (t.text == "{" || t.text == "(" || t.text == "[")) {
                if (stack.size() >= static_cast<std::size_t>(st_.limits.max_nesting) * 4)
                    fail(t, "nested too deeply");
                stack.push_back(t.text == "{" ? '}' : t.text == "(" ? ')' : ']');
            } else if (t.kind == Tok::symbol && (t.text == "}" || t.text == ")" || t.text == "]")) {
                if (stack.empty() || stack.back() != t.text[0])
                    fail(t, "'" + t.text + "' does not close '" + open.text + "'");
                stack.pop_back();
            }
            // blanks between names and numbers, and after commas
            const bool word = t.kind != Tok::symbol;
            if (!text.empty() && ((word && prev_word) || text.back() == ',')) text += ' ';
            prev_word = word;
            text += t.kind == Tok::string ? "\"" + t.text + "\"" : t.text;
            take();
        } while (!stack.empty());
        return text;
    }

    SourcePos pos() const { return peek().pos; }

    TypeId new_type(Kind kind, const SourcePos &at) {
        auto &types = st_.schema.types;
        if (types.size() >= st_.limits.max_types) fail(peek(), "too many types");
        Type t;
        t.kind = kind;
        t.module = module_;
        t.pos = at;
        types.push_back(std::move(t));
        return static_cast<TypeId>(types.size() - 1);
    }
    Type &type(TypeId id) { return st_.schema.types[id]; }
    Module &module() { return st_.schema.modules[module_]; }
    ModuleState &mstate() { return st_.modules[module_]; }

    // ---- modules

    bool parse_module() {
        try {
            parse_module_header();
        } catch (const Abandon &) {
            return false;  // without a header nothing after it can be placed
        }
        while (!is("END")) {
            if (peek().kind == Tok::end) {
                st_.error(pos(), "module " + module().name + " has no END");
                return false;
            }
            const std::size_t start = p_;
            try {
                parse_assignment();
            } catch (const Abandon &) {
                if (!recover(start)) return false;
            }
        }
        take();  // END
        return true;
    }

    void parse_module_header() {
        const Token &name = peek();
        if (name.kind != Tok::word || !is_upper_word(name.text)) unexpected("a module name");
        Module m;
        m.name = take().text;
        m.file = name.pos.file;
        m.pos = name.pos;
        for (const auto &other : st_.schema.modules)
            if (other.name == m.name) fail(name, "module " + m.name + " is defined twice");
        if (is("{")) skip_balanced();
        if (peek().kind == Tok::string) take();  // IRI value
        expect("DEFINITIONS");
        if (is("XER") || is("PER")) fail(peek(), "encoding instructions are not supported");
        if (accept("EXPLICIT")) {
            expect("TAGS");
        } else if (accept("IMPLICIT")) {
            expect("TAGS");
            m.tagging = Module::Tagging::implicit;
        } else if (accept("AUTOMATIC")) {
            expect("TAGS");
            m.tagging = Module::Tagging::automatic;
        }
        if (accept("EXTENSIBILITY")) expect("IMPLIED");
        expect("::=");
        expect("BEGIN");
        st_.schema.modules.push_back(std::move(m));
        st_.modules.emplace_back();
        module_ = static_cast<std::uint32_t>(st_.schema.modules.size() - 1);
        if (accept("EXPORTS")) {
            while (!accept(";")) {
                if (peek().kind == Tok::end || is("END")) unexpected("';' after EXPORTS");
                take();
            }
        }
        if (accept("IMPORTS")) parse_imports();
    }

    void parse_imports() {
        std::vector<std::pair<std::string, SourcePos>> symbols;
        for (;;) {
            if (accept(";")) return;
            if (accept("FROM")) {
                const Token &mt = peek();
                std::string mod = expect_word();
                if (is("{")) {
                    skip_balanced();
                } else if (peek().kind == Tok::word && is_lower_word(peek().text) && !is(",", 1) &&
                           !is("FROM", 1) && !is("{", 1)) {
                    take();  // the module's identifier given by a value reference
                }
                if (accept("WITH")) {
                    if (!accept("SUCCESSORS")) expect("DESCENDANTS");
                }
                if (symbols.empty()) fail(mt, "FROM " + mod + " imports nothing");
                for (auto &[s, p] : symbols) mstate().imports.push_back({s, mod, p});
                symbols.clear();
                continue;
            }
            const Token &s = peek();
            if (s.kind != Tok::word) unexpected("a name to import");
            symbols.emplace_back(take().text, s.pos);
            if (is("{")) {  // parameterized reference "Name{}"
                skip_balanced();
            }
            accept(",");
        }
    }

    // After an abandoned assignment: on to the next "::=" at the outer level,
    // back to where its assignment starts. False when the module ends first.
    bool recover(std::size_t start) {
        std::size_t k = std::max(p_, start + 1);
        // skip past this assignment's own "::="
        std::size_t own = start;
        while (own < t_.size() && t_[own].text != "::=" && t_[own].kind != Tok::end) ++own;
        k = std::max(k, own + 1);
        int depth = 0;
        for (; k < t_.size(); ++k) {
            const Token &t = t_[k];
            if (t.kind == Tok::end) break;
            if (t.kind == Tok::symbol && (t.text == "{" || t.text == "(" || t.text == "[")) ++depth;
            if (t.kind == Tok::symbol && (t.text == "}" || t.text == ")" || t.text == "]"))
                depth = std::max(0, depth - 1);
            if (depth == 0 && t.kind == Tok::word && t.text == "END" && k > own) {
                // END of the module unless an assignment follows with "::=" soon
                p_ = k;
                return true;
            }
            if (depth == 0 && t.text == "::=" && t.kind == Tok::symbol) {
                std::size_t s = assignment_start(k);
                if (s <= own) continue;
                p_ = s;
                return true;
            }
        }
        p_ = t_.size() - 1;
        return false;
    }

    std::size_t assignment_start(std::size_t assign) const {
        if (assign == 0) return 0;
        std::size_t k = assign - 1;
        if (t_[k].text == "}" && t_[k].kind == Tok::symbol) {  // parameter list
            int depth = 0;
            for (;; --k) {
                if (t_[k].text == "}") ++depth;
                if (t_[k].text == "{") --depth;
                if (depth == 0 || k == 0) break;
            }
            return k > 0 ? k - 1 : 0;
        }
        if (t_[k].text == "IDENTIFIER" && k >= 2 && t_[k - 1].text == "OBJECT") return k - 2;
        if (k >= 1 && t_[k].kind == Tok::word && is_upper_word(t_[k].text) &&
            t_[k - 1].kind == Tok::word && is_lower_word(t_[k - 1].text))
            return k - 1;
        if (k >= 1 && t_[k].kind == Tok::word && t_[k - 1].kind == Tok::word &&
            is_upper_word(t_[k - 1].text) && st_.classes.count(t_[k].text))
            return k - 1;  // "SetName CLASS ::="
        return k;
    }

    // ---- assignments

    void parse_assignment() {
        const Token &first = peek();
        if (first.kind != Tok::word) unexpected("an assignment");
        if (is("{", 1)) fail(first, "parameterized assignments are not supported: " + first.text);
        if (is("::=", 1)) {
            if (!is_upper_word(first.text))
                fail(first, "a value assignment needs a type: " + first.text);
            if (is("CLASS", 2)) {  // read by collect_classes
                p_ += 3;
                skip_balanced();
                if (accept("WITH")) {
                    expect("SYNTAX");
                    skip_balanced();
                }
                return;
            }
            if (st_.classes.count(first.text) && peek(2).kind == Tok::word &&
                st_.classes.count(peek(2).text) && !is(".", 3)) {
                p_ += 3;  // class alias
                return;
            }
            parse_type_assignment();
            return;
        }
        if (is_lower_word(first.text)) {
            parse_value_assignment();
        } else if (peek(1).kind == Tok::word && st_.classes.count(peek(1).text) && is("::=", 2)) {
            parse_object_set_assignment();
        } else if (peek(1).kind == Tok::word) {
            // "Name Type ::= { values }": a value set, kept as its type
            std::string name = take().text;
            const SourcePos at = first.pos;
            TypeId id = parse_type();
            expect("::=");
            if (!is("{")) unexpected("'{' starting a value set");
            type(id).constraint += skip_balanced();
            add_named_type(name, id, at);
        } else {
            unexpected("'::='");
        }
    }

    void add_named_type(const std::string &name, TypeId id, const SourcePos &at) {
        auto &types = module().types;
        if (types.count(name)) {
            st_.error(at, name + " is defined twice in " + module().name);
            return;
        }
        if (!type(id).name.empty()) {  // keep the node's own name
            TypeId ref = new_type(Kind::reference, at);
            type(ref).ref_name = type(id).name;
            type(ref).target = id;
            id = ref;
        }
        type(id).name = name;
        type(id).pos = at;
        types.emplace(name, id);
    }

    void parse_type_assignment() {
        const Token &name = take();
        const std::string n = name.text;
        const SourcePos at = name.pos;
        expect("::=");
        TypeId id = parse_type();
        add_named_type(n, id, at);
    }

    void parse_value_assignment() {
        const Token &name = take();
        const std::string n = name.text;
        const SourcePos at = name.pos;
        if (peek().kind == Tok::word && st_.classes.count(peek().text) && is("::=", 1)) {
            std::string cls = take().text;
            take();  // ::=
            ObjectDef o = parse_object(cls);
            o.pos = at;
            if (!mstate().objects.emplace(n, std::move(o)).second)
                st_.error(at, n + " is defined twice in " + module().name);
            return;
        }
        if (is("OBJECT") && is("IDENTIFIER", 1)) {
            p_ += 2;
            expect("::=");
            OidValue v = parse_oid_value();
            v.pos = at;
            if (!v.valid) fail(name, "expected an OBJECT IDENTIFIER value for " + n);
            if (!mstate().oid_values.emplace(n, std::move(v)).second)
                st_.error(at, n + " is defined twice in " + module().name);
            return;
        }
        if (is("INTEGER") && is("::=", 1)) {
            p_ += 2;
            mstate().integers[n] = expect_signed();
            return;
        }
        // Any other value: its type is read and the value skipped.
        parse_type();
        expect("::=");
        skip_value();
    }

    void parse_object_set_assignment() {
        const Token &name = take();
        const std::string n = name.text;
        ObjectSetDef set;
        set.pos = name.pos;
        set.class_name = take().text;
        expect("::=");
        parse_object_set_body(set);
        if (!mstate().object_sets.emplace(n, std::move(set)).second)
            st_.error(name.pos, n + " is defined twice in " + module().name);
    }

    void parse_object_set_body(ObjectSetDef &set) {
        DepthGuard guard(*this);
        expect("{");
        for (;;) {
            if (accept("}")) return;
            if (accept("...") || accept("|") || accept(",") || accept("UNION")) continue;
            const Token &t = peek();
            if (is("{")) {
                ObjectDef o = parse_object(set.class_name);
                o.pos = t.pos;
                set.objects.push_back(std::move(o));
            } else if (t.kind == Tok::word && !unsupported_set_word(t.text)) {
                std::string ref = take().text;
                if (accept(".")) ref += "." + expect_word();
                bool lower = is_lower_word(
                    ref.substr(ref.find('.') == std::string::npos ? 0 : ref.find('.') + 1));
                (lower ? set.object_refs : set.set_refs).emplace_back(ref, t.pos);
            } else {
                fail(t, "unsupported notation in an object set: '" + t.text + "'");
            }
        }
    }

    static bool unsupported_set_word(const std::string &w) {
        return w == "EXCEPT" || w == "INTERSECTION" || w == "ALL";
    }

    // ---- classes and objects

    ClassDef parse_class(const std::string &name) {
        ClassDef c;
        c.name = name;
        c.pos = peek().pos;
        expect("CLASS");
        expect("{");
        for (;;) {
            if (accept("}")) break;
            if (peek().kind != Tok::field) unexpected("a field of class " + name);
            ClassField f;
            f.name = take().text;
            const bool upper = f.name.size() > 1 && std::isupper((unsigned char)f.name[1]);
            f.type_field = upper && (is(",") || is("}") || is("OPTIONAL") || is("DEFAULT"));
            if (is("OBJECT") && is("IDENTIFIER", 1)) {
                f.universal = universal::object_identifier;
                p_ += 2;
            } else if (peek().kind == Tok::word && builtin_types().count(peek().text)) {
                f.universal = builtin_types().at(take().text);
            } else if (is("INTEGER")) {
                f.universal = universal::integer;
                take();
            }
            // the rest of the field (its type, UNIQUE, OPTIONAL, DEFAULT)
            int depth = 0;
            while (!(depth == 0 && (is(",") || is("}")))) {
                if (peek().kind == Tok::end) unexpected("'}' closing class " + name);
                if (is("UNIQUE")) f.unique = true;
                if (is("{") || is("(")) ++depth;
                if (is("}") || is(")")) --depth;
                take();
            }
            c.fields.push_back(std::move(f));
            accept(",");
        }
        if (accept("WITH")) {
            expect("SYNTAX");
            expect("{");
            c.syntax = parse_syntax_list("}");
        }
        return c;
    }

    std::vector<SyntaxElement> parse_syntax_list(const char *close) {
        DepthGuard guard(*this);
        std::vector<SyntaxElement> out;
        for (;;) {
            if (accept(close)) return out;
            const Token &t = peek();
            SyntaxElement e;
            if (accept("[")) {
                e.kind = SyntaxElement::Kind::group;
                e.group = parse_syntax_list("]");
            } else if (t.kind == Tok::field) {
                e.kind = SyntaxElement::Kind::field;
                e.text = take().text;
            } else if (t.kind == Tok::word || is(",")) {
                e.text = take().text;
            } else {
                unexpected("a word or field in WITH SYNTAX");
            }
            out.push_back(std::move(e));
        }
    }

    const ClassDef &class_def(const std::string &name) {
        auto it = st_.classes.find(name);
        if (it == st_.classes.end()) fail(peek(), "unknown class " + name);
        return it->second;
    }

    ObjectDef parse_object(const std::string &cls_name) {
        DepthGuard guard(*this);
        const ClassDef cls = class_def(cls_name);
        ObjectDef o;
        o.class_name = cls_name;
        expect("{");
        if (peek().kind == Tok::field || is("}")) {
            // default syntax: "&field setting, ..."
            while (!accept("}")) {
                if (peek().kind != Tok::field) unexpected("a field of class " + cls_name);
                parse_field_setting(cls, take().text, o);
                accept(",");
            }
            return o;
        }
        if (cls.syntax.empty()) fail(peek(), "class " + cls_name + " has no WITH SYNTAX");
        parse_with_syntax(cls, cls.syntax, o);
        expect("}");
        return o;
    }

    void parse_with_syntax(const ClassDef &cls, const std::vector<SyntaxElement> &list,
                           ObjectDef &o) {
        DepthGuard guard(*this);
        for (const auto &e : list) {
            switch (e.kind) {
                case SyntaxElement::Kind::literal:
                    expect(e.text.c_str());
                    break;
                case SyntaxElement::Kind::field:
                    parse_field_setting(cls, e.text, o);
                    break;
                case SyntaxElement::Kind::group:
                    if (!e.group.empty() && e.group[0].kind == SyntaxElement::Kind::literal &&
                        is(e.group[0].text.c_str()))
                        parse_with_syntax(cls, e.group, o);
                    break;
            }
        }
    }

    void parse_field_setting(const ClassDef &cls, const std::string &field, ObjectDef &o) {
        const ClassField *f = cls.field(field);
        if (f == nullptr) fail(peek(), "class " + cls.name + " has no field " + field);
        if (f->type_field) {
            o.types[field] = parse_type();
            return;
        }
        if (f->universal == universal::object_identifier) {
            OidValue v = parse_oid_value();
            if (!v.valid) fail(peek(), "expected an OBJECT IDENTIFIER value for " + field);
            o.values[field] = std::move(v);
            return;
        }
        skip_value();
    }

    // "{ arcs }" or a reference; valid == false (nothing taken) otherwise.
    OidValue parse_oid_value() {
        OidValue v;
        v.pos = pos();
        if (peek().kind == Tok::word && is_lower_word(peek().text)) {
            v.arcs.push_back({take().text, std::nullopt});
            v.valid = true;
            return v;
        }
        if (!is("{")) return v;
        take();
        while (!accept("}")) {
            OidArc a;
            if (peek().kind == Tok::number) {
                a.number = expect_number();
            } else if (peek().kind == Tok::word) {
                a.name = take().text;
                if (accept("(")) {
                    a.number = expect_number();
                    expect(")");
                }
            } else {
                unexpected("an arc of an OBJECT IDENTIFIER value");
            }
            if (v.arcs.size() >= 128) fail(peek(), "OBJECT IDENTIFIER value too long");
            v.arcs.push_back(std::move(a));
        }
        v.valid = true;
        return v;
    }

    Value parse_value_text() {
        Value v;
        const Token &t = peek();
        if (is("TRUE") || is("FALSE")) {
            v.form = Value::Form::boolean;
            v.boolean = take().text == "TRUE";
            v.text = v.boolean ? "TRUE" : "FALSE";
        } else if (t.kind == Tok::number || (is("-") && peek(1).kind == Tok::number)) {
            v.form = Value::Form::integer;
            v.integer = expect_signed();
            v.text = std::to_string(v.integer);
        } else if (t.kind == Tok::word && is_lower_word(t.text) && !is(":", 1)) {
            v.form = Value::Form::identifier;
            v.text = take().text;
        } else {
            v.form = Value::Form::other;
            v.text = skip_value();
        }
        return v;
    }

    std::string skip_value() {
        const Token &t = peek();
        if (is("{") || is("(")) return skip_balanced();
        if (accept("-")) return "-" + std::to_string(expect_number());
        if (t.kind == Tok::end || (t.kind == Tok::symbol && t.text != "@")) unexpected("a value");
        std::string text = t.kind == Tok::string ? "\"" + t.text + "\"" : t.text;
        take();
        if (t.kind == Tok::word && accept(":")) text += ":" + skip_value();  // CHOICE value
        return text;
    }

    // ---- types

    TypeId parse_type() {
        DepthGuard guard(*this);
        std::vector<std::pair<TagStep, bool>> tags;  // step, written without IMPLICIT/EXPLICIT
        while (is("[")) {
            if (is("[", 1)) unexpected("a type");
            take();
            Tag tag;
            tag.cls = TagClass::context;
            if (accept("UNIVERSAL")) {
                tag.cls = TagClass::universal;
            } else if (accept("APPLICATION")) {
                tag.cls = TagClass::application;
            } else if (accept("PRIVATE")) {
                tag.cls = TagClass::private_;
            }
            const Token &num = peek();
            std::uint64_t n = 0;
            if (num.kind == Tok::word && is_lower_word(num.text)) {
                // an INTEGER value assigned earlier in the module
                std::int64_t v = -1;
                if (auto it = mstate().integers.find(num.text); it != mstate().integers.end())
                    v = it->second;
                else if (auto early = integers_.find(num.text); early != integers_.end())
                    v = early->second;
                if (v < 0) fail(num, "tag number " + num.text + " is not a known INTEGER value");
                n = static_cast<std::uint64_t>(v);
                take();
            } else {
                n = expect_number();
            }
            if (n > 0x0FFFFFFF) fail(num, "tag number too large");
            tag.number = static_cast<std::uint32_t>(n);
            expect("]");
            TagStep step;
            step.tag = tag;
            bool by_default = true;
            if (accept("IMPLICIT")) {
                step.explicit_ = false;
                by_default = false;
            } else if (accept("EXPLICIT")) {
                by_default = false;
            }
            tags.emplace_back(step, by_default);
        }
        TypeId id = parse_untagged();
        auto &t = type(id);
        std::vector<TagStep> steps;
        for (auto &[step, by_default] : tags) {
            if (by_default) {
                // decided while linking for the innermost tag (CHOICE, open type)
                step.explicit_ = module().tagging == Module::Tagging::explicit_;
                if (!step.explicit_ && &step == &tags.back().first) pending_default_.push_back(id);
            }
            steps.push_back(step);
        }
        if (!steps.empty()) t.tags.insert(t.tags.begin(), steps.begin(), steps.end());
        while (is("(")) parse_constraint(id);
        return id;
    }

  public:
    // Types whose innermost tag was written without IMPLICIT in an IMPLICIT or
    // AUTOMATIC module: explicit after all when the type is a CHOICE or open.
    std::vector<TypeId> pending_default_;

  private:
    TypeId parse_untagged() {
        const Token &t = peek();
        const SourcePos at = t.pos;
        if (t.kind != Tok::word) unexpected("a type");
        const std::string &w = t.text;
        if (w == "SEQUENCE" || w == "SET") {
            const bool seq = w == "SEQUENCE";
            take();
            if (is("{")) {
                TypeId id = new_type(seq ? Kind::sequence : Kind::set, at);
                parse_components(id, false);
                return id;
            }
            std::string constraint;
            if (accept("SIZE")) {
                constraint = "SIZE" + skip_balanced();
            } else if (is("(")) {
                constraint = skip_balanced();
            }
            expect("OF");
            TypeId id = new_type(seq ? Kind::sequence_of : Kind::set_of, at);
            type(id).constraint = constraint;
            if (peek().kind == Tok::word && is_lower_word(peek().text)) {
                type(id).element_name = take().text;
            }
            TypeId el = parse_type();
            type(id).element = el;
            return id;
        }
        if (w == "CHOICE") {
            take();
            TypeId id = new_type(Kind::choice, at);
            parse_components(id, true);
            return id;
        }
        if (w == "INTEGER" || w == "ENUMERATED") {
            take();
            TypeId id = new_type(Kind::builtin, at);
            type(id).universal = w == "INTEGER" ? universal::integer : universal::enumerated;
            if (is("{"))
                parse_named_numbers(id, w == "ENUMERATED");
            else if (w == "ENUMERATED")
                unexpected("'{' after ENUMERATED");
            return id;
        }
        if (w == "BIT" || w == "OCTET") {
            take();
            expect("STRING");
            TypeId id = new_type(Kind::builtin, at);
            type(id).universal = w == "BIT" ? universal::bit_string : universal::octet_string;
            if (w == "BIT" && is("{")) parse_named_numbers(id, false);
            return id;
        }
        if (w == "OBJECT") {
            take();
            expect("IDENTIFIER");
            TypeId id = new_type(Kind::builtin, at);
            type(id).universal = universal::object_identifier;
            return id;
        }
        if (w == "EMBEDDED" || w == "CHARACTER") {
            take();
            expect(w == "EMBEDDED" ? "PDV" : "STRING");
            TypeId id = new_type(Kind::builtin, at);
            type(id).universal =
                w == "EMBEDDED" ? universal::embedded_pdv : universal::character_string;
            return id;
        }
        if (w == "ANY") {
            take();
            TypeId id = new_type(Kind::open, at);
            if (accept("DEFINED")) {
                expect("BY");
                type(id).relation.push_back(expect_word());
            }
            return id;
        }
        if (auto it = builtin_types().find(w); it != builtin_types().end()) {
            take();
            TypeId id = new_type(Kind::builtin, at);
            type(id).universal = it->second;
            return id;
        }
        if (unsupported_words().count(w)) fail(t, "unsupported notation: " + w);
        if (!is_upper_word(w)) {
            if (is("<", 1)) fail(t, "selection types are not supported");
            unexpected("a type");
        }
        take();
        if (accept(".")) {
            if (peek().kind == Tok::field) {
                TypeId id = new_type(Kind::field_value, at);
                type(id).class_name = w;
                type(id).field_name = take().text;
                if (is(".")) fail(peek(), "field chains are not supported");
                return id;
            }
            TypeId id = new_type(Kind::reference, at);
            type(id).ref_module = w;
            type(id).ref_name = expect_word();
            if (is("{")) fail(peek(), "parameterized types are not supported");
            return id;
        }
        if (is("{")) fail(peek(), "parameterized types are not supported: " + w);
        TypeId id = new_type(Kind::reference, at);
        type(id).ref_name = w;
        return id;
    }

    void parse_named_numbers(TypeId id, bool enumerated) {
        expect("{");
        std::vector<std::pair<std::string, std::optional<std::int64_t>>> items;
        std::vector<bool> addition;
        bool after_ellipsis = false;
        while (!accept("}")) {
            if (accept("...")) {
                after_ellipsis = true;
                if (accept("!")) skip_value();
                accept(",");
                type(id).extensible = true;
                continue;
            }
            std::string name = expect_word();
            std::optional<std::int64_t> v;
            if (accept("(")) {
                if (peek().kind == Tok::word) {
                    const Token &ref = take();
                    auto it = mstate().integers.find(ref.text);
                    if (it == mstate().integers.end())
                        fail(ref, "named number values must be numbers: " + ref.text);
                    v = it->second;
                } else {
                    v = expect_signed();
                }
                expect(")");
            } else if (!enumerated) {
                unexpected("'(' and a number after " + name);
            }
            items.emplace_back(std::move(name), v);
            addition.push_back(after_ellipsis);
            if (!accept(",") && !is("}")) unexpected("',' or '}'");
        }
        // ENUMERATED items without numbers (X.680 20.3): root items take the
        // smallest unused non-negative value; additions follow the last value.
        std::set<std::int64_t> used;
        for (auto &[n, v] : items)
            if (v) used.insert(*v);
        std::int64_t next = 0;
        std::int64_t last = -1;
        for (std::size_t k = 0; k < items.size(); ++k) {
            auto &[n, v] = items[k];
            if (!v) {
                if (addition[k]) {
                    next = last + 1;
                }
                while (used.count(next)) ++next;
                v = next;
                used.insert(next);
            }
            last = std::max(last, *v);
            type(id).named.push_back({n, *v});
        }
    }

    void parse_components(TypeId id, bool choice) {
        DepthGuard guard(*this);
        expect("{");
        bool in_addition = false;
        int group = 0;
        while (!accept("}")) {
            if (accept("...")) {
                type(id).extensible = true;
                if (accept("!")) skip_value();
                in_addition = !in_addition;
                accept(",");
                continue;
            }
            if (is("[") && is("[", 1)) {
                p_ += 2;
                ++group;
                if (peek().kind == Tok::number && is(":", 1)) p_ += 2;
                continue;
            }
            if (group > 0 && is("]") && is("]", 1)) {
                p_ += 2;
                --group;
                accept(",");
                continue;
            }
            Component c;
            if (is("COMPONENTS") && is("OF", 1)) {
                if (choice) fail(peek(), "COMPONENTS OF in a CHOICE");
                p_ += 2;
                c.type = parse_type();
                c.name.clear();
                components_of_.push_back(id);
            } else {
                const Token &nt = peek();
                if (nt.kind != Tok::word || !is_lower_word(nt.text))
                    unexpected(choice ? "an alternative name" : "a component name");
                c.name = take().text;
                c.type = parse_type();
            }
            c.extension_addition = in_addition || group > 0;
            c.optional = c.extension_addition;
            if (!choice) {
                if (accept("OPTIONAL")) {
                    c.optional = true;
                } else if (accept("DEFAULT")) {
                    c.optional = true;
                    c.has_default = true;
                    c.default_value = parse_value_text();
                }
            }
            for (const auto &other : type(id).components)
                if (!c.name.empty() && other.name == c.name)
                    fail(peek(), "component " + c.name + " appears twice");
            type(id).components.push_back(std::move(c));
            if (!accept(",") && !is("}") && !(is("]") && is("]", 1))) unexpected("',' or '}'");
        }
        if (group != 0) fail(peek(), "'[[' not closed");
        apply_automatic_tags(id);
    }

    // X.680 25.3: in an AUTOMATIC TAGS module, components get context tags
    // 0, 1, ... when none of the root components is written with a tag.
    void apply_automatic_tags(TypeId id) {
        if (module().tagging != Module::Tagging::automatic) return;
        auto &comps = type(id).components;
        for (const auto &c : comps)
            if (!c.name.empty() && !type(c.type).tags.empty()) return;
        std::uint32_t n = 0;
        for (auto &c : comps) {
            if (c.name.empty()) continue;  // COMPONENTS OF keeps its own tags
            TagStep step;
            step.tag = {TagClass::context, n++};
            step.explicit_ = false;
            type(c.type).tags.insert(type(c.type).tags.begin(), step);
            pending_default_.push_back(c.type);
        }
    }

  public:
    std::vector<TypeId> components_of_;

  private:
    void parse_constraint(TypeId id) {
        DepthGuard guard(*this);
        const std::size_t start = p_;
        expect("(");
        if (accept("CONTAINING")) {
            TypeId inner = parse_type();
            type(id).contains = inner;
            if (accept("ENCODED")) {
                expect("BY");
                skip_value();
            }
            expect(")");
            return;
        }
        if (is("{") && peek(1).kind == Tok::word && is("}", 2) && (is(")", 3) || is("{", 3))) {
            take();
            type(id).object_set = take().text;
            take();
            if (accept("{")) {
                expect("@");
                while (accept(".")) {
                }
                RelationPath path{expect_word()};
                while (accept(".")) path.push_back(expect_word());
                expect("}");
                type(id).relation = std::move(path);
            }
            expect(")");
            return;
        }
        p_ = start;
        std::string text = skip_balanced();
        auto &c = type(id).constraint;
        if (!c.empty()) c += ' ';
        c += text;
    }
};

}  // namespace

void parse_sources(ParseState &state, const std::vector<SourceText> &sources) {
    // The predefined classes of X.681 annex A and X.681 14.
    for (const char *name : {"TYPE-IDENTIFIER", "ABSTRACT-SYNTAX"}) {
        ClassDef c;
        c.name = name;
        c.fields.push_back({"&id", false, universal::object_identifier, true});
        c.fields.push_back({"&Type", true, 0, false});
        c.syntax.push_back({SyntaxElement::Kind::field, "&Type", {}});
        c.syntax.push_back({SyntaxElement::Kind::literal, "IDENTIFIED", {}});
        c.syntax.push_back({SyntaxElement::Kind::literal, "BY", {}});
        c.syntax.push_back({SyntaxElement::Kind::field, "&id", {}});
        state.classes.emplace(name, std::move(c));
    }
    std::vector<Parser> parsers;
    std::size_t total = 0;
    for (std::uint32_t f = 0; f < sources.size(); ++f) {
        state.schema.files.push_back(sources[f].name);
        const SourcePos whole{f, 0, 0};
        total += sources[f].text.size();
        if (sources[f].text.size() > state.limits.max_file_bytes) {
            state.error(whole, "file too large (" + std::to_string(sources[f].text.size()) +
                                   " bytes; at most " +
                                   std::to_string(state.limits.max_file_bytes) + ")");
            continue;
        }
        if (total > state.limits.max_total_bytes) {
            state.error(whole, "definitions too large in total");
            continue;
        }
        std::vector<Token> toks;
        Lexer lexer(state, f, sources[f].text);
        if (!lexer.run(toks)) continue;
        parsers.emplace_back(state, std::move(toks));
    }
    for (auto &p : parsers) p.collect_classes();
    for (auto &p : parsers) p.resolve_aliases();
    for (auto &p : parsers) {
        p.parse_modules();
        for (TypeId id : p.pending_default_) state.pending_default.push_back(id);
        for (TypeId id : p.components_of_) state.components_of.push_back(id);
    }
}

}  // namespace varnel::schema::detail
