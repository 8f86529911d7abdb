#include <gtest/gtest.h>

#include "tests/autocad/Lisp.h"

namespace {

struct StubHost : lisp::Host {
    std::string out;
    void Print(const std::string& text) override { out += text; }
    lisp::Value FindFile(const std::string&) override { return lisp::Value(); }
    bool DeleteFile(const std::string&) override { return false; }
    lisp::Value GetVar(const std::string&) override { return lisp::Value(); }
    lisp::Value SetVar(const std::string&, const lisp::Value& v) override { return v; }
    std::optional<std::string> LoadText(const std::string& name) override {
        if (name == "lib") return std::string("(setq fromlib 1)(princ \"lib\")");
        return std::nullopt;
    }
};

struct Outcome {
    std::string value;  // prin1 of the last value, or "; error: ..." / "hang"
    std::string out;    // what was printed
};

Outcome Evaluate(const std::string& code) {
    StubHost host;
    lisp::Namespace ns, board;
    lisp::Interpreter lisp(host, ns, board, 1000);
    Outcome o;
    try {
        o.value = lisp::Prin1(lisp.EvalText(code));
    } catch (const lisp::Error& e) {
        o.value = std::string("; error: ") + e.what();
    } catch (const lisp::Hang&) {
        o.value = "hang";
    }
    o.out = host.out;
    return o;
}

}  // namespace

TEST(AutoLisp, EvaluatesTheSubsetWithAutoCadsErrors) {
    const struct {
        const char* code;
        const char* value;
        const char* out;
    } cases[] = {
        // Unset symbols are nil; comparing nil as a number is an error, = is not.
        {"m", "nil", ""},
        {"(> m 0)", "; error: bad argument type: numberp: nil", ""},
        {"(< 0 m)", "; error: bad argument type: numberp: nil", ""},
        {"(= m 1)", "nil", ""},
        {"(setq m 1)(= m 1)", "T", ""},
        {"(and (numberp m) (> m 0))", "nil", ""},
        {"(setq m 2)(and (numberp m) (> m 0))", "T", ""},
        {"(> 3 2 1)", "T", ""},
        {"(> 3 3)", "nil", ""},
        {"(< \"a\" \"b\")", "T", ""},
        {"(> \"a\" 1)", "; error: bad argument type: stringp 1", ""},
        {"(> \"x\")", "T", ""},
        {"(= \"ab\" (strcat \"a\" \"b\"))", "T", ""},
        {"(= nil nil)", "T", ""},
        {"(foo 1)", "; error: no function definition: FOO", ""},
        {"(setq princ nil)(princ 1)", "; error: no function definition: PRINC", ""},
        {"(\"x\" 1)", "; error: bad function: \"x\"", ""},
        // An error ends the evaluation where it happens.
        {"(princ \"a\")(> m 0)(princ \"b\")", "; error: bad argument type: numberp: nil", "a"},
        {"(if (> m 0) (princ \"yes\") (princ \"no\"))", "; error: bad argument type: numberp: nil",
         ""},
        // Control.
        {"(if nil 1 2)", "2", ""},
        {"(if nil 1)", "nil", ""},
        {"(if 1)", "; error: too few arguments", ""},
        {"(if 1 2 3 4)", "; error: too many arguments", ""},
        {"(or nil 3)", "T", ""},
        {"(and 1 nil (foo))", "nil", ""},
        {"(or 1 (foo))", "T", ""},
        {"(not nil)", "T", ""},
        {"(not 0)", "nil", ""},
        {"(not)", "; error: too few arguments", ""},
        {"(progn 1 2)", "2", ""},
        {"(setq a 1 b \"x\") b", "\"x\"", ""},
        {"(setq a)", "; error: too few arguments", ""},
        {"'(1 \"a\" b)", "(1 \"a\" B)", ""},
        {"(quote abc)", "ABC", ""},
        {"(SETQ Abc 1) abc", "1", ""},
        {"(setq go 1)(while go (princ \"x\")(setq go nil))", "nil", "x"},
        {"(while nil 1)", "nil", ""},
        {"(while 1 (princ))", "hang", ""},
        // Output: princ shows strings bare, prin1 and print quoted; print adds
        // a new line before and a space after; (princ) shows nothing.
        {"(princ \"a\\nb\")", "\"a\\nb\"", "a\nb"},
        {"(prin1 \"a\")", "\"a\"", "\"a\""},
        {"(print \"a\")", "\"a\"", "\n\"a\" "},
        {"(print)", "", "\n"},
        {"(princ)", "", ""},
        {"(princ 12)", "12", "12"},
        {"(princ nil)", "nil", "nil"},
        {"(princ \"保护中\")", "\"保护中\"", "保护中"},
        {"(princ \"\\\\x\\\"\")", "\"\\\\x\\\"\"", "\\x\""},
        {"(strcat \"a\" 1)", "; error: bad argument type: stringp 1", ""},
        {"(strcat)", "\"\"", ""},
        // defun: locals after "/" are restored after the call; other setq's
        // are global.
        {"(defun f (a / x) (setq x a y a) x) (f 7)", "7", ""},
        {"(setq x 5)(defun f (a / x) (setq x a))(f 7) x", "5", ""},
        {"(defun g () (setq y 2))(g) y", "2", ""},
        {"(defun f (a) a)(f)", "; error: too few arguments", ""},
        {"(defun f (a) a)(f 1 2)", "; error: too many arguments", ""},
        {"(defun f () 1)", "F", ""},
        {"(defun f (x) (> x 0))(f nil)", "; error: bad argument type: numberp: nil", ""},
        // foreach binds its variable for the loop only.
        {"(setq s \"\")(foreach e '(\"a\" \"b\") (setq s (strcat s e))) s", "\"ab\"", ""},
        {"(setq e 1)(foreach e '(2 3) e) e", "1", ""},
        {"(foreach e '(2 3) e)", "3", ""},
        {"(foreach e nil e)", "nil", ""},
        {"(foreach e 1 e)", "; error: bad argument type: listp 1", ""},
        // The blackboard.
        {"(vl-bb-ref 'k)", "nil", ""},
        {"(vl-bb-set 'k 1)(vl-bb-ref 'k)", "1", ""},
        {"(vl-bb-set \"k\" 1)", "; error: bad argument type: symbolp \"k\"", ""},
        // load evaluates the file in the same namespace.
        {"(load \"lib\") fromlib", "1", "lib"},
        {"(load \"none\")", "; error: LOAD failed: \"none\"", ""},
        {"(load \"none\" 0)", "0", ""},
        // Reader.
        {"(princ \"a\"", "; error: malformed list on input", ""},
        {"(princ \"a)", "; error: malformed string on input", ""},
        {"1)", "; error: extra right paren on input", ""},
        {"; comment\n1 ;| block\n(foo) |; 2", "2", ""},
        {"(princ \"\\101\")", "\"A\"", "A"},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluate(c.code);
        EXPECT_EQ(o.value, c.value) << c.code;
        EXPECT_EQ(o.out, c.out) << c.code;
    }
}

TEST(AutoLisp, BlackboardOutlivesTheNamespace) {
    StubHost host;
    lisp::Namespace board, first, second;
    lisp::Interpreter(host, first, board).EvalText("(setq m 1)(vl-bb-set 'm 1)");
    lisp::Interpreter next(host, second, board);
    EXPECT_EQ(lisp::Prin1(next.EvalText("m")), "nil");
    EXPECT_EQ(lisp::Prin1(next.EvalText("(vl-bb-ref 'm)")), "1");
}

TEST(AutoLisp, ErrorInsideACallRestoresTheCallersBindings) {
    StubHost host;
    lisp::Namespace ns, board;
    lisp::Interpreter lisp(host, ns, board);
    lisp.EvalText("(setq x 5)(defun f (x / y) (setq y 1) (> nil 0))");
    EXPECT_THROW(lisp.EvalText("(f 1)"), lisp::Error);
    EXPECT_EQ(lisp::Prin1(lisp.EvalText("x")), "5");
    EXPECT_EQ(lisp::Prin1(lisp.EvalText("y")), "nil");
}
