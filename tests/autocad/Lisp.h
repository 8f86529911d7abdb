// A small AutoLISP evaluator: the subset that start-up files such as the guard
// files use, with AutoCAD's error semantics. Symbols are case-insensitive and
// dynamically scoped; an unset symbol is nil. Strings are UTF-8.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lisp {

struct UserFunction;

struct Value {
    enum class Kind { Nil, Int, Str, Sym, List, Subr, Usubr };
    Kind kind = Kind::Nil;
    long long num = 0;
    std::string text;  // string contents, or symbol / function name (upper case)
    std::shared_ptr<const std::vector<Value>> items;  // a non-empty list
    std::shared_ptr<const UserFunction> fn;

    static Value Int(long long n);
    static Value Str(std::string s);
    static Value Sym(std::string name);           // upper-cases the name
    static Value List(std::vector<Value> items);  // an empty list is nil
    static Value T() { return Sym("T"); }
    // What (princ) without an argument returns: a symbol with an empty name,
    // which AutoCAD does not echo.
    static Value Quiet() { return Sym(""); }

    bool IsNil() const { return kind == Kind::Nil; }
    bool IsQuiet() const { return kind == Kind::Sym && text.empty(); }
};

struct UserFunction {
    std::string name;
    std::vector<std::string> params, locals;
    std::vector<Value> body;
};

// An AutoLISP error; AutoCAD shows it as "; error: " + message.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The evaluation ran past its step budget: AutoCAD would not come back.
struct Hang : std::runtime_error {
    Hang() : std::runtime_error("no end in sight") {}
};

// Reads the expressions of a text one at a time.
class Reader {
public:
    explicit Reader(std::string text) : text_(std::move(text)) {}
    // The next expression, nullopt at the end; Error on malformed input.
    std::optional<Value> Next();

private:
    Value ReadForm();
    void SkipBlank();
    std::string text_;
    size_t at_ = 0;
};

// How the printer shows a value (prin1 style: strings quoted).
std::string Prin1(const Value& v);

// What the evaluator asks of AutoCAD.
class Host {
public:
    virtual ~Host() = default;
    virtual void Print(const std::string& text) = 0;      // to the command line
    virtual Value FindFile(const std::string& name) = 0;  // full path or nil
    virtual bool DeleteFile(const std::string& path) = 0;
    virtual Value GetVar(const std::string& name) = 0;  // name upper-cased
    virtual Value SetVar(const std::string& name, const Value& v) = 0;
    // The text of the file that (load name) loads; nullopt when none is found.
    virtual std::optional<std::string> LoadText(const std::string& name) = 0;
    // vl-file-copy: the bytes copied, nullopt when nothing was (a target that
    // exists is never written over).
    virtual std::optional<long long> CopyFile(const std::string&, const std::string&) {
        return std::nullopt;
    }
};

using Namespace = std::map<std::string, Value>;

class Interpreter {
public:
    // ns: the drawing's symbols; board: the session's blackboard.
    Interpreter(Host& host, Namespace& ns, Namespace& board, long long stepBudget = 10000)
        : host_(host), ns_(ns), board_(board), stepsLeft_(stepBudget) {}

    Value Eval(const Value& form);
    // Evaluates every expression of the text; the value of the last one.
    // empty, when given, tells whether the text held no expression.
    Value EvalText(const std::string& text, bool* empty = nullptr);

private:
    Value Special(const std::string& name, const std::vector<Value>& form);
    Value Call(const Value& fn, const std::vector<Value>& args);
    Value Builtin(const std::string& name, const std::vector<Value>& args);
    Value CallUser(const UserFunction& fn, const std::vector<Value>& args);
    Value Lookup(const std::string& name) const;
    Value EvalBody(const std::vector<Value>& form, size_t from);

    Host& host_;
    Namespace& ns_;
    Namespace& board_;
    long long stepsLeft_;
};

}  // namespace lisp
