// AutoLISP text read as AutoLISP reads it, fed in slices: comments dropped,
// strings with their escapes resolved, symbols lower-cased, lists built into
// forms. Memory stays flat: the tokenizer carries only an unfinished token,
// and the reader only the top-level form being read, up to a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scan {

struct LispNode {
    enum class Kind : std::uint8_t { List, Symbol, String, Integer, Real };
    Kind kind = Kind::List;
    bool quoted = false;     // a (quote x) the reader made of 'x
    std::uint32_t line = 0;  // 1-based; 0 where the line is not known (after a gap)
    std::uint64_t offset = 0;
    std::int64_t integer = 0;
    std::string text;  // a symbol lower-cased, a string as its escapes spell it
    std::vector<LispNode> items;

    // The length first: most symbols are told apart without comparing text.
    template <std::size_t N>
    bool IsSymbol(const char (&name)[N]) const {
        return kind == Kind::Symbol && text.size() == N - 1 && text.compare(0, N - 1, name) == 0;
    }
};

// Byte range [start, end) of a top-level form and the lines it spans.
struct FormSpan {
    std::uint64_t start = 0, end = 0;
    std::uint32_t firstLine = 0, lastLine = 0;  // 0: not known (after a gap)
    bool unclosed = false;  // its closing parenthesis never came (end of text, or a gap)

    // What the analysis (LispActs) found of a form it lists: cut is true
    // when the form is wholly the acts' own, so that taking its bytes out
    // leaves the rest of the file working as it did; else other shows the
    // first statement of other code in it (or why it cannot be told).
    bool cut = false;
    std::string other;
    // A form that holds no act but goes with the forms cut out, as it would
    // fail without them: what ties it to them ("calls s::spread", "writes to
    // the file an act opened", "closes that file").
    std::string companion;
};

class LispSink {
public:
    virtual ~LispSink() = default;
    // A top-level list, or a piece of one too large to be held whole.
    virtual void Form(const LispNode& form) = 0;
    // The top-level list that the pieces since the last call belong to ends.
    virtual void TopLevelEnd(const FormSpan& span) = 0;
};

class LispReader {
public:
    // A top-level form held larger than this is handed on in pieces.
    static constexpr std::size_t kFormBound = 256 * 1024;
    // Longer strings and symbols are cut to this length.
    static constexpr std::size_t kTokenBound = 64 * 1024;
    // Lists nested deeper than this are read as part of the list around them.
    static constexpr int kDepthBound = 200;

    explicit LispReader(LispSink& sink, std::uint32_t firstLine = 1)
        : sink_(sink), line_(firstLine) {}

    void Feed(const char* data, std::size_t n);
    // The bytes up to offset are not fed: what was being read ends here, and
    // reading starts again after the next line break. Lines are not known after.
    void Gap(std::uint64_t offset);
    void Finish();

    std::uint64_t Offset() const { return offset_; }

private:
    enum class State : std::uint8_t {
        Between,
        Symbol,
        String,
        Escape,
        Octal,
        Semicolon,  // ";" read: a line comment, or ";|" a block comment
        LineComment,
        BlockComment,
        BlockBar,  // "|" read in a block comment: "|;" ends it
        SkipLine,  // after a gap
    };
    void Step(char c);
    // The characters at data that the state takes without a change: how
    // many were taken (0 when the first one needs Step).
    std::size_t Run(const char* data, std::size_t n);
    void StartToken(State s);
    void EndSymbol();
    void EndString();
    void Add(LispNode&& node);
    void Open();
    void Close();
    void CloseAll();
    void Spill();
    void EndTopLevel(std::uint64_t end);

    LispSink& sink_;
    State state_ = State::Between;
    std::string token_;
    std::uint32_t tokenLine_ = 0;
    std::uint64_t tokenOffset_ = 0;
    int octal_ = 0, octalDigits_ = 0;
    std::uint32_t line_;
    std::uint64_t offset_ = 0;
    std::vector<LispNode> open_;  // the lists being read, outermost first
    int deepLists_ = 0;           // lists opened past kDepthBound
    std::size_t held_ = 0;        // about how much the open lists hold
    bool inTopLevel_ = false;
    std::uint64_t end_ = 0;  // where the datum being added ends
    FormSpan top_;
};

}  // namespace scan
