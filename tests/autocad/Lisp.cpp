/*
 * A small AutoLISP interpreter for the start-up model. Reader turns source text into Values, and
 * Interpreter evaluates them against its namespace, while host_ supplies file lookup, loading,
 * deleting, copying, system variables and printing. A Value is tagged by kind: the default is nil,
 * symbols are upper-cased, lists share an immutable vector, and an empty list is nil itself. Each
 * Eval spends one step and throws Hang once the budget is used up, while faults are thrown as
 * Error with AutoCAD's wording. Special forms receive their forms unevaluated, builtins receive
 * evaluated arguments, and user functions bind their parameters dynamically.
 */
#include "tests/autocad/Lisp.h"

#include <cstdint>
#include <set>

namespace lisp {

namespace {

// Only ASCII letters change, so multibyte text such as the Chinese in guard messages passes
// through unchanged; symbol names are case-insensitive because of this.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A bare token ends at any of these, so in "acad_lsp)" the token stops before the parenthesis.
bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '\'' || c == '"' || c == ';' || c == ' ' || c == '\t' ||
           c == '\r' || c == '\n';
}

// Needs a non-empty token; ReadForm calls it only after finding at least one non-delimiter. "+"
// and "-" alone, and "1.5", read as symbols, since there are no reals.
bool IsInteger(const std::string& token) {
    size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    return true;
}

// Names that Lookup turns into a Subr when the namespace has no binding; a setq or defun of the
// same name shadows the builtin.
const std::set<std::string> kBuiltins = {
    "NOT",
    "NUMBERP",
    ">",
    "<",
    "=",
    "PRINC",
    "PRINT",
    "PRIN1",
    "STRCAT",
    "FINDFILE",
    "GETVAR",
    "SETVAR",
    "VL-FILE-DELETE",
    "LOAD",
    "VL-BB-SET",
    "VL-BB-REF",
    "VL-FILE-COPY",
    "VL-LIST->STRING",
};

// These are matched by the head symbol before any lookup, so a defun with one of these names is
// stored but never called.
const std::set<std::string> kSpecialForms = {"QUOTE", "SETQ",  "IF",      "AND",  "OR",
                                             "PROGN", "DEFUN", "FOREACH", "WHILE"};

// For example, (> nil 0) yields "bad argument type: numberp: nil", the line the start-up model
// shows for an unset guard marker.
std::string BadArgument(const std::string& predicate, const Value& v) {
    // AutoCAD writes "numberp:" with a colon, the other predicates without.
    return "bad argument type: " + predicate + (predicate == "numberp" ? ": " : " ") + Prin1(v);
}

const std::string& NeedString(const Value& v) {
    if (v.kind != Value::Kind::Str) throw Error(BadArgument("stringp", v));
    return v.text;
}

const std::string& NeedSymbol(const Value& v) {
    if (v.kind != Value::Kind::Sym) throw Error(BadArgument("symbolp", v));
    return v.text;
}

// Only counts are checked, and too few is reported before too many.
void Arity(const std::vector<Value>& args, size_t min, size_t max) {
    if (args.size() < min) throw Error("too few arguments");
    if (args.size() > max) throw Error("too many arguments");
}

// Compares as > and < do: numbers, or strings; anything else is an error.
int Compare(const Value& a, const Value& b) {
    // A string on the left requires a string on the right; otherwise both sides must be integers,
    // with the left side checked first, so (> "a" 1) reports stringp and (> nil 0) reports
    // numberp.
    if (a.kind == Value::Kind::Str) {
        const std::string& y = NeedString(b);
        return a.text < y ? -1 : a.text > y ? 1 : 0;
    }
    if (a.kind != Value::Kind::Int) throw Error(BadArgument("numberp", a));
    if (b.kind != Value::Kind::Int) throw Error(BadArgument("numberp", b));
    return a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
}

// = compares numbers and strings by value and anything else by identity;
// it never raises an error (so (= x nil) is a common test).
bool Same(const Value& a, const Value& b) {
    // Lists are equal only when they share the same vector, so two lists built apart with the same
    // items are not =, while a copy of a value is.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Value::Kind::Nil:
            return true;
        case Value::Kind::Int:
            return a.num == b.num;
        case Value::Kind::Str:
        case Value::Kind::Sym:
        case Value::Kind::Subr:
            return a.text == b.text;
        case Value::Kind::List:
            return a.items == b.items;
        case Value::Kind::Usubr:
            return a.fn == b.fn;
    }
    return false;
}

Value Truth(bool b) { return b ? Value::T() : Value(); }

// nil has no vector, so foreach and vl-list->string see an empty sequence for it.
const std::vector<Value>& Items(const Value& v) {
    static const std::vector<Value> none;
    return v.items ? *v.items : none;
}

}  // namespace

Value Value::Int(long long n) {
    Value v;
    v.kind = Kind::Int;
    v.num = n;
    return v;
}

Value Value::Str(std::string s) {
    Value v;
    v.kind = Kind::Str;
    v.text = std::move(s);
    return v;
}

Value Value::Sym(std::string name) {
    Value v;
    v.kind = Kind::Sym;
    v.text = Upper(std::move(name));
    return v;
}

// No items gives the default nil value, so () read from text and nil are one value.
Value Value::List(std::vector<Value> items) {
    Value v;
    if (items.empty()) return v;
    v.kind = Kind::List;
    v.items = std::make_shared<const std::vector<Value>>(std::move(items));
    return v;
}

// Renders the readable form; strings escape only the quote, the backslash and newline, so a"b
// prints as "a\"b".
std::string Prin1(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "nil";
        case Value::Kind::Int:
            return std::to_string(v.num);
        case Value::Kind::Sym:
            return v.text;
        case Value::Kind::Subr:
            return "#<SUBR @ " + v.text + ">";
        case Value::Kind::Usubr:
            return "#<USUBR @ " + v.fn->name + ">";
        case Value::Kind::Str: {
            std::string out = "\"";
            for (char c : v.text) {
                if (c == '"' || c == '\\')
                    out += std::string("\\") + c;
                else if (c == '\n')
                    out += "\\n";
                else
                    out += c;
            }
            return out + "\"";
        }
        case Value::Kind::List: {
            std::string out = "(";
            // A space is added only once out holds more than the opening parenthesis, which puts
            // one space between items: (1 2).
            for (const Value& item : *v.items) out += (out.size() > 1 ? " " : "") + Prin1(item);
            return out + ")";
        }
    }
    return "";
}

// ---------------------------------------------------------------------------

void Reader::SkipBlank() {
    // Skips blanks, line comments to the end of the line, and ;| ... |; block comments; a block
    // comment that is never closed consumes the rest of the text.
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at_;
        } else if (c == ';') {
            if (text_.compare(at_, 2, ";|") == 0) {  // block comment ;| ... |;
                const size_t end = text_.find("|;", at_ + 2);
                at_ = end == std::string::npos ? text_.size() : end + 2;
            } else {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            }
        } else {
            return;
        }
    }
}

// Returns nullopt only at the end of the text; a stray ')' between top-level forms is an error
// rather than being skipped.
std::optional<Value> Reader::Next() {
    SkipBlank();
    if (at_ >= text_.size()) return std::nullopt;
    if (text_[at_] == ')') throw Error("extra right paren on input");
    return ReadForm();
}

// Reads one form recursively and leaves at_ just past it; nested lists recurse through the loop
// below.
Value Reader::ReadForm() {
    SkipBlank();
    if (at_ >= text_.size()) throw Error("malformed list on input");
    const char c = text_[at_];
    if (c == '(') {
        ++at_;
        std::vector<Value> items;
        for (;;) {
            SkipBlank();
            // Text ending inside a list gives the malformed-list error, even when earlier forms
            // were complete.
            if (at_ >= text_.size()) throw Error("malformed list on input");
            if (text_[at_] == ')') {
                ++at_;
                return Value::List(std::move(items));
            }
            items.push_back(ReadForm());
        }
    }
    if (c == ')') throw Error("extra right paren on input");
    // 'x reads as the two-item list (QUOTE x).
    if (c == '\'') {
        ++at_;
        return Value::List({Value::Sym("QUOTE"), ReadForm()});
    }
    if (c == '"') {
        std::string s;
        for (++at_;; ++at_) {
            if (at_ >= text_.size()) throw Error("malformed string on input");
            const char d = text_[at_];
            if (d == '"') {
                ++at_;
                return Value::Str(s);
            }
            // A backslash that is the last character of the text is kept literally.
            if (d != '\\' || at_ + 1 >= text_.size()) {
                s += d;
                continue;
            }
            const char e = text_[++at_];
            if (e == 'n')
                s += '\n';
            else if (e == 'r')
                s += '\r';
            else if (e == 't')
                s += '\t';
            else if (e == 'e')
                s += '\x1b';
            else if (e >= '0' && e <= '7') {
                // At most three octal digits starting at e; the loop leaves at_ past the last
                // digit, and --at_ undoes the outer loop's ++at_. For example, \101 yields 65.
                int code = 0;
                for (int k = 0;
                     k < 3 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                     ++k, ++at_)
                    code = code * 8 + (text_[at_] - '0');
                --at_;
                s += static_cast<char>(code);
            } else
                s += e;  // \\ and \" and anything else stand for themselves
        }
    }
    const size_t start = at_;
    while (at_ < text_.size() && !IsDelimiter(text_[at_])) ++at_;
    const std::string token = text_.substr(start, at_ - start);
    if (IsInteger(token)) return Value::Int(std::stoll(token));
    // NIL in any letter case reads as the nil value, not as a symbol.
    if (Upper(token) == "NIL") return Value();
    return Value::Sym(token);
}

// ---------------------------------------------------------------------------

namespace {

// Binds symbols for the length of a call and restores them after, as
// AutoLISP's dynamic scoping does (also when an error unwinds the call).
class Bindings {
public:
    explicit Bindings(Namespace& ns) : ns_(ns) {}
    // Restores in reverse order of binding, so a name bound twice in one scope ends with its value
    // from before the first bind; names that were unbound before are erased again.
    ~Bindings() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ns_[it->first] = *it->second;
            else
                ns_.erase(it->first);
        }
    }
    // Records the previous value, or its absence, before overwriting it, so the destructor can
    // undo the bind.
    void Bind(const std::string& name, const Value& v) {
        const auto found = ns_.find(name);
        saved_.emplace_back(
            name, found == ns_.end() ? std::nullopt : std::optional<Value>(found->second));
        ns_[name] = v;
    }

private:
    Namespace& ns_;
    std::vector<std::pair<std::string, std::optional<Value>>> saved_;
};

}  // namespace

// The order is T, then the namespace, then builtins; any other symbol evaluates to nil, which is
// what an unset guard marker becomes.
Value Interpreter::Lookup(const std::string& name) const {
    if (name == "T") return Value::T();
    const auto found = ns_.find(name);
    if (found != ns_.end()) return found->second;
    if (kBuiltins.count(name)) {
        Value v;
        v.kind = Value::Kind::Subr;
        v.text = name;
        return v;
    }
    return Value();
}

// Returns the value of the last form. *empty stays true only when no form was read at all. An
// error leaves in place the effects of the forms that ran before it.
Value Interpreter::EvalText(const std::string& text, bool* empty) {
    Reader reader(text);
    Value last;
    if (empty) *empty = true;
    while (std::optional<Value> form = reader.Next()) {
        if (empty) *empty = false;
        last = Eval(*form);
    }
    return last;
}

Value Interpreter::EvalBody(const std::vector<Value>& form, size_t from) {
    Value last;
    for (size_t i = from; i < form.size(); ++i) last = Eval(form[i]);
    return last;
}

// stepsLeft_ is spent by every evaluation in this interpreter, nested loads included, so an
// endless loop ends in Hang rather than hanging the test.
Value Interpreter::Eval(const Value& form) {
    if (--stepsLeft_ < 0) throw Hang();
    if (form.kind == Value::Kind::Sym) return Lookup(form.text);
    if (form.kind != Value::Kind::List) return form;

    // items is never empty here, since Value::List turns an empty list into nil.
    const std::vector<Value>& items = *form.items;
    const Value& head = items[0];
    if (head.kind == Value::Kind::Sym && kSpecialForms.count(head.text))
        return Special(head.text, items);
    // A symbol head is looked up without evaluation; any other head is evaluated first and must
    // yield a function.
    const Value fn = head.kind == Value::Kind::Sym ? Lookup(head.text) : Eval(head);
    if (fn.kind != Value::Kind::Subr && fn.kind != Value::Kind::Usubr) {
        if (head.kind == Value::Kind::Sym) throw Error("no function definition: " + head.text);
        throw Error("bad function: " + Prin1(fn));
    }
    // All arguments are evaluated left to right before the call, so an argument's error stops the
    // call before it starts.
    std::vector<Value> args;
    for (size_t i = 1; i < items.size(); ++i) args.push_back(Eval(items[i]));
    return Call(fn, args);
}

Value Interpreter::Special(const std::string& name, const std::vector<Value>& form) {
    const size_t argc = form.size() - 1;
    if (name == "QUOTE") {
        if (argc != 1) throw Error(argc ? "too many arguments" : "too few arguments");
        return form[1];
    }
    if (name == "SETQ") {
        // Pairs are assigned left to right, so (setq a 1 b a) gives b the value 1. The write goes
        // straight into ns_, so inside a call it changes the dynamic binding, which is restored
        // when the call returns.
        if (argc == 0 || argc % 2) throw Error("too few arguments");
        Value last;
        for (size_t i = 1; i < form.size(); i += 2) {
            const std::string& sym = NeedSymbol(form[i]);
            last = Eval(form[i + 1]);
            ns_[sym] = last;
        }
        return last;
    }
    if (name == "IF") {
        if (argc < 2) throw Error("too few arguments");
        if (argc > 3) throw Error("too many arguments");
        if (!Eval(form[1]).IsNil()) return Eval(form[2]);
        return argc == 3 ? Eval(form[3]) : Value();
    }
    // and returns T, not its last value, and stops at the first nil; with no arguments and is T
    // and or is nil.
    if (name == "AND") {
        for (size_t i = 1; i < form.size(); ++i)
            if (Eval(form[i]).IsNil()) return Value();
        return Value::T();
    }
    if (name == "OR") {
        for (size_t i = 1; i < form.size(); ++i)
            if (!Eval(form[i]).IsNil()) return Value::T();
        return Value();
    }
    if (name == "PROGN") return EvalBody(form, 1);
    // Parameters come before "/" and locals after it; argc of at least 2 makes form[2] exist. The
    // value of defun is the name as a symbol, and an empty body returns nil.
    if (name == "DEFUN") {
        if (argc < 2) throw Error("too few arguments");
        auto fn = std::make_shared<UserFunction>();
        fn->name = NeedSymbol(form[1]);
        if (!form[2].IsNil() && form[2].kind != Value::Kind::List)
            throw Error(BadArgument("listp", form[2]));
        bool afterSlash = false;
        for (const Value& p : Items(form[2])) {
            const std::string& sym = NeedSymbol(p);
            if (sym == "/")
                afterSlash = true;
            else
                (afterSlash ? fn->locals : fn->params).push_back(sym);
        }
        fn->body.assign(form.begin() + 3, form.end());
        Value v;
        v.kind = Value::Kind::Usubr;
        v.fn = fn;
        ns_[fn->name] = v;
        return Value::Sym(fn->name);
    }
    // The list is evaluated once; the loop variable is bound in its own scope and gets its old
    // value back after the loop, or after an error.
    if (name == "FOREACH") {
        if (argc < 2) throw Error("too few arguments");
        const std::string& sym = NeedSymbol(form[1]);
        const Value list = Eval(form[2]);
        if (!list.IsNil() && list.kind != Value::Kind::List)
            throw Error(BadArgument("listp", list));
        Bindings scope(ns_);
        scope.Bind(sym, Value());
        Value last;
        for (const Value& item : Items(list)) {
            ns_[sym] = item;
            last = EvalBody(form, 3);
        }
        return last;
    }
    // The test is evaluated again before each round, so a loop whose test stays true runs until
    // the step budget throws Hang.
    if (name == "WHILE") {
        if (argc < 1) throw Error("too few arguments");
        Value last;
        while (!Eval(form[1]).IsNil()) last = EvalBody(form, 2);
        return last;
    }
    throw Error("no function definition: " + name);
}

Value Interpreter::Call(const Value& fn, const std::vector<Value>& args) {
    if (fn.kind == Value::Kind::Usubr) return CallUser(*fn.fn, args);
    return Builtin(fn.text, args);
}

// The argument count must match exactly; locals start as nil, and every binding is undone on
// return and when an Error or Hang unwinds the call.
Value Interpreter::CallUser(const UserFunction& fn, const std::vector<Value>& args) {
    if (args.size() < fn.params.size()) throw Error("too few arguments");
    if (args.size() > fn.params.size()) throw Error("too many arguments");
    Bindings scope(ns_);
    for (size_t i = 0; i < fn.params.size(); ++i) scope.Bind(fn.params[i], args[i]);
    for (const std::string& local : fn.locals) scope.Bind(local, Value());
    Value last;
    for (const Value& form : fn.body) last = Eval(form);
    return last;
}

Value Interpreter::Builtin(const std::string& name, const std::vector<Value>& args) {
    if (name == "NOT") {
        Arity(args, 1, 1);
        return Truth(args[0].IsNil());
    }
    if (name == "NUMBERP") {
        Arity(args, 1, 1);
        return Truth(args[0].kind == Value::Kind::Int);
    }
    // Every adjacent pair is compared, even after the result is known to be false, so a wrong type
    // anywhere raises an error; (> 3 2 1) is T. A single argument is still type-checked by
    // comparing it with itself.
    if (name == ">" || name == "<") {
        Arity(args, 1, SIZE_MAX);
        bool holds = true;
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            const int c = Compare(args[i], args[i + 1]);
            holds = holds && (name == ">" ? c > 0 : c < 0);
        }
        if (args.size() == 1) Compare(args[0], args[0]);
        return Truth(holds);
    }
    // Never raises an error; a single argument gives T.
    if (name == "=") {
        Arity(args, 1, SIZE_MAX);
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (!Same(args[i], args[i + 1])) return Value();
        return Value::T();
    }
    // princ writes a string raw and anything else in readable form, prin1 writes everything
    // readably, and print adds a newline before and a space after. With no argument the result is
    // Quiet instead of nil.
    if (name == "PRINC" || name == "PRIN1" || name == "PRINT") {
        Arity(args, 0, 1);
        if (args.empty()) {
            if (name == "PRINT") host_.Print("\n");
            return Value::Quiet();
        }
        const Value& v = args[0];
        const std::string shown = name == "PRINC" && v.kind == Value::Kind::Str ? v.text : Prin1(v);
        host_.Print(name == "PRINT" ? "\n" + shown + " " : shown);
        return v;
    }
    // With no arguments the result is the empty string; a non-string argument raises the stringp
    // error.
    if (name == "STRCAT") {
        std::string out;
        for (const Value& a : args) out += NeedString(a);
        return Value::Str(out);
    }
    if (name == "FINDFILE") {
        Arity(args, 1, 1);
        return host_.FindFile(NeedString(args[0]));
    }
    if (name == "GETVAR") {
        Arity(args, 1, 1);
        return host_.GetVar(Upper(NeedString(args[0])));
    }
    if (name == "SETVAR") {
        Arity(args, 2, 2);
        return host_.SetVar(Upper(NeedString(args[0])), args[1]);
    }
    if (name == "VL-FILE-DELETE") {
        Arity(args, 1, 1);
        return Truth(host_.DeleteFile(NeedString(args[0])));
    }
    // When the host returns no text, a second argument is returned instead of raising the error.
    // Loaded text runs in this interpreter and namespace, and its last value is returned.
    if (name == "LOAD") {
        Arity(args, 1, 2);
        const std::string& file = NeedString(args[0]);
        const std::optional<std::string> text = host_.LoadText(file);
        if (!text) {
            if (args.size() == 2) return args[1];
            throw Error("LOAD failed: " + Prin1(args[0]));
        }
        return EvalText(*text);
    }
    // Each integer becomes one byte, so (65 66) gives "AB" and nil gives "".
    if (name == "VL-LIST->STRING") {
        Arity(args, 1, 1);
        std::string out;
        for (const Value& c : Items(args[0])) {
            if (c.kind != Value::Kind::Int) throw Error(BadArgument("fixnump", c));
            out += static_cast<char>(c.num);
        }
        return Value::Str(out);
    }
    // Returns the number from the host as an integer, or nil when the host returns none.
    if (name == "VL-FILE-COPY") {
        Arity(args, 2, 3);
        const std::optional<long long> copied =
            host_.CopyFile(NeedString(args[0]), NeedString(args[1]));
        return copied ? Value::Int(*copied) : Value();
    }
    // board_ is separate from ns_, so setq never changes it and it is not undone when a call
    // returns.
    if (name == "VL-BB-SET") {
        Arity(args, 2, 2);
        board_[NeedSymbol(args[0])] = args[1];
        return args[1];
    }
    if (name == "VL-BB-REF") {
        Arity(args, 1, 1);
        const auto found = board_.find(NeedSymbol(args[0]));
        return found == board_.end() ? Value() : found->second;
    }
    // Reached by a Subr name listed in kBuiltins that has no branch above.
    throw Error("no function definition: " + name);
}

}  // namespace lisp
