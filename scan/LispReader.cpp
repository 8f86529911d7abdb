/*
 * Turns AutoLISP text, fed in slices of any size, into LispNode trees for a LispSink. Feed splits
 * each slice between Run, which takes whole stretches that leave the state as it is, and Step, a
 * character-at-a-time state machine over comments, strings, escapes and symbols. Finished tokens
 * go through EndSymbol or EndString to Add, which puts them in the innermost list on open_; a
 * finished top-level list goes to the sink's Form and then TopLevelEnd. Gap and Finish close
 * whatever is still open, so Finish must follow the last Feed for a trailing token or unclosed
 * list to reach the sink.
 */
#include "scan/LispReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace scan {

namespace {

// AutoLISP reads every control character and the space as a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII A to Z change; other bytes pass through, so case folding never depends on a locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An optional sign, then one or more digits: "-12" and "+7" qualify, "+" and "1." do not. The
// token must not be empty, which holds because a symbol starts with its first character.
bool IsInteger(const std::string& t) {
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!IsDigit(t[i])) return false;
    return true;
}

// The value of an integer token, held at the bounds of 64 bits where it is
// larger (AutoLISP's own integers are 32-bit).
std::int64_t IntegerValue(const std::string& t) {
    const bool negative = t[0] == '-';
    std::int64_t n = 0;
    for (size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0; i < t.size(); ++i) {
        // The test comes before each digit: once n passes (INT64_MAX - 9) / 10, n * 10 + 9 could
        // overflow, so the signed bound is returned and any value that would not fit ends there.
        if (n > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
        n = n * 10 + (t[i] - '0');
    }
    return negative ? -n : n;
}

// "1.5", ".5", "5." and "1e3" are reals; "." and "e3" are not, since a digit must come before an
// exponent, and "1e" or "1e+" fail for want of exponent digits. After the exponent only digits may
// follow, so "1e3.0" is no real.
bool IsReal(const std::string& t) {
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    bool digits = false, dot = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) {
            digits = true;
        } else if (t[i] == '.' && !dot) {
            dot = true;
        } else if ((t[i] == 'e' || t[i] == 'E') && digits) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            if (i == t.size()) return false;
            for (; i < t.size(); ++i)
                if (!IsDigit(t[i])) return false;
            return true;
        } else {
            return false;
        }
    }
    return digits;
}

// Counts only the node itself and its text, not its items, because each item was counted when it
// was added.
std::size_t Weight(const LispNode& n) { return sizeof(LispNode) + n.text.size(); }

}  // namespace

void LispReader::Feed(const char* data, std::size_t n) {
    // offset_ is raised only after Step, so inside Step it is the offset of the character being
    // read.
    for (std::size_t i = 0; i < n;) {
        if (const std::size_t run = Run(data + i, n - i)) {
            i += run;
            continue;
        }
        Step(data[i]);
        ++offset_;
        // A line_ of 0 means lines are unknown since a Gap; it is never raised from 0.
        if (data[i] == '\n' && line_ != 0) ++line_;
        ++i;
    }
}

// Most of a text is runs that leave the state as it is: blanks between
// tokens, comments, the characters of a string or a symbol. They are taken in
// one go, as Step would take them one by one.
std::size_t LispReader::Run(const char* data, std::size_t n) {
    std::size_t k = 0;
    switch (state_) {
        case State::Between:
            while (k < n && IsBlank(data[k])) ++k;
            break;
        case State::LineComment:
        // Both end only at a newline, which the run leaves to Step so that Feed also counts that
        // line.
        case State::SkipLine: {
            const void* end = std::memchr(data, '\n', n);
            k = end ? static_cast<std::size_t>(static_cast<const char*>(end) - data) : n;
            break;
        }
        case State::BlockComment: {
            // Only a bar can begin the closing "|;", so everything before the next bar is comment.
            const void* bar = std::memchr(data, '|', n);
            k = bar ? static_cast<std::size_t>(static_cast<const char*>(bar) - data) : n;
            break;
        }
        case State::String: {
            while (k < n && data[k] != '"' && data[k] != '\\') ++k;
            // Characters past kTokenBound are still taken and counted in offset_, but not kept,
            // just as Step drops them.
            const std::size_t room = kTokenBound > token_.size() ? kTokenBound - token_.size() : 0;
            token_.append(data, std::min(k, room));
            break;
        }
        case State::Symbol: {
            // These delimiters must match Step's Symbol case, or Run and Step would end a symbol
            // in different places.
            while (k < n && !IsBlank(data[k]) && data[k] != '(' && data[k] != ')' &&
                   data[k] != '\'' && data[k] != '"' && data[k] != ';')
                ++k;
            const std::size_t had = token_.size();
            token_.append(data, std::min(k, kTokenBound > had ? kTokenBound - had : 0));
            // Only the newly appended characters are lowered; earlier ones were lowered when they
            // came.
            for (std::size_t i = had; i < token_.size(); ++i) token_[i] = Lower(token_[i]);
            break;
        }
        default:
            return 0;
    }
    offset_ += k;
    // Newlines inside the stretch, as in a multi-line string or block comment, still advance line_
    // unless lines are unknown.
    if (line_ != 0) line_ += static_cast<std::uint32_t>(std::count(data, data + k, '\n'));
    return k;
}

// Called from Step before Feed raises offset_, so tokenOffset_ is the offset of the opening quote
// or of the symbol's first character.
void LispReader::StartToken(State s) {
    state_ = s;
    token_.clear();
    tokenLine_ = line_;
    tokenOffset_ = offset_;
}

void LispReader::Step(char c) {
    switch (state_) {
        case State::SkipLine:
            if (c == '\n') state_ = State::Between;
            return;
        case State::LineComment:
            if (c == '\n') state_ = State::Between;
            return;
        case State::Semicolon:
            // ";|" opens a block comment and any other character continues a line comment; a
            // newline straight after ";" ends it at once.
            state_ = c == '|' ? State::BlockComment : State::LineComment;
            if (c == '\n') state_ = State::Between;
            return;
        case State::BlockComment:
            if (c == '|') state_ = State::BlockBar;
            return;
        case State::BlockBar:
            // "|;" ends the comment, and so does "||;", since a further bar keeps the BlockBar
            // state.
            state_ = c == ';' ? State::Between : c == '|' ? State::BlockBar : State::BlockComment;
            return;
        case State::String:
            if (c == '"') {
                EndString();
            } else if (c == '\\') {
                state_ = State::Escape;
            } else if (token_.size() < kTokenBound) {
                token_ += c;
            }
            return;
        case State::Escape: {
            if (c >= '0' && c <= '7') {
                octal_ = c - '0';
                octalDigits_ = 1;
                state_ = State::Octal;
                return;
            }
            char out = c;
            switch (c) {
                case 'n':
                    out = '\n';
                    break;
                case 'r':
                    out = '\r';
                    break;
                case 't':
                    out = '\t';
                    break;
                case 'e':
                    out = '\x1b';
                    break;
                default:
                    break;  // \\ and \" and any other: the character itself
            }
            if (token_.size() < kTokenBound) token_ += out;
            state_ = State::String;
            return;
        }
        case State::Octal:
            // A further digit is taken while fewer than three are read: "\12x" gives 10 and then
            // "x", and "\1234" stops after 123, leaving 4 as a plain character.
            if (c >= '0' && c <= '7' && octalDigits_ < 3) {
                octal_ = octal_ * 8 + (c - '0');
                ++octalDigits_;
                return;
            }
            // Only the low eight bits are kept: "\777" (511) becomes byte 255.
            if (token_.size() < kTokenBound) token_ += static_cast<char>(octal_ & 0xFF);
            state_ = State::String;
            // The character that ended the digits is not used yet, so it is stepped again in the
            // String state; a closing quote right after the digits still ends the string.
            Step(c);
            return;
        case State::Symbol:
            if (!IsBlank(c) && c != '(' && c != ')' && c != '\'' && c != '"' && c != ';') {
                if (token_.size() < kTokenBound) token_ += Lower(c);
                return;
            }
            // The delimiter then falls through and is read as a new start, so "a(b" gives a, an
            // open list, then b.
            EndSymbol();
            break;  // the delimiter is read as between tokens
        case State::Between:
            break;
    }
    if (IsBlank(c)) return;
    switch (c) {
        case ';':
            state_ = State::Semicolon;
            return;
        case '"':
            StartToken(State::String);
            return;
        case '(':
            Open();
            return;
        case ')':
            Close();
            return;
        case '\'': {
            // A quote at top level starts a form of its own, so 'x there reaches the sink as
            // (quote x) with its own span.
            if (open_.empty()) {
                inTopLevel_ = true;
                top_ = FormSpan();
                top_.start = offset_;
                top_.firstLine = line_;
            }
            // Past the depth bound the quote is dropped and its datum is read bare into the
            // enclosing list.
            if (open_.size() >= static_cast<std::size_t>(kDepthBound)) return;
            LispNode q;
            q.quoted = true;
            q.line = line_;
            q.offset = offset_;
            LispNode sym;
            sym.kind = LispNode::Kind::Symbol;
            sym.text = "quote";
            sym.line = line_;
            sym.offset = offset_;
            q.items.push_back(std::move(sym));
            // The quote node and its "quote" symbol both count toward held_; the symbol goes into
            // items directly, not through Add.
            held_ += 2 * sizeof(LispNode);
            open_.push_back(std::move(q));
            return;
        }
        default:
            StartToken(State::Symbol);
            token_ += Lower(c);
    }
}

// Runs on the delimiter or at Finish, so offset_ is the first byte after the symbol and end_ is
// exclusive. An integer keeps only its value; a real keeps its text.
void LispReader::EndSymbol() {
    state_ = State::Between;
    end_ = offset_;
    LispNode n;
    n.line = tokenLine_;
    n.offset = tokenOffset_;
    if (IsInteger(token_)) {
        n.kind = LispNode::Kind::Integer;
        n.integer = IntegerValue(token_);
    } else if (IsReal(token_)) {
        n.kind = LispNode::Kind::Real;
        n.text = std::move(token_);
    } else {
        n.kind = LispNode::Kind::Symbol;
        n.text = std::move(token_);
    }
    token_.clear();
    Add(std::move(n));
}

void LispReader::EndString() {
    state_ = State::Between;
    // The closing quote at offset_ belongs to the string, hence the + 1.
    end_ = offset_ + 1;
    LispNode n;
    n.kind = LispNode::Kind::String;
    n.line = tokenLine_;
    n.offset = tokenOffset_;
    n.text = std::move(token_);
    token_.clear();
    Add(std::move(n));
}

// When no list is open, only a list is handed on, and the top-level span ends at end_ as the
// datum's end.
void LispReader::Add(LispNode&& node) {
    if (open_.empty()) {
        // A top-level atom evaluates to itself: nothing to judge.
        if (node.kind != LispNode::Kind::List) return;
        sink_.Form(node);
        EndTopLevel(end_);
        return;
    }
    held_ += Weight(node);
    LispNode& parent = open_.back();
    parent.items.push_back(std::move(node));
    // 'x is complete with its datum.
    if (parent.quoted && parent.items.size() == 2) {
        // The finished quote is added in turn, so ''x nests two quotes and x completes both.
        LispNode done = std::move(open_.back());
        open_.pop_back();
        Add(std::move(done));
        return;
    }
    // Spill runs only after a node went into an open list, never for a top-level list, which the
    // sink already has.
    if (held_ > kFormBound) Spill();
}

// A quote before the "(" has opened the span already, since open_ is then not empty.
void LispReader::Open() {
    if (open_.empty()) {
        inTopLevel_ = true;
        top_ = FormSpan();
        top_.start = offset_;
        top_.firstLine = line_;
    }
    // Lists past the bound are not built: deepLists_ counts them so Close swallows their ")" and
    // their contents join the list around them.
    if (open_.size() >= static_cast<std::size_t>(kDepthBound)) {
        ++deepLists_;
        return;
    }
    LispNode list;
    list.line = line_;
    list.offset = offset_;
    list.items.reserve(4);  // most lists are short: fewer moves as they grow
    open_.push_back(std::move(list));
}

void LispReader::Close() {
    if (deepLists_ > 0) {
        --deepLists_;
        return;
    }
    // A quote with no datum before ")" quotes nothing.
    while (!open_.empty() && open_.back().quoted) open_.pop_back();
    if (open_.empty()) return;  // a stray ")"
    // The ")" at offset_ is part of the list, so the end is one past it.
    end_ = offset_ + 1;
    LispNode done = std::move(open_.back());
    open_.pop_back();
    Add(std::move(done));
}

// Ends every open list as if its ")" came at offset_, innermost first, each added to the one
// around it, so the outermost reaches the sink with unclosed set.
void LispReader::CloseAll() {
    if (inTopLevel_) top_.unclosed = true;
    deepLists_ = 0;
    end_ = offset_;
    while (!open_.empty()) {
        LispNode done = std::move(open_.back());
        open_.pop_back();
        // A quote still waiting for its datum is dropped, as in Close.
        if (done.quoted && done.items.size() < 2) continue;
        // Add closes a quote around it; an emptied stack has emitted the form.
        Add(std::move(done));
    }
    // If the loop emitted the form, EndTopLevel already cleared inTopLevel_ and this does nothing;
    // otherwise a started span is still reported.
    if (inTopLevel_) EndTopLevel(offset_);
}

// The open lists hold too much: their finished lists are handed on as pieces
// of the top-level form and dropped, keeping each list's head.
void LispReader::Spill() {
    // Each finished sub-list after the head goes to the sink as a piece and atoms among them are
    // dropped; items[0] stays, so later pieces still sit under the same head.
    for (LispNode& list : open_) {
        for (std::size_t i = 1; i < list.items.size(); ++i)
            if (list.items[i].kind == LispNode::Kind::List) sink_.Form(list.items[i]);
        if (list.items.size() > 1) list.items.resize(1);
    }
    // held_ is rebuilt from what remains: each open list and its kept head.
    held_ = 0;
    for (const LispNode& list : open_)
        held_ += sizeof(LispNode) + (list.items.empty() ? 0 : Weight(list.items[0]));
}

// held_ restarts at zero so the next top-level form is measured on its own.
void LispReader::EndTopLevel(std::uint64_t end) {
    if (!inTopLevel_) return;
    top_.end = end;
    top_.lastLine = line_;
    sink_.TopLevelEnd(top_);
    inTopLevel_ = false;
    held_ = 0;
}

// Unlike Finish, the unfinished token is discarded, and open lists are closed at the old offset
// before offset_ jumps. SkipLine then ignores the partial line up to its newline.
void LispReader::Gap(std::uint64_t offset) {
    token_.clear();
    state_ = State::Between;
    CloseAll();
    state_ = State::SkipLine;
    offset_ = offset;
    line_ = 0;
}

// An unfinished token is emitted as if its delimiter came: a string cut in an escape ends without
// the backslash, and a pending octal byte is added first.
void LispReader::Finish() {
    switch (state_) {
        case State::Symbol:
            EndSymbol();
            break;
        case State::String:
        case State::Escape:
            EndString();
            break;
        case State::Octal:
            token_ += static_cast<char>(octal_ & 0xFF);
            EndString();
            break;
        default:
            break;
    }
    CloseAll();
}

}  // namespace scan
