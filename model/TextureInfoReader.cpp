/*
 * Reads the JSON of a raster picture into a TextureInfo in one forward pass, then checks the
 * numbers against each other. Cursor walks the bytes and keeps the first error, Members adds
 * member names and type checks on top, and the read functions map names to fields. A caller peeks
 * at the kind of a value and then calls the matching read, which relies on that peek. An error
 * moves the cursor to the end of the text, so the loops stop by themselves and ok() tells an error
 * from a normal close.
 */
#include "model/TextureInfoReader.h"

#include "platform/limits.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace Tintora1 {

namespace {

// A strict reader of one JSON text, read straight into the picture's members: no tree of
// values is built. It accepts exactly the JSON texts a conforming parser accepts (UTF-8
// checked, escapes decoded, nothing after the document but white space) and tells an
// integer from a fraction as the typed reads need.
class Cursor {
public:
    // The cursor only points into `text`, which must outlive it. begin_ stays in front of a
    // byte-order mark, so the offsets in error texts count its three bytes as well.
    explicit Cursor(std::string_view text)
        : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {
        // A byte-order mark is not JSON, but editors write one.
        if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
    }

    // The order matters: Members::null uses the value as an index into its table of names, with
    // Bad last because it never gets that far.
    enum class Kind { Null, Boolean, Number, String, Object, Array, Bad };

    // What the next value is, white space skipped; Bad (with the error set) when no value starts here.
    Kind peek() {
        skipSpace();
        if (p_ == end_) {
            syntax("a value");
            return Kind::Bad;
        }
        // One character decides the kind without being consumed. A misspelt word such as "nul"
        // still counts as Null here and fails in the read that follows.
        switch (*p_) {
        case 'n':
            return Kind::Null;
        case 't':
        case 'f':
            return Kind::Boolean;
        case '"':
            return Kind::String;
        case '{':
            return Kind::Object;
        case '[':
            return Kind::Array;
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))
                return Kind::Number;
            syntax("a value");
            return Kind::Bad;
        }
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Records the first failure; the reader stops there.
    bool fail(std::string why) {
        // Later failures are mostly consequences of the first, so its message is kept. With p_ at
        // the end each further read fails as well, and the constant false lets callers write
        // `return fail(...)`.
        if (error_.empty())
            error_ = std::move(why);
        p_ = end_;
        return false;
    }

    bool readNull() { return literal("null"); }
    bool readBoolean(bool& out) {
        // Needs a preceding peek() that answered Boolean, as p_ is dereferenced unchecked. `out`
        // is set before the word is verified, so it means nothing when the result is false.
        if (*p_ == 't') {
            out = true;
            return literal("true");
        }
        out = false;
        return literal("false");
    }

    // A number: `integer` when it has neither fraction nor exponent and fits 64 bits; its
    // text for error messages either way.
    struct Number {
        bool integer = false;
        bool negative = false;
        // The absolute value, with the sign kept apart in `negative`; it is meaningful only when
        // `integer` is true.
        uint64_t magnitude = 0;
        std::string_view text;
    };
    bool readNumber(Number& out) {
        const char* start = p_;
        out = Number{};
        if (p_ < end_ && *p_ == '-') {
            out.negative = true;
            ++p_;
        }
        if (p_ == end_ || *p_ < '0' || *p_ > '9')
            return syntax("a digit");
        const char* digits = p_;
        // A leading zero is the whole integer part. For "012" the number ends after the 0, and the
        // 1 then fails as a missing comma, bracket or end of text.
        if (*p_ == '0')
            ++p_;
        else
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        const char* digitsEnd = p_;
        // Set by the notation and not by the value: 1.0 and 1e2 both count as fractions and are
        // refused where an integer is expected.
        bool fraction = false;
        if (p_ < end_ && *p_ == '.') {
            fraction = true;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9')
                return syntax("a digit after the decimal point");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            fraction = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9')
                return syntax("a digit in the exponent");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        out.text = std::string_view(start, static_cast<size_t>(p_ - start));
        if (!fraction) {
            // Above 18446744073709551615 from_chars reports overflow. `integer` then stays false
            // but the read succeeds, because the text is still correct JSON; Members::integer
            // turns it into a range error.
            const auto [end, ec] = std::from_chars(digits, digitsEnd, out.magnitude);
            out.integer = ec == std::errc() && end == digitsEnd;
        }
        return true;
    }

    // Past printable ASCII other than the quote and the backslash.
    void skipPlain() {
        // Stops at the first byte that needs a decision: the quote, a backslash, a control
        // character or the start of a UTF-8 sequence.
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                return;
            ++p_;
        }
    }

    // A string, escapes decoded; `out` then views either the input or `buffer`.
    bool readString(std::string_view& out, std::string& buffer) {
        ++p_; // the opening quote
        const char* start = p_;
        // Plain printable ASCII up to the closing quote needs no copy.
        skipPlain();
        // On this path `out` points into the input and `buffer` is left alone. On the slow path it
        // points into `buffer`, so the view lasts only until that buffer is used again.
        if (p_ < end_ && *p_ == '"') {
            out = std::string_view(start, static_cast<size_t>(p_ - start));
            ++p_;
            return true;
        }
        // Something needs decoding or checking: keep the plain part already passed and build the
        // rest of the string in the buffer.
        buffer.assign(start, static_cast<size_t>(p_ - start));
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                out = buffer;
                return true;
            }
            if (c < 0x20)
                return fail("control character in a string at byte " + offset());
            if (c == '\\') {
                if (!escape(buffer))
                    return false;
                continue;
            }
            if (c >= 0x80) {
                // The sequence is copied as it stands once its length is known to be valid; 0
                // means that it is not UTF-8.
                const size_t length = utf8Length();
                if (length == 0)
                    return fail("invalid UTF-8 in a string at byte " + offset());
                buffer.append(p_, length);
                p_ += length;
                continue;
            }
            // A run of plain characters at once.
            const char* run = p_;
            // The byte at p_ is known to be plain here, so this moves on by at least one byte and
            // the loop cannot stall.
            skipPlain();
            buffer.append(run, static_cast<size_t>(p_ - run));
        }
        return fail("unterminated string");
    }

    // Object members: begin, then member() until it answers false (at the closing brace or
    // on an error; ok() tells which).
    bool beginObject() {
        ++p_;
        first_ = true;
        return true;
    }
    bool member(std::string_view& key) {
        skipSpace();
        // Tested before the comma, so "{}" closes at once. After a comma a name is required, which
        // is what refuses the trailing comma in {"a":1,}.
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return false;
        }
        if (!first_) {
            if (p_ == end_ || *p_ != ',')
                return syntax("',' or '}'");
            ++p_;
            skipSpace();
        }
        first_ = false;
        if (p_ == end_ || *p_ != '"')
            return syntax("a member name");
        // The key may view keyBuffer_, which the next member() call can overwrite, and so can one
        // made for a nested object. Callers must finish with the key before that.
        if (!readString(key, keyBuffer_))
            return false;
        skipSpace();
        if (p_ == end_ || *p_ != ':')
            return syntax("':'");
        ++p_;
        return true;
    }
    // Array elements: begin, then element() until it answers false.
    bool beginArray() {
        ++p_;
        first_ = true;
        return true;
    }
    bool element() {
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return false;
        }
        if (!first_) {
            if (p_ == end_ || *p_ != ',')
                return syntax("',' or ']'");
            // A closing bracket right after the comma is not noticed here: for "[1,]" the answer
            // is true and the caller's next peek() fails on the bracket.
            ++p_;
        }
        first_ = false;
        return true;
    }
    // After a nested value, the enclosing container is not at its first item any more.
    void notFirst() { first_ = false; }

    // Checks and passes over any value, however deeply nested, without recursion.
    bool skipValue() {
        // Takes the place of a call stack: it holds the closing bracket due for each open
        // container, innermost last. For [1,{"a":2}] it grows to "]}" while the 2 is read and is
        // empty again at the end, so deep nesting costs heap memory and not stack.
        std::vector<char> open;
        std::string scratch;
        do {
            const Kind kind = peek();
            switch (kind) {
            case Kind::Bad:
                return false;
            case Kind::Null:
                if (!readNull())
                    return false;
                break;
            case Kind::Boolean: {
                bool b;
                if (!readBoolean(b))
                    return false;
                break;
            }
            case Kind::Number: {
                Number n;
                if (!readNumber(n))
                    return false;
                break;
            }
            case Kind::String: {
                std::string_view s;
                if (!readString(s, scratch))
                    return false;
                break;
            }
            case Kind::Object:
            case Kind::Array:
                // Only the opening bracket is consumed. The loop below then either closes an empty
                // container or moves up to its first item.
                open.push_back(*p_ == '{' ? '}' : ']');
                ++p_;
                first_ = true;
                break;
            }
            // Close what ends here, then move to the next item of the innermost container.
            while (!open.empty()) {
                skipSpace();
                if (p_ < end_ && *p_ == open.back()) {
                    ++p_;
                    open.pop_back();
                    // The container just closed was itself an item of the one around it, so that
                    // one now needs a comma before its next item. Going round again lets several
                    // brackets close in a row, as in "]]}".
                    first_ = false;
                    continue;
                }
                // The first item follows the opening bracket directly; each later one must be
                // preceded by a comma.
                if (!first_) {
                    if (p_ == end_ || *p_ != ',')
                        return syntax(open.back() == '}' ? "',' or '}'" : "',' or ']'");
                    ++p_;
                    skipSpace();
                }
                first_ = false;
                // In an object the name and colon are consumed here, so the outer loop always
                // starts at a value, in objects and arrays alike.
                if (open.back() == '}') {
                    if (p_ == end_ || *p_ != '"')
                        return syntax("a member name");
                    std::string_view key;
                    if (!readString(key, scratch))
                        return false;
                    skipSpace();
                    if (p_ == end_ || *p_ != ':')
                        return syntax("':'");
                    ++p_;
                }
                break;
            }
        } while (!open.empty());
        return ok();
    }

    // Nothing but white space may follow the document.
    bool finish() {
        skipSpace();
        if (p_ != end_)
            return syntax("the end of the text");
        return ok();
    }

    // Counts from 1. Error texts must be built before fail() runs, since it moves p_ to the end.
    std::string offset() const { return std::to_string(p_ - begin_ + 1); }

private:
    const char* p_;
    const char* begin_;
    const char* end_;
    std::string error_;
    std::string keyBuffer_;
    bool first_ = true;

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    // Tells a text that breaks off from one with a wrong character, because a byte offset helps
    // only in the second case.
    bool syntax(const char* expected) {
        if (p_ == end_)
            return fail(std::string("unexpected end of the text; expected ") + expected);
        return fail("syntax error at byte " + offset() + ": expected " + expected);
    }
    // `word` must come from a string literal, as the error path reads word.data() up to its
    // terminating zero. Only the word itself is compared: in "nullx" the x is left for the next
    // read to refuse.
    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return syntax(word.data());
        p_ += word.size();
        return true;
    }
    // Length of the valid UTF-8 sequence at p_, 0 when it is not one (overlong forms,
    // surrogates and code points past U+10FFFF are not).
    size_t utf8Length() const {
        const auto at = [&](size_t i) { return static_cast<unsigned char>(p_[i]); };
        const size_t left = static_cast<size_t>(end_ - p_);
        const unsigned char c = at(0);
        // Checks the remaining length before looking at the byte, so a sequence cut off by the end
        // of the text is invalid and not read past.
        auto cont = [&](size_t i) { return i < left && (at(i) & 0xC0) == 0x80; };
        // C0 and C1 are missing from the range because they could only start overlong forms of
        // ASCII characters.
        if (c >= 0xC2 && c <= 0xDF)
            return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2))
                return 0;
            // The second byte settles the special cases: after E0 a value below A0 would be
            // overlong, and after ED a value from A0 up would be a surrogate. E2 82 AC passes with
            // length 3, ED A0 80 does not.
            if ((c == 0xE0 && at(1) < 0xA0) || (c == 0xED && at(1) >= 0xA0))
                return 0;
            return 3;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3))
                return 0;
            // The same idea for four bytes: F0 needs at least 90 to avoid an overlong form, and F4
            // must stay below 90 to remain within U+10FFFF.
            if ((c == 0xF0 && at(1) < 0x90) || (c == 0xF4 && at(1) >= 0x90))
                return 0;
            return 4;
        }
        return 0;
    }
    bool hex4(uint32_t& out) {
        if (end_ - p_ < 4)
            return fail("unterminated \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0x00E9. The digit
            // is consumed before it is judged, so the offset in the error is that of the byte
            // after it.
            const char c = *p_++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return fail("bad \\u escape at byte " + offset());
        }
        return true;
    }
    bool escape(std::string& out) {
        ++p_; // the backslash
        // A backslash as the last byte of the text has nothing to escape, and reading on would
        // pass the end.
        if (p_ == end_)
            return fail("unterminated string");
        const char c = *p_++;
        switch (c) {
        case '"':
            out.push_back('"');
            return true;
        case '\\':
            out.push_back('\\');
            return true;
        case '/':
            out.push_back('/');
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return fail("bad escape at byte " + offset());
        }
        uint32_t code = 0;
        if (!hex4(code))
            return false;
        // A low half is accepted only directly after a high half, which is handled below; on its
        // own it is no character and has no UTF-8 form.
        if (code >= 0xDC00 && code <= 0xDFFF)
            return fail("lone low surrogate at byte " + offset());
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                return fail("high surrogate without its low half at byte " + offset());
            p_ += 2;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("high surrogate without its low half at byte " + offset());
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        // Encodes the code point as UTF-8, the lowest six bits in the last byte. 0xE9 takes the
        // two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        return true;
    }
};

using Kind = Cursor::Kind;

// How a value is named in error texts, as the other readers name it: "the fraction 2.5",
// "true", "null", "a string", "an object". Reads the value (to report its number).
std::string describe(Cursor& in, Kind kind) {
    // Only booleans and numbers are consumed. For the other kinds the cursor stays in front of the
    // value, which matters to a caller that wants to read on.
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Boolean: {
        bool b = false;
        in.readBoolean(b);
        return b ? "true" : "false";
    }
    case Kind::Number: {
        Cursor::Number n;
        // The number itself was malformed. The cursor has kept that error, so whatever the caller
        // reports next does not replace it.
        if (!in.readNumber(n))
            return "a number";
        return n.integer ? std::string(n.text) : "the fraction " + std::string(n.text);
    }
    case Kind::String:
        return "a string";
    case Kind::Object:
        return "an object";
    case Kind::Array:
        return "an array";
    case Kind::Bad:
        break;
    }
    return "nothing";
}

// Reading of one object's members; `what` names it in errors ("TextureInfo", "PartsList[3]").
class Members {
public:
    // Holds a reference to the shared cursor, so readers for nested objects continue at the same
    // place in the text and share its error state.
    Members(Cursor& in, std::string what) : in_(in), what_(std::move(what)) {}

    bool fail(std::string_view key, const std::string& why) {
        return in_.fail(what_ + "." + std::string(key) + ": " + why);
    }
    bool wrongType(std::string_view key, Kind kind, const char* expected) {
        // Must come before fail(), which moves the cursor to the end and would leave no number to
        // describe.
        const std::string found = describe(in_, kind);
        return fail(key, std::string("expected ") + expected + ", found " + found);
    }

    bool integer(std::string_view key, int32_t& out, int64_t min = std::numeric_limits<int32_t>::min(),
                 int64_t max = std::numeric_limits<int32_t>::max()) {
        const Kind kind = in_.peek();
        // For Bad the error is already set by peek(), so the result is plain false; the other
        // kinds get a message naming the member.
        if (kind != Kind::Number)
            return kind != Kind::Bad && wrongType(key, kind, "an integer");
        Cursor::Number n;
        if (!in_.readNumber(n))
            return false;
        if (!n.integer) {
            // Past 64 bits a conforming parser keeps only a floating-point value.
            const bool huge = n.text.find_first_of(".eE") == std::string_view::npos;
            return fail(key, huge ? "integer " + std::string(n.text) + " out of range"
                                  : "expected an integer, found the fraction " + std::string(n.text));
        }
        // min <= 0 <= max for every member read here.
        const bool inRange = n.negative ? n.magnitude <= static_cast<uint64_t>(-min)
                                        : n.magnitude <= static_cast<uint64_t>(max);
        if (!inRange)
            return fail(key, "integer " + std::string(n.text) + " out of range");
        // Negated in 64 bits because 2147483648, the magnitude of the smallest int32_t, does not
        // fit in 32 bits as a positive number. With a minimum of 0 only "-0" passes the negative
        // test, and it gives 0.
        out = n.negative ? static_cast<int32_t>(-static_cast<int64_t>(n.magnitude))
                         : static_cast<int32_t>(n.magnitude);
        return true;
    }
    bool boolean(std::string_view key, bool& out) {
        const Kind kind = in_.peek();
        if (kind != Kind::Boolean)
            return kind != Kind::Bad && wrongType(key, kind, "a boolean");
        return in_.readBoolean(out);
    }
    // Text or null (none).
    bool text(std::string_view key, std::optional<std::string>& out) {
        const Kind kind = in_.peek();
        if (kind == Kind::Null) {
            out.reset();
            return in_.readNull();
        }
        if (kind != Kind::String)
            return kind != Kind::Bad && wrongType(key, kind, "a string");
        std::string_view value;
        if (!in_.readString(value, buffer_))
            return false;
        // Copies the text, since the view may point into buffer_, which the next text member
        // overwrites.
        out.emplace(value);
        return true;
    }
    // Members computed at run time: the file may only leave them out or give null.
    bool null(std::string_view key) {
        const Kind kind = in_.peek();
        if (kind == Kind::Null)
            return in_.readNull();
        if (kind == Kind::Bad)
            return false;
        const char* names[] = {"null", "boolean", "number", "string", "object", "array"};
        // The value itself is not read, so the message names its kind without showing a number.
        return fail(key, std::string("expected null, found ") + names[static_cast<int>(kind)]);
    }

    Cursor& in() { return in_; }
    const std::string& what() const { return what_; }

private:
    Cursor& in_;
    std::string what_;
    std::string buffer_;
};

// Opens an object member (true, cursor inside it), or passes over null (false, `present`
// false); an error when it is neither.
bool openObject(Members& parent, std::string_view key, bool& present) {
    // True covers an opened object only: null also returns true when it was read properly, with
    // `present` false. Callers therefore test both and then ask ok() whether it was null or an
    // error.
    Cursor& in = parent.in();
    const Kind kind = in.peek();
    present = false;
    if (kind == Kind::Null)
        return in.readNull();
    if (kind != Kind::Object)
        return kind != Kind::Bad && parent.wrongType(key, kind, "an object");
    present = true;
    return in.beginObject();
}

// Nested objects may be null, which leaves the member as it was.
bool readPosition(Members& parent, std::string_view key, Vec2& out) {
    bool present = false;
    if (!openObject(parent, key, present) || !present)
        return parent.in().ok();
    Cursor& in = parent.in();
    Members reader(in, parent.what() + "." + std::string(key));
    // Works on a copy: a coordinate missing from the object keeps its former value, and `out` is
    // untouched if reading fails halfway.
    Vec2 value = out;
    std::string_view name;
    while (in.member(name)) {
        const bool read = name == "x"   ? reader.integer(name, value.x)
                          : name == "y" ? reader.integer(name, value.y)
                                        : in.skipValue();
        if (!read)
            break;
    }
    // An empty object "{}" leaves the shared first-item flag set. Without this call the enclosing
    // object would accept its next member without a comma.
    in.notFirst();
    if (!in.ok())
        return false;
    out = value;
    return true;
}

bool readColor(Members& parent, std::string_view key, plat::Color32& out) {
    bool present = false;
    if (!openObject(parent, key, present) || !present)
        return parent.in().ok();
    Cursor& in = parent.in();
    Members reader(in, parent.what() + "." + std::string(key));
    // Full integers, because Members::integer writes int32_t. The limit of 0 to 255 below makes
    // the narrowing at the end lossless; channels that are not given keep their former value.
    int32_t r = out.r, g = out.g, b = out.b, a = out.a;
    std::string_view name;
    while (in.member(name)) {
        int32_t* channel = name == "r"   ? &r
                           : name == "g" ? &g
                           : name == "b" ? &b
                           : name == "a" ? &a
                                         : nullptr;
        // An unknown member is passed over but still checked as JSON, so extra members do no harm
        // while broken ones are refused.
        if (!(channel ? reader.integer(name, *channel, 0, 255) : in.skipValue()))
            break;
    }
    in.notFirst();
    if (!in.ok())
        return false;
    out = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
           static_cast<uint8_t>(a)};
    return true;
}

// Reads one region straight into `part`. Members may come in any order and may be absent, which
// leaves the field as it was; if an integer or text member is repeated, the last one counts.
bool readPart(Cursor& in, size_t index, Part& part) {
    const Kind kind = in.peek();
    const std::string what = "PartsList[" + std::to_string(index) + "]";
    if (kind != Kind::Object) {
        if (kind == Kind::Bad)
            return false;
        const std::string found = describe(in, kind);
        return in.fail(what + ": expected an object, found " + found);
    }
    in.beginObject();
    Members reader(in, what);
    std::string_view key;
    while (in.member(key)) {
        bool read = true;
        if (key == "PartId")
            read = reader.integer(key, part.PartId);
        else if (key == "MaxR")
            read = reader.integer(key, part.MaxR);
        else if (key == "CenterPoint")
            read = readPosition(reader, key, part.CenterPoint);
        else if (key == "ColorId")
            read = reader.integer(key, part.ColorId);
        else if (key == "PartColor")
            read = readColor(reader, key, part.PartColor);
        else if (key == "PartStartPoint")
            read = readPosition(reader, key, part.PartStartPoint);
        else if (key == "PartWidth")
            read = reader.integer(key, part.PartWidth);
        else if (key == "PartHeight")
            read = reader.integer(key, part.PartHeight);
        else if (key == "PosXMin")
            read = reader.integer(key, part.PosXMin);
        else if (key == "PosXMax")
            read = reader.integer(key, part.PosXMax);
        else if (key == "PosYMin")
            read = reader.integer(key, part.PosYMin);
        else if (key == "PosYMax")
            read = reader.integer(key, part.PosYMax);
        else if (key == "Base64Str")
            read = reader.text(key, part.Base64Str);
        else if (key == "NumberSize")
            read = reader.integer(key, part.NumberSize);
        else if (key == "PixelsVectors" || key == "Geom")
            read = reader.null(key);
        else if (key == "ColorIndex")
            read = readColor(reader, key, part.ColorIndex);
        else if (key == "GeomIndex")
            read = reader.integer(key, part.GeomIndex);
        else if (key == "isColored")
            read = reader.boolean(key, part.isColored);
        else
            read = in.skipValue();
        // The cursor already holds the reason; ok() below passes the failure on.
        if (!read)
            break;
    }
    in.notFirst();
    return in.ok();
}

bool readParts(Cursor& in, std::vector<Part>& parts) {
    parts.clear();
    in.beginArray();
    while (in.element()) {
        // Tested before the element is added, so a list of exactly the limit is accepted and the
        // first region beyond it ends the read, without going through the rest of an oversized
        // array.
        if (parts.size() == plat::limits::regions)
            return in.fail("PartsList: more than the limit of " + std::to_string(plat::limits::regions) +
                           " regions");
        parts.emplace_back();
        // The reference to the new element stays valid during the call, as the vector does not
        // grow until the next round.
        if (!readPart(in, parts.size() - 1, parts.back()))
            return false;
        in.notFirst();
    }
    in.notFirst();
    return in.ok();
}

// Filling writes pixel (x, y) of a TexWidth x TexHeight buffer: a box outside it would
// write outside the buffer.
bool checkBox(const TextureInfo& info, const Part& part, size_t index, std::string& error) {
    // A region with no width or no height covers no pixels, so its start point is not examined.
    if (part.PartWidth <= 0 || part.PartHeight <= 0) {
        return true;
    }
    // 64-bit sums, since a start and a size near the int32_t maximum would overflow. With TexWidth
    // 1024, a start of 1000 allows a width of 24 but not 25.
    const int64_t x0 = part.PartStartPoint.x, y0 = part.PartStartPoint.y;
    if (x0 < 0 || y0 < 0 || x0 + part.PartWidth > info.TexWidth || y0 + part.PartHeight > info.TexHeight) {
        error = "PartsList[" + std::to_string(index) + "]: box " + std::to_string(part.PartWidth) + " x " +
                std::to_string(part.PartHeight) + " at " + part.PartStartPoint.ToString() +
                " lies outside the " + std::to_string(info.TexWidth) + " x " +
                std::to_string(info.TexHeight) + " picture";
        return false;
    }
    return true;
}

} // namespace

// Most members are written to `out` as they are read, so after a false result it may be partly
// filled and must not be used as a picture.
bool ReadRasterTextureInfo(std::string_view json, TextureInfo& out, std::string& error) {
    Cursor in(json);
    const Kind top = in.peek();
    if (top != Kind::Object) {
        if (top == Kind::Bad) {
            error = "texture info is not JSON: " + in.error();
            return false;
        }
        // A text that is JSON but no object still says so. Describing reads a boolean or a
        // number; anything else is passed over after.
        const bool container = top != Kind::Boolean && top != Kind::Number;
        const std::string found = describe(in, top);
        // The rest of the text is checked first, so "[1," is reported as broken JSON while "[1]"
        // is reported as the wrong type.
        if (!in.ok() || (container && !in.skipValue()) || !in.finish()) {
            error = "texture info is not JSON: " + in.error();
            return false;
        }
        error = "TextureInfo: expected an object, found " + found;
        return false;
    }
    in.beginObject();
    Members reader(in, "TextureInfo");
    std::vector<Part> parts;
    std::optional<std::string> name;
    // `parsed` only receives the value of IsParseParts, so that a wrong type is still an error; it
    // is not used afterwards.
    bool hasName = false, parsed = false;
    std::string_view key;
    while (in.member(key)) {
        bool read = true;
        if (key == "Name") {
            read = reader.text(key, name);
            hasName = true;
        } else if (key == "TexWidth") {
            read = reader.integer(key, out.TexWidth);
        } else if (key == "TexHeight") {
            read = reader.integer(key, out.TexHeight);
        } else if (key == "SVGStr") {
            read = reader.text(key, out.SVGStr);
        } else if (key == "IsPureVector") {
            read = reader.boolean(key, out.IsPureVector);
        } else if (key == "SVGWidth") {
            read = reader.integer(key, out.SVGWidth);
        } else if (key == "SVGHeight") {
            read = reader.integer(key, out.SVGHeight);
        } else if (key == "RecolorPng" || key == "SVGGeometry" || key == "List_PureVectorGeometrys") {
            read = reader.null(key);
        } else if (key == "IsParseParts") {
            read = reader.boolean(key, parsed);
        } else if (key == "PartsList") {
            const Kind kind = in.peek();
            if (kind == Kind::Null) {
                // Null counts as an empty list, and also discards the regions of an earlier
                // PartsList member in the same object.
                parts.clear();
                read = in.readNull();
            } else if (kind == Kind::Array) {
                read = readParts(in, parts);
            } else {
                read = kind != Kind::Bad && reader.wrongType(key, kind, "an array");
            }
        } else {
            read = in.skipValue();
        }
        if (!read)
            break;
    }
    in.notFirst();
    // Text after the closing brace is looked for only if the object itself was read without an
    // error.
    if (in.ok())
        in.finish();
    if (!in.ok()) {
        const std::string& why = in.error();
        // Type and content failures name the member; anything else is a broken text.
        const bool named = why.rfind("TextureInfo.", 0) == 0 || why.rfind("PartsList", 0) == 0;
        error = named ? why : "texture info is not JSON: " + why;
        return false;
    }
    // A null name becomes an empty one, whereas a missing member leaves the name that `out` had
    // before.
    if (hasName)
        out.Name = name.value_or("");
    // Pixel lists are never in the file, whatever it claims about them.
    out.IsParseParts = false;
    out.PartsList = std::move(parts);
    // The checks from here on wait for the end of the object because TexWidth and TexHeight may
    // follow PartsList in the text.
    if (out.TexWidth > plat::limits::pictureSide || out.TexHeight > plat::limits::pictureSide) {
        error = "picture of " + std::to_string(out.TexWidth) + " x " + std::to_string(out.TexHeight) +
                " pixels, larger than the " + std::to_string(plat::limits::pictureSide) + " pixel canvas";
        return false;
    }
    const size_t count = out.PartsList.size();
    // Stops at the first region that fails, and the message carries its position in the list,
    // counted from 0 like the ones given during reading.
    for (size_t i = 0; i < count; ++i) {
        Part& part = out.PartsList[i];
        if (!checkBox(out, part, i, error))
            return false;
        // Palette numbers are dense from 1, so none can pass the number of regions (0 is a
        // document that leaves them out); anything else would show as a palette button "-5".
        if (part.ColorId < 0 || static_cast<size_t>(part.ColorId) > count) {
            error = "PartsList[" + std::to_string(i) + "]: ColorId " + std::to_string(part.ColorId) +
                    " outside 0.." + std::to_string(count);
            return false;
        }
        std::string maskError;
        // CheckMask knows nothing of the list, so the position is put in front of its reason here.
        if (!part.CheckMask(maskError)) {
            error = "PartsList[" + std::to_string(i) + "]: " + maskError;
            return false;
        }
    }
    return true;
}

} // namespace Tintora1
