// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/pasmo_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vistrel {
namespace {

// The cast keeps std::tolower defined for characters above 127, whose char may be negative.
// Mnemonics, directives, registers and operator words are compared through this, while labels,
// macros and constants are looked up as written, so their case counts.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The dot makes .error and the .L names that LOCAL produces single tokens. The ? is a name's
// character too, so a conditional's ? has to stand apart from its operands.
bool identifier_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '@' ||
           c == '.';
}
// A digit or a $ may continue a name but not start one, which leaves a $ on its own free to mean
// the current address.
bool identifier_part(char c) {
    return identifier_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

// A line's code and its comment, split at the first ';' outside a string. An apostrophe right
// after "af" is the alternate register's, no string.
struct split_line {
    std::string code, comment;
    // Tells a line that ends in a bare ';' from one without a comment.
    bool has_comment = false;
};
split_line split_comment(const std::string& text) {
    split_line out;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            // A backslash hides the next character inside double quotes only, as in string_at, so
            // the two agree on where a string ends.
            if (c == '\\' && quote == '"' && i + 1 < text.size()) {
                ++i;
            } else if (c == quote) {
                // A doubled apostrophe needs no case here: the first closes the string and the
                // second opens it again at once.
                quote = 0;
            }
            continue;
        }
        if (c == ';') {
            out.code = text.substr(0, i);
            out.comment = text.substr(i + 1);
            out.has_comment = true;
            return out;
        }
        // In "ex af,af' ; swap" the apostrophe follows "af" and a comma comes before that, so no
        // string opens and the ';' still splits the line. In "leaf'" the e before "af" is part of
        // a name, so there the apostrophe does open a string.
        if (c == '\'' && i >= 2 && lower(text.substr(i - 2, 2)) == "af" &&
            (i < 3 || !identifier_part(text[i - 3])))
            continue;
        if (c == '\'' || c == '"') quote = c;
    }
    out.code = text;
    return out;
}

// The tokens of a line's code.
enum class token_kind { identifier, number, string, symbol };
// One token of a line. Only the token's meaning is kept, so code that needs the text as it was
// written cuts it from the line with `end`.
struct token {
    token_kind kind;
    std::string text;  // an identifier as written, a string's characters, a symbol's characters
    int64_t value = 0;
    // Kept so that number_text can write the number in the base the source used.
    bool hex = false;     // a number written in hexadecimal
    // One past the token's last character, counted in the text given to tokens_of. tokens_of goes
    // on from here, and after() cuts a line's remaining text here.
    std::size_t end = 0;  // where it ends in the code
};

// Returns the error instead of throwing it, so that each caller has its own throw and the compiler
// sees the path end there.
error line_error(int line, const std::string& what) {
    return error("line " + std::to_string(line) + ": " + what);
}

// A number's digits and suffix (or 0x prefix) as pasmo reads them; `$` between digits ignored.
std::optional<token> number_token(std::string literal, int base_hint) {
    // The $ signs go before any test, so that prefix and suffix are found on the bare digits.
    literal.erase(std::remove(literal.begin(), literal.end(), '$'), literal.end());
    std::string l = lower(literal);
    int base = base_hint;
    // Without a hint the base comes from the spelling, and the order of the tests matters: 0x
    // comes first and h next, since b and d are also hexadecimal digits. "0x1b" and "1bh" are both
    // 27, while "101b" is 5. The text must not be empty here; number_at passes one that starts
    // with a digit.
    if (base == 0) {
        base = 10;
        if (l.size() > 2 && l[0] == '0' && l[1] == 'x') {
            base = 16;
            l = l.substr(2);
        } else if (l.back() == 'h') {
            base = 16;
            l.pop_back();
        } else if (l.back() == 'b') {
            base = 2;
            l.pop_back();
        } else if (l.back() == 'o' || l.back() == 'q') {
            base = 8;
            l.pop_back();
        } else if (l.back() == 'd') {
            l.pop_back();
        }
    }
    if (l.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : l) {
        // 99 is above every base, so a character that is no digit at all fails the same test as a
        // digit too large for the base, such as the 2 in "12b".
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : c >= 'a' && c <= 'f'                      ? c - 'a' + 10
                                                                      : 99;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Testing after each digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit sum cannot overflow however long the literal is.
        if (value > 0xFFFFFFFF) return std::nullopt;
    }
    return token{token_kind::number, literal, value, base == 16};
}

// A number that starts with a digit, its base from its suffix or 0x prefix.
token number_at(const std::string& code, std::size_t i, int line) {
    std::size_t j = i;
    // Takes every letter and digit that follows, so that "12xyz" is refused as one bad number and
    // not split into a number and a name.
    while (j < code.size() && (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '$'))
        ++j;
    const auto n = number_token(code.substr(i, j - i), 0);
    if (!n) throw line_error(line, "'" + code.substr(i, j - i) + "' is no number");
    token out = *n;
    // Measured in the code and not by the literal's length, since number_token has dropped the $
    // signs.
    out.end = j;
    return out;
}

// A hexadecimal number after its `$` or `#`.
token hex_number_at(const std::string& code, std::size_t i) {
    // Starts after the sign, where tokens_of has already seen a hexadecimal digit. As the base is
    // given, a final b or d is a digit and no suffix: $1d is 29.
    std::size_t j = i + 1;
    while (j < code.size() &&
           (std::isxdigit(static_cast<unsigned char>(code[j])) || code[j] == '$'))
        ++j;
    token out = *number_token(code.substr(i + 1, j - i - 1), 16);
    out.end = j;
    return out;
}

// A binary number after its `%`.
token binary_number_at(const std::string& code, std::size_t i) {
    std::size_t j = i + 1;
    while (j < code.size() && (code[j] == '0' || code[j] == '1' || code[j] == '$')) ++j;
    // The base of 2 skips the tests for a prefix or suffix: %101 is 5.
    token out = *number_token(code.substr(i + 1, j - i - 1), 2);
    out.end = j;
    return out;
}

// A name; "af'" is one.
token identifier_at(const std::string& code, std::size_t i) {
    std::size_t j = i;
    while (j < code.size() && identifier_part(code[j])) ++j;
    std::string name = code.substr(i, j - i);
    // With its apostrophe the name is found in is_register's set, and the apostrophe does not
    // start a string.
    if (lower(name) == "af" && j < code.size() && code[j] == '\'') {
        name += '\'';
        ++j;
    }
    token out{token_kind::identifier, name};
    out.end = j;
    return out;
}

// A string in its quotes: '' stands for ' in apostrophes, a backslash escapes in double quotes.
token string_at(const std::string& code, std::size_t i, int line) {
    const char c = code[i];
    std::string text;
    std::size_t j = i + 1;
    for (;; ++j) {
        if (j >= code.size()) throw line_error(line, "a string without its end");
        if (code[j] == c) {
            // The index moves past the second apostrophe, so that the pair adds one character and
            // the string goes on.
            if (c == '\'' && j + 1 < code.size() && code[j + 1] == '\'') {
                text += '\'';
                ++j;
                continue;
            }
            break;
        }
        if (c == '"' && code[j] == '\\' && j + 1 < code.size()) {
            const char e = code[++j];
            // A letter without a meaning of its own stands for itself, which also covers an
            // escaped quote and an escaped backslash.
            text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'a' ? '\a' : e;
            continue;
        }
        text += code[j];
    }
    token out{token_kind::string, text};
    out.end = j + 1;
    return out;
}

// A symbol of one character or of the pairs that are one.
token symbol_at(const std::string& code, std::size_t i) {
    // A pair wins over its first character, so "<=" does not become "<" and "=". Any other
    // character passes as a symbol of its own, and it is left to the parser to refuse it.
    static const char* const pairs[] = {"##", "&&", "||", "<<", ">>", "<=", ">=", "!=", "=="};
    std::string symbol(1, code[i]);
    for (const char* p : pairs)
        if (code.compare(i, 2, p) == 0) symbol = p;
    token out{token_kind::symbol, symbol};
    out.end = i + symbol.size();
    return out;
}

std::vector<token> tokens_of(const std::string& code, int line) {
    std::vector<token> out;
    std::size_t i = 0;
    // Decides what a % before a 0 or 1 means. After an operator or an opening parenthesis a value
    // must come, so "1+%10" is 1 plus binary 2; after a number or a closing parenthesis the % is
    // the remainder operator, as in "7%10".
    const auto value_expected = [&] {
        return out.empty() || (out.back().kind == token_kind::symbol && out.back().text != ")");
    };
    while (i < code.size()) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The order of the tests settles shared characters. A $ or # followed by a hexadecimal
        // digit starts a number; a $ followed by anything else falls through to symbol_at and
        // later means the current address.
        if (std::isdigit(static_cast<unsigned char>(c)))
            out.push_back(number_at(code, i, line));
        else if ((c == '$' || c == '#') && i + 1 < code.size() &&
                 std::isxdigit(static_cast<unsigned char>(code[i + 1])))
            out.push_back(hex_number_at(code, i));
        else if (c == '%' && value_expected() && i + 1 < code.size() &&
                 (code[i + 1] == '0' || code[i + 1] == '1'))
            out.push_back(binary_number_at(code, i));
        else if (identifier_start(c))
            out.push_back(identifier_at(code, i));
        else if (c == '\'' || c == '"')
            out.push_back(string_at(code, i, line));
        else
            out.push_back(symbol_at(code, i));
        // Each reader sets `end` past what it took, and this alone moves the loop on.
        i = out.back().end;
    }
    return out;
}

// An expression as pasmo parses it, from its table of precedence: from the loosest, ?:, HIGH
// and LOW, ||, &&, OR and XOR, AND, the unary operators, the comparisons, + and -, the
// multiplying and shifting operators.
struct expression {
    // The kind decides which fields count: `value` and `hex` for a number, `name` for a symbol or
    // DEFINED, `op` and `parts` for the operators.
    enum kind_t { number, symbol, here, unary, binary, condition, defined } kind;
    int64_t value = 0;
    bool hex = false;
    std::string name, op;
    // One part for a unary operator, two for a binary one, and for a condition three in order: the
    // test, the value if true, the value if false.
    std::vector<std::unique_ptr<expression>> parts;
};
using expression_ptr = std::unique_ptr<expression>;

// A recursive descent parser with a method per level of precedence, from conditional() for the
// loosest down to primary(). It reads the tokens from `from` up to but not including `to`, so one
// operand can be parsed in place. It keeps a reference to the tokens, which must outlive it.
class expression_parser {
  public:
    expression_parser(const std::vector<token>& tokens, std::size_t from, std::size_t to, int line)
        : t_(tokens), at_(from), end_(to), line_(line) {}

    expression_ptr whole() {
        expression_ptr e = conditional();
        // Without this test leftovers would be dropped in silence: "1 2" would pass as 1.
        if (at_ != end_) fail("'" + t_[at_].text + "' where the expression should end");
        return e;
    }

  private:
    bool is(const char* text) const {
        // Names are allowed because AND, SHL and the like reach the parser as identifiers, as does
        // a ? that stands alone. A string is not, so a quoted "+" is never taken for an operator.
        // `text` has to be in lower case.
        return at_ < end_ &&
               (t_[at_].kind == token_kind::symbol || t_[at_].kind == token_kind::identifier) &&
               lower(t_[at_].text) == text;
    }
    bool take(const char* text) {
        if (!is(text)) return false;
        ++at_;
        return true;
    }
    [[noreturn]] void fail(const std::string& what) const { throw line_error(line_, what); }

    static expression_ptr node(expression::kind_t kind, std::string op, expression_ptr a,
                               expression_ptr b = nullptr) {
        auto e = std::make_unique<expression>();
        e->kind = kind;
        e->op = std::move(op);
        e->parts.push_back(std::move(a));
        if (b) e->parts.push_back(std::move(b));
        return e;
    }
    template <class next_level>
    expression_ptr left_to_right(std::initializer_list<const char*> ops, next_level next) {
        // Folds operators of one level to the left: 8 - 2 - 1 becomes (8 - 2) - 1, which is 5. The
        // operands come from `next`, the next tighter level.
        expression_ptr e = (this->*next)();
        for (;;) {
            const char* found = nullptr;
            // Tokens are compared whole, so at most one operator matches: "<" does not match the
            // token "<=".
            for (const char* op : ops)
                if (is(op)) found = op;
            if (found == nullptr) return e;
            ++at_;
            // The operator is kept in the spelling found here ("shl" or "<<"), so value_of and
            // written must know each spelling in these lists.
            e = node(expression::binary, found, std::move(e), (this->*next)());
        }
    }

    expression_ptr conditional() {
        expression_ptr c = high_low();
        if (!take("?")) return c;
        // Both branches start again at the loosest level, so conditions chain to the right: a ? 1
        // : b ? 2 : 3 tests b only where a is 0.
        expression_ptr yes = conditional();
        if (!take(":")) fail("a ? without its :");
        expression_ptr no = conditional();
        auto e = node(expression::condition, "?", std::move(c), std::move(yes));
        // node() takes two parts at most, so the third is added here.
        e->parts.push_back(std::move(no));
        return e;
    }
    expression_ptr high_low() {
        // HIGH and LOW take everything looser than themselves to their right: HIGH 255 + 1 is the
        // high byte of 256, which is 1.
        for (const char* op : {"high", "low"})
            if (take(op)) return node(expression::unary, op, high_low());
        return logical_or();
    }
    expression_ptr logical_or() { return left_to_right({"||"}, &expression_parser::logical_and); }
    expression_ptr logical_and() { return left_to_right({"&&"}, &expression_parser::bits_or); }
    expression_ptr bits_or() {
        return left_to_right({"or", "|", "xor"}, &expression_parser::bits_and);
    }
    expression_ptr bits_and() { return left_to_right({"and", "&"}, &expression_parser::unary); }
    expression_ptr unary() {
        // A sign binds more loosely than a sum here: -1 + 2 is read as -(1 + 2), which value_of
        // gives as 65533. In the same way NOT x = 1 negates the comparison.
        for (const char* op : {"not", "~", "!", "+", "-"})
            if (take(op)) return node(expression::unary, op, unary());
        return comparison();
    }
    expression_ptr comparison() {
        // Comparisons bind tighter than AND, so "a = 1 and b = 2" needs no parentheses.
        return left_to_right(
            {"eq", "ne", "lt", "le", "gt", "ge", "=", "==", "!=", "<", "<=", ">", ">="},
            &expression_parser::sum);
    }
    expression_ptr sum() { return left_to_right({"+", "-"}, &expression_parser::product); }
    expression_ptr product() {
        // Shifts share the level of multiplication: 1 + 1 shl 4 is 1 + 16, which is 17, where C
        // would give 32.
        return left_to_right({"*", "/", "mod", "%", "shl", "shr", "<<", ">>"},
                             &expression_parser::primary);
    }
    expression_ptr primary() {
        if (at_ >= end_) fail("an expression ends too soon");
        // Taken before the tests below. It stays the current token for the rest of the method,
        // since a take() that succeeds leads to a return.
        const token& t = t_[at_];
        if (take("(")) {
            expression_ptr e = conditional();
            if (!take(")")) fail("a ( without its )");
            return e;
        }
        if (take("$")) {
            auto e = std::make_unique<expression>();
            e->kind = expression::here;
            return e;
        }
        // The name is kept and not looked up, so asking about an unknown name is no error.
        if (take("defined")) {
            if (at_ >= end_ || t_[at_].kind != token_kind::identifier)
                fail("DEFINED without a name");
            auto e = std::make_unique<expression>();
            e->kind = expression::defined;
            e->name = t_[at_++].text;
            return e;
        }
        auto e = std::make_unique<expression>();
        if (t.kind == token_kind::number) {
            e->kind = expression::number;
            e->value = t.value;
            e->hex = t.hex;
        } else if (t.kind == token_kind::string && t.text.size() == 1) {
            e->kind = expression::number;
            // A string of one character is its code, so 'A' can stand in any expression as 65.
            // Longer strings are refused below; DEFB spells them out before it gets here.
            e->value = static_cast<unsigned char>(t.text[0]);
        } else if (t.kind == token_kind::identifier) {
            e->kind = expression::symbol;
            e->name = t.text;
        } else {
            fail("'" + t.text + "' where a value should be");
        }
        ++at_;
        return e;
    }

    const std::vector<token>& t_;
    std::size_t at_, end_;
    int line_;
};

// The Z80's register and condition names, which an operand keeps as it is.
bool is_register(const std::string& name) {
    static const std::set<std::string> names = {
        "a",  "b",  "c",  "d",   "e",   "h",   "l",   "i",  "r", "af", "af'", "bc", "de", "hl",
        "sp", "ix", "iy", "ixh", "ixl", "iyh", "iyl", "nz", "z", "nc", "po",  "pe", "p",  "m"};
    return names.count(lower(name)) != 0;
}

// head_of uses this to tell an instruction from a label without a colon, so a mnemonic left out of
// the set would be read as a label.
bool is_mnemonic(const std::string& word) {
    static const std::set<std::string> names = {
        "adc",  "add",  "and", "bit",  "call", "ccf",  "cp",   "cpd",  "cpdr", "cpi",
        "cpir", "cpl",  "daa", "dec",  "di",   "djnz", "ei",   "ex",   "exx",  "halt",
        "im",   "in",   "inc", "ind",  "indr", "ini",  "inir", "jp",   "jr",   "ld",
        "ldd",  "lddr", "ldi", "ldir", "neg",  "nop",  "or",   "otdr", "otir", "out",
        "outd", "outi", "pop", "push", "res",  "ret",  "reti", "retn", "rl",   "rla",
        "rlc",  "rlca", "rld", "rr",   "rra",  "rrc",  "rrca", "rrd",  "rst",  "sbc",
        "scf",  "set",  "sla", "sll",  "sra",  "srl",  "sub",  "xor"};
    return names.count(lower(word)) != 0;
}

// Used by head_of like the mnemonics. Being listed does not give a word a translation: one that no
// method handles ends in the error at the end of statement().
bool is_directive(const std::string& word) {
    static const std::set<std::string> names = {
        "org",    "equ",  "defl",   "defb",     "db",      "defm",   "defw",
        "dw",     "defs", "ds",     "if",       "else",    "endif",  "macro",
        "endm",   "rept", "irp",    "exitm",    "local",   "proc",   "endp",
        "public", "end",  ".error", ".warning", "include", "incbin", ".shift"};
    return names.count(lower(word)) != 0;
}

// The number counts within the file the line came from, so an error in an included file gives that
// file's line.
struct source_line {
    std::string text;
    int number;
};

// The body is kept as text and substituted anew at each call, so its words and symbols get their
// meaning at the call and not at the definition.
struct macro_definition {
    std::vector<std::string> parameters;
    std::vector<source_line> body;
};

// The substitutions of an expansion: the parameters' arguments and the LOCAL names.
using substitutions = std::map<std::string, std::string>;

// The text with every identifier that `with` names replaced, strings and the comment left as
// they are, and `##` joining what stands on either side.
std::string substituted(const std::string& text, const substitutions& with) {
    // Outside an expansion the line stays as it is, with any ## in it.
    if (with.empty()) return text;
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (quote != 0) {
            out += c;
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == ';') {
            out += text.substr(i);
            break;
        }
        // The apostrophe of af' must not open a string, or the names after it would not be
        // replaced.
        if (c == '\'' && !(i >= 2 && lower(text.substr(i - 2, 2)) == "af")) quote = c;
        if (c == '"') quote = c;
        // A name starts only where the character before it cannot belong to one. So the h of 12h
        // is not replaced in a macro with a parameter h.
        if (identifier_start(c) && (i == 0 || !identifier_part(text[i - 1]))) {
            std::size_t j = i;
            while (j < text.size() && identifier_part(text[j])) ++j;
            const std::string name = text.substr(i, j - i);
            const auto found = with.find(name);
            // The text put in is not searched again, so an argument that happens to contain
            // another parameter's name stays as the caller wrote it.
            out += found != with.end() ? found->second : name;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    // Pasting: a ## and the blanks around it go.
    for (std::size_t at; (at = out.find("##")) != std::string::npos;) {
        // This runs after the replacing, so with n as 3 "loop ## n" has become "loop ## 3" and
        // ends as "loop3".
        std::size_t from = at, to = at + 2;
        while (from > 0 && (out[from - 1] == ' ' || out[from - 1] == '\t')) --from;
        while (to < out.size() && (out[to] == ' ' || out[to] == '\t')) ++to;
        out.erase(from, to - from);
    }
    return out;
}

// The arguments of a line's operand list, split at the commas outside parentheses and strings.
std::vector<std::pair<std::size_t, std::size_t>> operand_spans(const std::vector<token>& t,
                                                               std::size_t from) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // A line without operands gives no spans, unlike a macro's blank argument between two commas.
    if (from >= t.size()) return out;
    int depth = 0;
    std::size_t start = from;
    for (std::size_t i = from; i < t.size(); ++i) {
        if (t[i].kind != token_kind::symbol) continue;
        if (t[i].text == "(") ++depth;
        if (t[i].text == ")") --depth;
        if (t[i].text == "," && depth == 0) {
            // Each pair is a first token and the one past the last. Commas inside parentheses stay
            // within their operand.
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, t.size());
    return out;
}

// The text of a macro call's arguments, split at the commas outside parentheses and strings.
std::vector<std::string> argument_texts(const std::string& text) {
    // Works on the text and not on tokens, because arguments are put into the body as text and
    // must keep their quotes and spacing.
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            current += c;
            continue;
        }
        if ((c == '\'' && !(i >= 2 && lower(text.substr(i - 2, 2)) == "af")) || c == '"') quote = c;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    out.push_back(current);
    for (std::string& a : out) {
        // Blanks around an argument go, those within it stay.
        const std::size_t first = a.find_first_not_of(" \t");
        const std::size_t last = a.find_last_not_of(" \t");
        a = first == std::string::npos ? "" : a.substr(first, last - first + 1);
    }
    // Splitting blank text gives one empty argument, which means there are none. In "a,,b" the
    // empty one in the middle stays and keeps its place.
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

// Translates in one pass. lines_of writes out the includes, then run() takes each line: it
// substitutes, splits it into tokens, follows the IFs, defines or expands macros and blocks
// through further calls of run(), and hands the rest to statement(), which appends to out_.
// Symbols are known only from the line that defines them on, so IF and REPT cannot look ahead,
// while ordinary expressions are written by name and may. One object serves one source, as its
// tables are not cleared.
class translator {
  public:
    explicit translator(const sdas_translation& t) : options_(t) {
        // A define counts both as a value, for IF, and as a name, for DEFINED, before the first
        // line is run.
        for (const auto& [name, value] : t.defines) {
            constants_[name] = value;
            defined_.insert(name);
        }
    }

    // Reads the source with its included files written out.
    std::vector<source_line> lines_of(std::string_view text, int depth) {
        // A file that includes itself would recurse without end; more than 16 levels are taken for
        // that.
        if (depth > 16) throw error("the source includes itself");
        std::vector<source_line> out;
        int number = 0;
        std::size_t from = 0;
        while (from <= text.size()) {
            std::size_t to = text.find('\n', from);
            if (to == std::string_view::npos) to = text.size();
            std::string line(text.substr(from, to - from));
            // Takes off the carriage return of a source with Windows line ends.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++number;
            from = to + 1;
            const split_line parts = split_comment(line);
            const std::vector<token> t = tokens_of(parts.code, number);
            std::size_t first = 0;
            if (t.size() >= 2 && t[0].kind == token_kind::identifier && t[1].text == ":") first = 2;
            // Includes are written out before any IF is looked at, so a file named in a branch
            // that is skipped is fetched too.
            if (first < t.size() && lower(t[first].text) == "include") {
                if (!options_.include) throw line_error(number, "an INCLUDE without its file");
                // The name is cut from the text, since an unquoted path falls into several tokens.
                std::string name = parts.code.substr(
                    parts.code.find_first_not_of(" \t", lower(parts.code).find("include") + 7));
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                    name.pop_back();
                if (name.size() >= 2 && (name[0] == '"' || name[0] == '\''))
                    name = name.substr(1, name.size() - 2);
                for (source_line& included : lines_of(options_.include(name), depth + 1))
                    out.push_back(std::move(included));
                continue;
            }
            out.push_back({line, number});
            // A source that ends in a newline gives an empty last line. The test stops the loop
            // from counting one more.
            if (to == text.size()) break;
        }
        return out;
    }

    void run_source(const std::vector<source_line>& lines) {
        try {
            // END is thrown as an exception so that it ends the source from any depth of macros
            // and blocks. The check for open IFs at the end of run() is passed over then.
            run(lines, {});
        } catch (const end_of_source&) {
        }
    }

    std::string text() const { return out_; }

  private:
    struct end_of_source {};
    struct exit_macro {};

    // The IFs open around a line: per IF whether its lines are assembled, and whether one of
    // its branches has been.
    struct open_conditions {
        // One entry per open IF in both, the innermost last. They grow and shrink together.
        std::vector<bool> taken, had_taken;
        bool assembling() const {
            // One skipped IF on the way is enough to skip the line. With no IF open the result is
            // true.
            return std::all_of(taken.begin(), taken.end(), [](bool b) { return b; });
        }
    };

    // The label, if the line has one, and the word after it.
    struct line_head {
        // The name as written, without its colon; empty when the line has none.
        std::string label;
        std::size_t at = 0;  // the word's token
        std::string word;    // in lower case
    };
    line_head head_of(const std::vector<token>& t) const {
        line_head out;
        if (!t.empty() && t[0].kind == token_kind::identifier) {
            // A colon makes any first word a label. Without one, a word that is no mnemonic,
            // directive or macro defined so far is the label: in "count equ 5" that is count. A
            // macro must therefore be defined above its calls, or its name is read as a label.
            const bool colon = t.size() >= 2 && t[1].text == ":";
            const std::string word = lower(t[0].text);
            if (colon ||
                (!is_mnemonic(word) && !is_directive(word) && macros_.count(t[0].text) == 0)) {
                out.label = t[0].text;
                out.at = colon ? 2 : 1;
            }
        }
        out.word = out.at < t.size() ? lower(t[out.at].text) : "";
        return out;
    }

    // IF, ELSE and ENDIF, which count their nesting while they skip; false for any other word.
    bool condition_line(const line_head& head, const std::vector<token>& t, int number,
                        open_conditions& open) const {
        if (head.word == "if") {
            // Within skipped lines the condition is not worked out, since its symbols may be
            // unknown there. Marking a branch as already taken keeps this IF's ELSE off as well.
            if (!open.assembling()) {
                open.taken.push_back(false);
                open.had_taken.push_back(true);
                return true;
            }
            const bool yes = condition(t, head.at + 1, number);
            open.taken.push_back(yes);
            open.had_taken.push_back(yes);
            return true;
        }
        if (head.word == "else") {
            if (open.taken.empty()) throw line_error(number, "an ELSE without its IF");
            // After IF 0 the pair is false, false, so ELSE turns the lines on; after IF 1 it is
            // true, true and ELSE turns them off. Setting had_taken next keeps a second ELSE off
            // too.
            open.taken.back() = !open.had_taken.back();
            open.had_taken.back() = true;
            return true;
        }
        if (head.word == "endif") {
            if (open.taken.empty()) throw line_error(number, "an ENDIF without its IF");
            open.taken.pop_back();
            open.had_taken.pop_back();
            return true;
        }
        return false;
    }

    // Keeps the MACRO block opened at line `i`; the index of its ENDM.
    std::size_t define_macro(const std::vector<source_line>& lines, std::size_t i,
                             const line_head& head, const split_line& parts,
                             const std::vector<token>& t, int number) {
        if (head.label.empty()) throw line_error(number, "a MACRO without its name");
        macro_definition m;
        for (const std::string& p : argument_texts(after(parts.code, t, head.at)))
            m.parameters.push_back(p);
        // The body is what lies between the MACRO line and its ENDM. It is stored without the
        // substitutions of a surrounding expansion.
        const std::size_t end = block_end(lines, i);
        m.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      lines.begin() + static_cast<std::ptrdiff_t>(end));
        // A later definition of the same name replaces the earlier one. The name does not become a
        // label.
        macros_[head.label] = std::move(m);
        return end;
    }

    // Runs the REPT or IRP block opened at line `i`; the index of its ENDM.
    std::size_t repeat_block(const std::vector<source_line>& lines, std::size_t i,
                             const line_head& head, const split_line& parts,
                             const std::vector<token>& t, int number, const substitutions& with) {
        const std::size_t end = block_end(lines, i);
        const std::vector<source_line> body(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                            lines.begin() + static_cast<std::ptrdiff_t>(end));
        // The label marks the start of the block and is written once, not at every turn.
        put_label(head.label, parts, number);
        if (head.word == "rept") {
            const int64_t count = constant(t, head.at + 1, t.size(), number, "REPT's count");
            // EXITM ends the whole repetition and not only the turn it stands in.
            for (int64_t k = 0; k < count; ++k)
                if (!expand(body, with, {})) break;
        } else {
            const std::vector<std::string> args = argument_texts(after(parts.code, t, head.at));
            if (args.empty()) throw line_error(number, "an IRP without its parameter");
            // The first argument is the parameter and the others its values: "irp r,b,c" runs the
            // body with r as b, then with r as c.
            for (std::size_t k = 1; k < args.size(); ++k)
                if (!expand(body, with, {{args[0], args[k]}})) break;
        }
        return end;
    }

    // Expands the macro that the line calls, its parameters given its arguments.
    void call_macro(const line_head& head, const split_line& parts, const std::vector<token>& t,
                    int number) {
        // The label comes before the expansion, so that it has the address of the macro's first
        // byte.
        put_label(head.label, parts, number);
        const macro_definition& m = macros_.at(t[head.at].text);
        const std::vector<std::string> args = argument_texts(after(parts.code, t, head.at));
        substitutions call;
        // Parameters without an argument become empty text, and arguments beyond the parameters
        // are dropped.
        for (std::size_t k = 0; k < m.parameters.size(); ++k)
            call[m.parameters[k]] = k < args.size() ? args[k] : "";
        // A macro does not see its caller's parameters or LOCAL names; they reach it within the
        // arguments, which were substituted with the calling line. The result is not needed, as
        // EXITM just ends this one expansion.
        expand(m.body, {}, call);
    }

    // Runs the lines with the substitutions of the expansion they belong to.
    void run(const std::vector<source_line>& lines, substitutions with) {
        // Belongs to this run alone, so an IF opened in a macro or block has to be closed there.
        open_conditions open;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int number = lines[i].number;
            // Substitution comes before the tokens, since a parameter or a ## can form the label,
            // the mnemonic or any other part of the line.
            const std::string text = substituted(lines[i].text, with);
            const split_line parts = split_comment(text);
            std::vector<token> t = tokens_of(parts.code, number);
            const line_head head = head_of(t);
            const std::string& word = head.word;
            // Looked at even while lines are skipped, or the ENDIF of a nested IF would close the
            // outer one.
            if (condition_line(head, t, number, open)) continue;
            if (!open.assembling()) {
                // A block's lines are skipped whole.
                if (word == "macro" || word == "rept" || word == "irp") i = block_end(lines, i);
                continue;
            }

            if (word == "macro") {
                i = define_macro(lines, i, head, parts, t, number);
                continue;
            }
            if (word == "rept" || word == "irp") {
                i = repeat_block(lines, i, head, parts, t, number, with);
                continue;
            }
            if (word == "endm") throw line_error(number, "an ENDM without its block");
            if (word == "exitm") throw exit_macro{};
            if (word == "local") {
                for (const std::string& name : argument_texts(after(parts.code, t, head.at)))
                    with[name] = name + ".L" + std::to_string(++locals_);
                continue;
            }
            if (word == "end") {
                put_comment(parts);
                throw end_of_source{};
            }
            if (word == ".error") throw line_error(number, after(parts.code, t, head.at));
            if (word == ".warning" || word == "proc" || word == "endp") {
                // These have no counterpart in the output; a label on the line is kept.
                put_label(head.label, parts, number);
                continue;
            }
            // Tested before statement(), so a macro with a mnemonic's name takes that mnemonic's
            // place. The directives handled above cannot be replaced in this way.
            if (head.at < t.size() && macros_.count(t[head.at].text) != 0) {
                call_macro(head, parts, t, number);
                continue;
            }
            statement(head.label, word, t, head.at, parts, number);
        }
        if (!open.taken.empty()) throw line_error(lines.back().number, "an IF without its ENDIF");
    }

    // Runs a block's lines once; false when EXITM ended it.
    bool expand(const std::vector<source_line>& body, const substitutions& outer,
                const substitutions& more) {
        substitutions with = outer;
        // The block's own names win over those of the expansion around it.
        for (const auto& [from, to] : more) with[from] = to;
        try {
            run(body, with);
        } catch (const exit_macro&) {
            // Caught by the innermost expansion: an EXITM in a REPT within a macro ends the REPT,
            // and the macro goes on after it.
            return false;
        }
        return true;
    }

    // The index of the ENDM that closes the block opened at line `i`.
    static std::size_t block_end(const std::vector<source_line>& lines, std::size_t i) {
        int depth = 0;
        for (std::size_t k = i; k < lines.size(); ++k) {
            const std::vector<token> t =
                tokens_of(split_comment(lines[k].text).code, lines[k].number);
            // A block within the block raises the depth, so that its ENDM does not close the outer
            // one: a REPT inside a MACRO gives the depths 1, 2, 1, 0.
            for (std::size_t w = 0; w < t.size() && w < 2; ++w) {
                const std::string word = lower(t[w].text);
                if (word == "macro" || word == "rept" || word == "irp") ++depth;
                if (word == "endm") --depth;
            }
            if (depth == 0) return k;
        }
        throw line_error(lines[i].number, "a block without its ENDM");
    }

    // The text of the code after the word at token `at`.
    static std::string after(const std::string& code, const std::vector<token>& t, std::size_t at) {
        // Uses the token's end to take the raw text, with the quotes and spacing that the tokens
        // no longer have. A line that ends before the token gives empty text.
        const std::size_t from = at < t.size() ? t[at].end : code.size();
        std::string rest = code.substr(std::min(from, code.size()));
        const std::size_t first = rest.find_first_not_of(" \t");
        return first == std::string::npos ? "" : rest.substr(first);
    }

    // Values: what the symbols known so far give; nothing for an address.
    std::optional<int64_t> value_of(const expression& e, int line) const {
        switch (e.kind) {
            case expression::number:
                return e.value;
            case expression::symbol: {
                const auto found = constants_.find(e.name);
                // Labels are not in constants_, so they end here, as does a name that is defined
                // further down.
                if (found == constants_.end()) return std::nullopt;
                return found->second;
            }
            case expression::here:
                return std::nullopt;
            case expression::defined:
                // True is 0xFFFF, all bits set, so that NOT of a truth value is 0 and AND and OR
                // work on truth values.
                return defined_.count(e.name) != 0 ? 0xFFFF : 0;
            case expression::condition: {
                const auto c = value_of(*e.parts[0], line);
                if (!c) return std::nullopt;
                // Only the branch chosen is worked out, so the other one may depend on an address.
                return value_of(*e.parts[*c != 0 ? 1 : 2], line);
            }
            case expression::unary: {
                const auto a = value_of(*e.parts[0], line);
                if (!a) return std::nullopt;
                const std::string& op = e.op;
                // Results are kept to 16 bits: the negative of 1 is 65535.
                if (op == "-") return (-*a) & 0xFFFF;
                if (op == "+") return *a;
                if (op == "not" || op == "~") return ~*a & 0xFFFF;
                if (op == "!") return *a == 0 ? 0xFFFF : 0;
                if (op == "high") return (*a >> 8) & 0xFF;
                return *a & 0xFF;  // low
            }
            case expression::binary:
                break;
        }
        const std::string& op = e.op;
        const auto a = value_of(*e.parts[0], line);
        // A left side that settles the result makes the right one unneeded, so "defined x && x >
        // 3" has a value even when x is unknown.
        if (op == "&&" && a && *a == 0) return 0;
        if (op == "||" && a && *a != 0) return 0xFFFF;
        const auto b = value_of(*e.parts[1], line);
        if (!a || !b) return std::nullopt;
        // Both sides are cut to 16 bits without a sign, so comparisons are unsigned: 0 - 1 > 1 is
        // true, as 65535 is greater than 1.
        const int64_t x = *a & 0xFFFF, y = *b & 0xFFFF;
        const auto truth = [](bool v) -> int64_t { return v ? 0xFFFF : 0; };
        if (op == "+") return (x + y) & 0xFFFF;
        if (op == "-") return (x - y) & 0xFFFF;
        if (op == "*") return (x * y) & 0xFFFF;
        if (op == "/" || op == "mod" || op == "%") {
            if (y == 0) throw line_error(line, "a division by 0");
            return op == "/" ? x / y : x % y;
        }
        // A shift by 16 or more leaves nothing of a 16-bit value. The test also keeps the C++
        // shift within its defined range, as y can be up to 65535.
        if (op == "shl" || op == "<<") return y > 15 ? 0 : (x << y) & 0xFFFF;
        if (op == "shr" || op == ">>") return y > 15 ? 0 : x >> y;
        if (op == "and" || op == "&") return x & y;
        if (op == "or" || op == "|") return x | y;
        if (op == "xor") return x ^ y;
        if (op == "&&") return truth(x != 0 && y != 0);
        if (op == "||") return truth(x != 0 || y != 0);
        if (op == "eq" || op == "=" || op == "==") return truth(x == y);
        if (op == "ne" || op == "!=") return truth(x != y);
        if (op == "lt" || op == "<") return truth(x < y);
        if (op == "le" || op == "<=") return truth(x <= y);
        if (op == "gt" || op == ">") return truth(x > y);
        // Whatever is left counts as "at least", so an operator added to the parser needs its
        // branch above this line.
        return truth(x >= y);  // ge, >=
    }

    bool condition(const std::vector<token>& t, std::size_t from, int line) const {
        return constant(t, from, t.size(), line, "the condition") != 0;
    }
    int64_t constant(const std::vector<token>& t, std::size_t from, std::size_t to, int line,
                     const std::string& what) const {
        expression_parser p(t, from, to, line);
        const expression_ptr e = p.whole();
        const auto v = value_of(*e, line);
        // A name that has no value yet ends here too, so what an IF or a REPT uses must be defined
        // above it.
        if (!v) throw line_error(line, what + " depends on an address");
        return *v;
    }

    // The expression in sdas's syntax: its operators, grouped where pasmo's precedence is not
    // sdas's; what sdas has no operator for worked out.
    std::string written(const expression& e, int line) const {
        // Puts parentheses around each operand that has an operator itself, so that sdas's
        // precedence never decides: a + b * 2 becomes a + (b * 2).
        const auto group = [&](const expression& part) {
            const std::string text = written(part, line);
            return compound(part) ? "(" + text + ")" : text;
        };
        // For what sdas cannot express, such as comparisons, && and DEFINED: the value is written
        // in place of the expression, which needs every symbol it uses to be known by now.
        const auto worked_out = [&] {
            const auto v = value_of(e, line);
            if (!v)
                throw line_error(line, "'" + e.op + "' on an address, which sdas cannot work out");
            return number_text(*v, false);
        };
        switch (e.kind) {
            case expression::number:
                return number_text(e.value, e.hex);
            case expression::symbol:
                return e.name;
            case expression::here:
                return ".";
            case expression::defined:
            case expression::condition:
                return worked_out();
            case expression::unary: {
                const std::string& op = e.op;
                if (op == "-") return "-" + group(*e.parts[0]);
                if (op == "+") return written(*e.parts[0], line);
                if (op == "not" || op == "~") return "~" + group(*e.parts[0]);
                // sdas takes an address's high byte with > and its low byte with <, so HIGH and
                // LOW work on labels whose value is not known here.
                if (op == "high") return ">" + group(*e.parts[0]);
                if (op == "low") return "<" + group(*e.parts[0]);
                return worked_out();
            }
            case expression::binary:
                break;
        }
        static const std::map<std::string, std::string> operators = {
            {"+", "+"},   {"-", "-"},    {"*", "*"},   {"/", "/"},    {"mod", "%"},
            {"%", "%"},   {"shl", "<<"}, {"<<", "<<"}, {"shr", ">>"}, {">>", ">>"},
            {"and", "&"}, {"&", "&"},    {"or", "|"},  {"|", "|"},    {"xor", "^"}};
        const auto found = operators.find(e.op);
        // Comparisons, && and || are not in the table and are written as their value.
        if (found == operators.end()) return worked_out();
        return group(*e.parts[0]) + " " + found->second + " " + group(*e.parts[1]);
    }
    // Whether sdas writes the expression with an operator of its own (not as its value).
    static bool compound(const expression& e) {
        static const std::set<std::string> written_as_operators = {
            "+",   "-", "*",  "/", "mod", "%",   "shl", "<<",   "shr", ">>",
            "and", "&", "or", "|", "xor", "not", "~",   "high", "low"};
        return (e.kind == expression::binary || e.kind == expression::unary) &&
               written_as_operators.count(e.op) != 0 &&
               !(e.kind == expression::unary && e.op == "+");
    }
    static std::string number_text(int64_t value, bool hex) {
        if (!hex) return std::to_string(value);
        char text[24];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
        return text;
    }

    std::string expression_text(const std::vector<token>& t, std::size_t from, std::size_t to,
                                int line) const {
        expression_parser p(t, from, to, line);
        return written(*p.whole(), line);
    }

    // One operand of an instruction.
    std::string operand(const std::string& mnemonic, std::size_t index, const std::vector<token>& t,
                        std::size_t from, std::size_t to, int line) const {
        // A name is taken for a register only when it is the whole operand, or all that stands in
        // the parentheses below. It also covers conditions, such as the nz of "jr nz,loop".
        if (to == from + 1 && t[from].kind == token_kind::identifier && is_register(t[from].text))
            return lower(t[from].text);
        const bool bracketed =
            t[from].text == "(" && t[to - 1].text == ")" && closing(t, from) == to - 1;
        if (bracketed) {
            const std::size_t in = from + 1, out = to - 1;
            const std::string first =
                out > in && t[in].kind == token_kind::identifier ? lower(t[in].text) : "";
            if (out == in + 1 && is_register(first)) return "(" + first + ")";
            if ((first == "ix" || first == "iy") && out > in + 1 &&
                (t[in + 1].text == "+" || t[in + 1].text == "-")) {
                // sdas takes an offset that opens with a parenthesis for an address.
                expression_parser p(t, in + 2, out, line);
                const expression_ptr e = p.whole();
                const std::string offset = written(*e, line);
                const bool minus = t[in + 1].text == "-";
                // sdas puts the offset before the register: "(ix+5)" becomes "5(ix)". An offset
                // with operators gets "0+" in front so that it does not open with a parenthesis:
                // "(iy+n*2)" becomes "0+(n * 2)(iy)".
                return (minus          ? "0-(" + offset + ")"
                        : compound(*e) ? "0+(" + offset + ")"
                                       : offset) +
                       "(" + first + ")";
            }
            // For these instructions parentheses around a value mean memory or a port. For others,
            // as in "add a,(2+3)", they merely group, and the operand goes on as a value below.
            static const std::set<std::string> memory = {"ld", "in", "out", "jp", "ex"};
            if (memory.count(mnemonic) != 0) return "(" + expression_text(t, in, out, line) + ")";
        }
        const std::string value = expression_text(t, from, to, line);
        // Targets of jumps and calls, and the numbers of RST and IM, go without the # that marks
        // an immediate value in sdas.
        static const std::set<std::string> addresses = {"jp", "jr", "call", "djnz", "rst", "im"};
        if (addresses.count(mnemonic) != 0) return value;
        // The bit's number, the first operand of these three, also goes without the #.
        if (index == 0 && (mnemonic == "bit" || mnemonic == "set" || mnemonic == "res"))
            return value;
        return "#" + value;
    }
    static std::size_t closing(const std::vector<token>& t, std::size_t open) {
        int depth = 0;
        for (std::size_t k = open; k < t.size(); ++k) {
            if (t[k].text == "(") ++depth;
            if (t[k].text == ")" && --depth == 0) return k;
        }
        // No match: an index past the last token, which operand() can never find equal to its own
        // last one.
        return t.size();
    }

    void put_comment(const split_line& parts) {
        if (parts.has_comment) out_ += ";" + parts.comment + "\n";
    }
    void put(const std::string& code, const split_line& parts) {
        out_ += code;
        // A comment on a line of its own starts at the margin; one after code is set off by a tab.
        if (parts.has_comment) out_ += (code.empty() ? ";" : "\t;") + parts.comment;
        out_ += "\n";
    }
    void put_label(const std::string& label, const split_line& parts, int line) {
        if (label.empty()) return;
        // Comes before any output, so a label defined twice raises its error first.
        define_label(label, line);
        // SDCC puts an underscore before a C name, and the double colon makes the label global, so
        // C code can refer to it as plain `label`.
        if (options_.exported.count(label) != 0) out_ += "_" + label + "::\n";
        out_ += label + ":\n";
        (void)parts;
    }
    void define_label(const std::string& label, int line) {
        // labels_ is kept apart from defined_ for this test: a label may be defined once, while
        // EQU and DEFL may set a name again.
        if (!labels_.insert(label).second)
            throw line_error(line, "the label " + label + " is defined again");
        defined_.insert(label);
    }

    void statement(const std::string& label, const std::string& word, const std::vector<token>& t,
                   std::size_t at, const split_line& parts, int line) {
        if (word == "equ" || word == "defl") {
            if (label.empty()) throw line_error(line, "an " + word + " without its name");
            expression_parser p(t, at + 1, t.size(), line);
            const expression_ptr e = p.whole();
            // A name set again to something that depends on an address loses its old value, which
            // IF would otherwise go on using.
            if (const auto v = value_of(*e, line))
                constants_[label] = *v;
            else
                constants_.erase(label);
            defined_.insert(label);
            // The expression is written with its names and not as its value, so sdas can work out
            // one that depends on addresses. Returning below, before put_label, keeps the name
            // from also becoming a label.
            put(label + " = " + written(*e, line), parts);
            // The double equals sign makes the value global in sdas, as the double colon does for
            // a label.
            if (options_.exported.count(label) != 0) out_ += "_" + label + " == " + label + "\n";
            return;
        }
        put_label(label, parts, line);
        if (word.empty()) {
            // A line with just a label needs nothing more. An empty line is still written, which
            // keeps the source's spacing.
            if (parts.has_comment || label.empty()) put("", parts);
            return;
        }
        const std::vector<std::pair<std::size_t, std::size_t>> spans = operand_spans(t, at + 1);
        if (word == "org") {
            put("\t.org " + expression_text(t, at + 1, t.size(), line), parts);
        } else if (word == "public") {
            std::string names;
            for (const auto& [from, to] : spans)
                names += (names.empty() ? "" : ", ") + t[from].text;
            put("\t.globl " + names, parts);
        } else if (word == "defb" || word == "db" || word == "defm") {
            std::string items;
            for (const auto& [from, to] : spans) {
                // Strings of other lengths than one are spelled out as bytes: "AB",0 gives 65, 66,
                // 0. One of a single character goes through the expression below, as it may be
                // part of a sum.
                if (to == from + 1 && t[from].kind == token_kind::string &&
                    t[from].text.size() != 1) {
                    for (const char c : t[from].text)
                        items += (items.empty() ? "" : ", ") +
                                 std::to_string(static_cast<unsigned char>(c));
                    continue;
                }
                items += (items.empty() ? "" : ", ") + expression_text(t, from, to, line);
            }
            put("\t.db " + items, parts);
        } else if (word == "defw" || word == "dw") {
            std::string items;
            for (const auto& [from, to] : spans)
                items += (items.empty() ? "" : ", ") + expression_text(t, from, to, line);
            put("\t.dw " + items, parts);
        } else if (word == "defs" || word == "ds") {
            // Asked first, because the padding depends on the current address and is best left to
            // sdas's own directive.
            if (const int64_t boundary = alignment(t, spans[0].first, spans[0].second, line)) {
                put("\t.bndry " + std::to_string(boundary), parts);
            } else if (spans.size() == 1) {
                // The count is written as an expression here, so it may depend on addresses.
                put("\t.ds " + expression_text(t, spans[0].first, spans[0].second, line), parts);
            } else {
                // With a fill value the bytes are written out one by one, so the count must be
                // known now: a count of 3 with the fill 0xFF gives 0xFF three times.
                const int64_t count =
                    constant(t, spans[0].first, spans[0].second, line, "DEFS's count");
                const std::string fill = expression_text(t, spans[1].first, spans[1].second, line);
                std::string items;
                for (int64_t k = 0; k < count; ++k) items += (k == 0 ? "" : ", ") + fill;
                // No bytes means no .db at all; just the line's comment, if any, is kept.
                put(count == 0 ? "" : "\t.db " + items, parts);
            }
        } else if (word == "incbin") {
            throw line_error(line, "INCBIN is not translated");
        } else if (is_mnemonic(word)) {
            std::string text = "\t" + word;
            for (std::size_t k = 0; k < spans.size(); ++k)
                text += (k == 0 ? "\t" : ",") +
                        operand(word, k, t, spans[k].first, spans[k].second, line);
            put(text, parts);
        } else {
            // As an unknown first word is taken for a label, it is often the second word that is
            // reported: in "foo bar" that is bar.
            throw line_error(line, "'" + t[at].text + "' is no instruction, directive or macro");
        }
    }

    // The boundary N of a DEFS that pads to it, (N - ($ AND (N - 1))) AND (N - 1) with N a
    // power of two, which sdas writes as .bndry; 0 for another DEFS.
    int64_t alignment(const std::vector<token>& t, std::size_t from, std::size_t to,
                      int line) const {
        expression_parser p(t, from, to, line);
        const expression_ptr e = p.whole();
        // Works each part out, so N may be written as a number or as a constant defined above.
        const auto constant_of = [&](const expression& part) { return value_of(part, line); };
        const auto is_and = [](const expression& x) {
            return x.kind == expression::binary && (x.op == "and" || x.op == "&");
        };
        // The tests go from the outside in, for example (256 - ($ and 255)) and 255: the outer
        // mask is 255, the difference starts from 256, and the inner AND has $ on its left and 255
        // again. At 8003h this pads 253 bytes, up to 8100h.
        if (!is_and(*e)) return 0;
        const auto mask = constant_of(*e->parts[1]);
        const expression& difference = *e->parts[0];
        if (!mask || difference.kind != expression::binary || difference.op != "-") return 0;
        const auto boundary = constant_of(*difference.parts[0]);
        const expression& offset = *difference.parts[1];
        // N must be the mask plus 1 and share no bit with it, which holds for powers of two: 256
        // and 255 pass, 6 and 5 do not. An inner mask without a known value compares as different
        // and also gives 0.
        if (!boundary || *boundary != *mask + 1 || (*boundary & *mask) != 0 || !is_and(offset) ||
            offset.parts[0]->kind != expression::here || constant_of(*offset.parts[1]) != *mask)
            return 0;
        return *boundary;
    }

    // A reference to the caller's options, which must outlive the translator.
    const sdas_translation& options_;
    std::map<std::string, macro_definition> macros_;
    // Holds just the names with a known value. A name missing here is an address or not defined
    // yet, and value_of then gives nothing.
    std::map<std::string, int64_t> constants_;
    // defined_ has the defines, the names of EQU and DEFL, and the labels, for DEFINED; labels_
    // has the labels alone, to find repeated ones.
    std::set<std::string> defined_, labels_;
    // Numbers the LOCAL names. It must not go back during a source, or two expansions would write
    // the same label.
    int locals_ = 0;
    std::string out_;
};

}  // namespace

std::string sdas_source(std::string_view pasmo_source, const sdas_translation& translation) {
    translator t(translation);
    // The includes are all read before the first line runs, so even a file named after END is
    // fetched. An error leaves as an exception, without a partial result.
    t.run_source(t.lines_of(pasmo_source, 0));
    return t.text();
}

}  // namespace vistrel
