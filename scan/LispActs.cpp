/*
 * Evaluates parsed AutoLISP forms abstractly to find what they do to files, settings and commands,
 * even when names are spelled through character codes or built strings. Eval turns nodes into
 * LispValues, and EvalList handles special forms and finds the called name. Call then acts on the
 * names in kLooked, tracking strings, folder places and the bindings made by setq and set. Writes
 * and copies go to CheckTarget, settings to CheckSetting and commands to CheckCommand. Text passed
 * to eval is read again by AnalyseCode through a nested LispReader whose CodeSink feeds its forms
 * back into Eval, while origins_ moves locations to the outermost eval. Limits on depth, items,
 * string length, bindings and copying bound the cost of any input.
 */
#include "scan/LispActs.h"

#include <unordered_map>

namespace scan {

namespace {

using Kind = LispValue::Kind;
using Place = LispValue::Place;

// The functions the rules look at.
enum class Fn {
    None,
    Setq,
    Set,
    Strcat,
    Chr,
    VlListString,
    List,
    Read,
    Eval,
    Getvar,
    Getenv,
    Findfile,
    VlFilenameDirectory,
    VlFilenameMktemp,
    VlDirectoryFiles,
    Strcase,
    Open,
    VlFileCopy,
    VlFileRename,
    WriteLine,
    WriteChar,
    Princ,
    Prin1,
    Print,
    Setvar,
    Setenv,
    VlRegistryWrite,
    Command,
    VlCmdf,
    CommandS,
};

// Stands for a part of a string that is not known.
constexpr char kUnknown = '\x01';
// Evaluation nests no deeper than this, nested analyses included.
constexpr int kEvalDepth = 200;
// A nested analysis of evaluated text goes no deeper than this.
constexpr int kCodeDepth = 3;
// Values keep at most this many list elements or alternatives.
constexpr std::size_t kItems = 64;
constexpr std::size_t kAlternatives = 16;
// strcat keeps at most this much of what it builds.
constexpr std::size_t kStringBound = 256 * 1024;
// A large bound value is copied at each use: the copies of one file add up
// to no more than this, past which such a value reads as unknown.
constexpr std::size_t kLargeValue = 4096;
constexpr std::size_t kLookupBudget = 64 * 1024 * 1024;

// ASCII-only lower-casing, so UTF-8 bytes are left unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

// Strips every byte up to 0x20, that is spaces and all control characters, from both ends.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
    return s.substr(a, b - a);
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string FileNameOf(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The character chr gives for a code: a byte up to 255, UTF-8 above.
std::string Character(std::int64_t n) {
    // Codes outside 0..0x10FFFF give the unknown marker. 0x5D0 gives 0xD7 0x90. The last
    // continuation byte is appended after the branch for every length.
    if (n < 0 || n > 0x10FFFF) return std::string(1, kUnknown);
    if (n < 0x100) return std::string(1, static_cast<char>(n));
    std::string out;
    const auto cp = static_cast<std::uint32_t>(n);
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

LispValue StringValue(std::string text, Place place = Place::None) {
    LispValue v;
    v.kind = Kind::String;
    v.text = std::move(text);
    v.place = place;
    return v;
}

std::string TextOrUnknown(const LispValue& v) {
    // A non-string stands as one unknown character when joined.
    return v.kind == Kind::String ? v.text : std::string(1, kUnknown);
}

// A decoded string as the report shows it.
std::string Shown(const std::string& text) {
    std::string out;
    // Unknown parts show as '*' before the text goes through Printable.
    for (char c : text) out += c == kUnknown ? '*' : c;
    return Printable(out);
}

// What a write or a copy lands on, strongest first.
enum class Target { None, Folder, LispFile, Startup };

// The enumerators' order is the strength that CheckTarget compares. A name with an unknown part is
// never taken as a start-up name. With no dot, the extension counts as known only when the whole
// name is. A mktemp result such as unknown + ".lsp" is LispFile, and a drawing- or support-folder
// value ending in unknown is Folder.
Target Classify(const LispValue& v) {
    if (v.kind != Kind::String) return Target::None;
    const std::string name = LowerText(FileNameOf(v.text));
    const bool nameKnown = !Has(name, "\x01");
    if (nameKnown && IsStartupName(name)) return Target::Startup;
    // The extension is known when nothing unknown follows its dot.
    const size_t dot = name.rfind('.');
    const bool extKnown =
        dot != std::string::npos ? name.find(kUnknown, dot) == std::string::npos : nameKnown;
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (extKnown && (ext == ".lsp" || ext == ".mnl" || ext == ".fas" || ext == ".vlx"))
        return Target::LispFile;
    if (v.place != Place::None && !extKnown) return Target::Folder;
    return Target::None;
}

// An empty Any gives no alternatives at all.
std::vector<const LispValue*> Alternatives(const LispValue& v) {
    std::vector<const LispValue*> out;
    if (v.kind == Kind::Any)
        for (const LispValue& item : v.items) out.push_back(&item);
    else
        out.push_back(&v);
    return out;
}

bool IntegerOf(const LispValue& v, std::int64_t& n) {
    // A string counts when, trimmed, it is one to nine digits, so n stays below 10^9. "-1" or
    // "1.0" is rejected.
    if (v.kind == Kind::Integer) {
        n = v.integer;
        return true;
    }
    if (v.kind != Kind::String) return false;
    const std::string t = Trim(v.text);
    if (t.empty() || t.size() > 9) return false;
    n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');  // nine digits at most
    }
    return true;
}

// A decoded string worth listing: it spells a start-up name, a path, a
// registry key or a file or registry function. Backspaces, accented or
// Hebrew letters and the like are not.
bool Telling(const std::string& decoded) {
    // Splits the text into words of letters, digits, '.', '_' and '-'. The sentinel space at the
    // end flushes the last word.
    const std::string t = LowerText(decoded);
    std::string word;
    for (size_t i = 0; i <= t.size(); ++i) {
        const char c = i < t.size() ? t[i] : ' ';
        const bool part =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (part) {
            word += c;
            continue;
        }
        if (IsStartupName(word)) return true;
        word.clear();
    }
    for (const char* mark : {":\\", ":/", "hkey_", "software\\", "vl-file-", "vl-registry-",
                             "(open", "findfile", "setvar", "setenv", "vl-directory-files"})
        if (Has(t, mark)) return true;
    // A UNC path, or a folder and a file name with an extension.
    if (t.compare(0, 2, "\\\\") == 0) return true;
    // A folder and a file: "dir/a.lsp" counts, while "a/b c.txt" does not because of the space
    // after the last separator.
    const size_t sep = t.find_last_of("\\/");
    return sep != std::string::npos && t.find('.', sep) != std::string::npos &&
           t.find(' ', sep) == std::string::npos;
}

// An approximate size (the struct plus its text, recursively over its items) that the binding and
// lookup budgets count.
std::size_t SizeOf(const LispValue& v) {
    std::size_t n = sizeof(LispValue) + v.text.size();
    for (const LispValue& item : v.items) n += SizeOf(item);
    return n;
}

}  // namespace

// Each form read from evaluated text is evaluated at the depth of the eval that produced the text.
// Its bindings and acts therefore join the outer analysis, and its nesting still counts against
// kEvalDepth.
class LispActs::CodeSink : public LispSink {
public:
    CodeSink(LispActs& acts, int depth) : acts_(acts), depth_(depth) {}
    void Form(const LispNode& form) override { acts_.Eval(form, depth_); }
    void TopLevelEnd(const FormSpan&) override {}

private:
    LispActs& acts_;
    int depth_;
};

// Depth grows only on entering a list, so the count runs across nested analyses. Reals give a
// default value.
LispValue LispActs::Eval(const LispNode& n, int depth) {
    switch (n.kind) {
        case LispNode::Kind::String:
            return StringValue(n.text);
        case LispNode::Kind::Integer: {
            LispValue v;
            v.kind = Kind::Integer;
            v.integer = n.integer;
            return v;
        }
        case LispNode::Kind::Symbol:
            return Lookup(n.text);
        case LispNode::Kind::Real:
            return LispValue();
        case LispNode::Kind::List:
            break;
    }
    if (depth > kEvalDepth || n.items.empty()) return LispValue();
    return EvalList(n, depth + 1);
}

LispValue LispActs::EvalList(const LispNode& n, int depth) {
    const LispNode& head = n.items[0];
    const size_t size = n.items.size();
    // (quote x) is answered from x without evaluating it.
    if (head.IsSymbol("quote")) return size > 1 ? Quoted(n.items[1], depth) : LispValue();
    // The loop variable is bound to an Any of up to 16 list elements, so the body is evaluated
    // once and covers them all. A non-list or an empty list binds a default value.
    if (head.IsSymbol("foreach") && size >= 3 && n.items[1].kind == LispNode::Kind::Symbol) {
        const LispValue list = Eval(n.items[2], depth);
        LispValue each;
        if (list.kind == Kind::List && !list.items.empty()) {
            each.kind = Kind::Any;
            for (const LispValue& item : list.items)
                if (each.items.size() < kAlternatives) each.items.push_back(item);
        }
        Bind(n.items[1].text, each);
        for (size_t i = 3; i < size; ++i) Eval(n.items[i], depth);
        return LispValue();
    }
    // A definition's name and parameters are not evaluated; its body is.
    size_t first = 1;
    if (head.IsSymbol("defun") || head.IsSymbol("defun-q"))
        first = 3;
    else if (head.IsSymbol("lambda"))
        first = 2;
    if (first > 1) {
        for (size_t i = first; i < size; ++i) Eval(n.items[i], depth);
        return LispValue();
    }
    // The function called: a name, or what a symbol or a form stands for
    // ((read "vl-file-copy"), a symbol bound to it).
    std::string name;
    // A symbol bound to a function value calls that name: after (setq f 'vl-file-copy), (f a b)
    // acts as vl-file-copy. A non-symbol head names the call only when it evaluates to a function,
    // and otherwise name stays empty and nothing is looked at.
    if (head.kind == LispNode::Kind::Symbol) {
        const LispValue bound = Lookup(head.text);
        name = bound.kind == Kind::Function ? bound.text : head.text;
    } else {
        const LispValue called = Eval(head, depth);
        if (called.kind == Kind::Function) name = called.text;
    }
    std::vector<LispValue> args;
    args.reserve(size - 1);
    // Arguments are evaluated before dispatch, even for names no rule uses, so calls nested in
    // them are still examined.
    for (size_t i = 1; i < size; ++i) args.push_back(Eval(n.items[i], depth));
    // (apply 'f '(a b)) calls f with the list's items. The items are copied because Call may
    // rewrite its arguments.
    if (name == "apply" && args.size() >= 2 && args[0].kind == Kind::Function &&
        args[1].kind == Kind::List) {
        name = args[0].text;
        std::vector<LispValue> spread = args[1].items;
        return Call(name, n, spread, depth);
    }
    return Call(name, n, args, depth);
}

LispValue LispActs::Quoted(const LispNode& datum, int depth) {
    LispValue v;
    switch (datum.kind) {
        case LispNode::Kind::Symbol:
            v.kind = Kind::Function;
            v.text = datum.text;
            return v;
        case LispNode::Kind::String:
        case LispNode::Kind::Integer:
            return Eval(datum, depth);
        case LispNode::Kind::Real:
            return v;
        case LispNode::Kind::List:
            break;
    }
    // A quoted lambda runs when mapcar or apply calls it.
    if (!datum.items.empty() && datum.items[0].IsSymbol("lambda")) {
        Eval(datum, depth);
        return v;
    }
    v.kind = Kind::List;
    bool integers = !datum.items.empty();
    for (const LispNode& item : datum.items)
        if (item.kind != LispNode::Kind::Integer) integers = false;
    // A list of character codes keeps what it spells, however long.
    if (integers) {
        for (const LispNode& item : datum.items) v.text += Character(item.integer);
        return v;
    }
    for (const LispNode& item : datum.items) {
        if (v.items.size() >= kItems) break;
        v.items.push_back(Quoted(item, depth));
    }
    return v;
}

LispValue LispActs::Call(const std::string& name, const LispNode& n, std::vector<LispValue>& args,
                         int depth) {
    LispValue none;
    // Most calls are of functions no rule looks at: one lookup tells, and
    // names the one looked at.
    static const std::unordered_map<std::string, Fn> kLooked = {
        {"setq", Fn::Setq},
        {"set", Fn::Set},
        {"strcat", Fn::Strcat},
        {"chr", Fn::Chr},
        {"vl-list->string", Fn::VlListString},
        {"list", Fn::List},
        {"read", Fn::Read},
        {"eval", Fn::Eval},
        {"getvar", Fn::Getvar},
        {"getenv", Fn::Getenv},
        {"findfile", Fn::Findfile},
        {"vl-filename-directory", Fn::VlFilenameDirectory},
        {"vl-filename-mktemp", Fn::VlFilenameMktemp},
        {"vl-directory-files", Fn::VlDirectoryFiles},
        {"strcase", Fn::Strcase},
        {"open", Fn::Open},
        {"vl-file-copy", Fn::VlFileCopy},
        {"vl-file-rename", Fn::VlFileRename},
        {"write-line", Fn::WriteLine},
        {"write-char", Fn::WriteChar},
        {"princ", Fn::Princ},
        {"prin1", Fn::Prin1},
        {"print", Fn::Print},
        {"setvar", Fn::Setvar},
        {"setenv", Fn::Setenv},
        {"vl-registry-write", Fn::VlRegistryWrite},
        {"command", Fn::Command},
        {"vl-cmdf", Fn::VlCmdf},
        {"command-s", Fn::CommandS},
    };
    const auto looked = kLooked.find(name);
    const Fn fn = looked == kLooked.end() ? Fn::None : looked->second;
    // Every argument of every call except strcat is checked for hidden strings. strcat's pieces
    // are joined first, and its result is checked when it is passed on.
    if (fn != Fn::Strcat)
        for (const LispValue& a : args) NoteDecoded(n, a);
    if (fn == Fn::None) return none;
    const size_t count = args.size();
    if (fn == Fn::Setq) {
        // args[i] belongs to n.items[i + 1], the name, and args[i + 1] to the value. (setq a "x" b
        // 1) binds a and b and returns 1.
        for (size_t i = 0; i + 1 < count; i += 2)
            if (n.items[i + 1].kind == LispNode::Kind::Symbol)
                Bind(n.items[i + 1].text, args[i + 1]);
        return count ? args.back() : none;
    }
    if (fn == Fn::Set) {
        // A quoted symbol evaluates to a Function value carrying its name, and that value is how
        // set learns which symbol to bind.
        if (count >= 2 && args[0].kind == Kind::Function) Bind(args[0].text, args[1]);
        return count >= 2 ? args[1] : none;
    }
    if (fn == Fn::Strcat) {
        // Each value of the first Any argument is joined in a separate call, and later Any
        // arguments stand for their first value, so at most 16 results come back. (strcat dir f),
        // with f looping over three names, gives an Any of three strings.
        for (size_t k = 0; k < count; ++k) {
            if (args[k].kind != Kind::Any) continue;
            // One path per value the first loop variable may take; any other
            // stands for its first value, so that the paths do not multiply.
            for (size_t other = k + 1; other < count; ++other)
                if (args[other].kind == Kind::Any)
                    args[other] = args[other].items.empty() ? LispValue() : args[other].items[0];
            LispValue any;
            any.kind = Kind::Any;
            const std::vector<LispValue> alternatives = args[k].items;
            for (const LispValue& alt : alternatives) {
                args[k] = alt;
                any.items.push_back(Call(name, n, args, depth));
            }
            return any;
        }
        // The place comes from the first argument, so (strcat (getvar "dwgprefix") "x.lsp") stays
        // in the drawing's folder.
        LispValue v = StringValue("");
        for (const LispValue& a : args) {
            v.text += TextOrUnknown(a);
            v.decoded = v.decoded || a.decoded;
            // A string built up without end is known only in its start.
            if (v.text.size() > kStringBound) {
                v.text.resize(kStringBound);
                v.text += kUnknown;
                break;
            }
        }
        if (count) v.place = args[0].place;
        return v;
    }
    // The result is marked decoded so that a later call can report what it spells.
    if (fn == Fn::Chr && count >= 1 && args[0].kind == Kind::Integer) {
        LispValue v = StringValue(Character(args[0].integer));
        v.decoded = true;
        return v;
    }
    // A list of integers keeps what it spells in text with no items, and vl-list->string returns
    // that text: '(97 98) gives "ab".
    if (fn == Fn::VlListString && count >= 1 && args[0].kind == Kind::List &&
        args[0].items.empty()) {
        LispValue v = StringValue(args[0].text);
        v.decoded = true;
        return v;
    }
    if (fn == Fn::List) {
        LispValue v;
        v.kind = Kind::List;
        // Like Quoted: an all-integer list spells its text at any length, while any other list
        // keeps its first 64 values.
        bool integers = count > 0;
        for (const LispValue& a : args)
            if (a.kind != Kind::Integer) integers = false;
        for (const LispValue& a : args) {
            if (integers)
                v.text += Character(a.integer);
            else if (v.items.size() < kItems)
                v.items.push_back(a);
        }
        return v;
    }
    if (fn == Fn::Read && count >= 1 && args[0].kind == Kind::String) {
        // "(" text becomes Code for eval. Otherwise the first token, lower-cased, names a
        // function: "VL-FILE-COPY x" gives vl-file-copy. Blank text gives a default value.
        const std::string t = Trim(args[0].text);
        LispValue v;
        if (!t.empty() && t[0] == '(') {
            v.kind = Kind::Code;
            v.text = t;
        } else if (!t.empty()) {
            v.kind = Kind::Function;
            v.text = LowerText(t.substr(0, t.find_first_of(" \t\r\n()")));
        }
        v.decoded = args[0].decoded;
        return v;
    }
    if (fn == Fn::Eval) {
        // eval of Code starts a nested analysis.
        if (count >= 1 && args[0].kind == Kind::Code) AnalyseCode(n, args[0], depth);
        // A function's name evaluates to the function.
        return count >= 1 && args[0].kind == Kind::Function ? args[0] : none;
    }
    if (fn == Fn::Getvar || fn == Fn::Getenv) {
        if (count < 1 || args[0].kind != Kind::String) return none;
        const std::string var = LowerText(args[0].text);
        // Only these two have known places, each with empty text that later strcat calls build on.
        if (fn == Fn::Getvar && var == "dwgprefix") return StringValue("", Place::Drawing);
        if (fn == Fn::Getenv && var == "acad") return StringValue("", Place::Support);
        return none;
    }
    if (fn == Fn::Findfile) {
        if (count < 1 || args[0].kind != Kind::String) return none;
        // The argument is returned marked found, and vl-filename-directory turns such a path into
        // a support-folder place.
        LispValue v = args[0];
        v.found = true;
        const std::string file = LowerText(FileNameOf(v.text));
        // These lie only in the program's support folders.
        if (file == "base.dcl" || file == "acad.pat") {
            AddEvidence("finds-support-folder", n, PrintForm(n), "");
            v.place = Place::Support;
        }
        return v;
    }
    if (fn == Fn::VlFilenameDirectory) {
        if (count < 1 || args[0].kind != Kind::String) return none;
        const LispValue& path = args[0];
        const size_t sep = path.text.find_last_of("\\/");
        // The part before the last separator is kept, or empty text when there is none. The place
        // is the path's own, or Support when findfile produced the path.
        LispValue v = StringValue(sep == std::string::npos ? "" : path.text.substr(0, sep));
        v.place = path.place != Place::None ? path.place
                  : path.found              ? Place::Support
                                            : Place::None;
        return v;
    }
    if (fn == Fn::VlFilenameMktemp) {
        // The extension comes from the third argument, else from the pattern's file name, else is
        // unknown. (vl-filename-mktemp "x.lsp") gives unknown + ".lsp".
        std::string ext;
        if (count >= 3 && args[2].kind == Kind::String) {
            ext = args[2].text;
        } else if (count >= 1 && args[0].kind == Kind::String) {
            const std::string file = FileNameOf(args[0].text);
            const size_t dot = file.rfind('.');
            ext = dot == std::string::npos ? std::string(1, kUnknown) : file.substr(dot);
        } else {
            ext = std::string(1, kUnknown);
        }
        const bool inDir = count >= 2 && args[1].kind == Kind::String;
        return StringValue((inDir ? args[1].text + "\\" : std::string()) + kUnknown + ext,
                           inDir ? args[1].place : Place::None);
    }
    if (fn == Fn::VlDirectoryFiles) {
        if (count < 2 || args[1].kind != Kind::String) return none;
        // Wildcards become unknown characters, so one pattern string stands for every match:
        // "*.lsp" gives unknown + ".lsp".
        std::string pattern = args[1].text;
        for (char& c : pattern)
            if (c == '*' || c == '?') c = kUnknown;
        LispValue list;
        list.kind = Kind::List;
        list.items.push_back(StringValue(pattern));
        return list;
    }
    // The case is not changed, since Classify lower-cases names anyway.
    if (fn == Fn::Strcase) return count >= 1 && args[0].kind == Kind::String ? args[0] : none;
    if (fn == Fn::Open) {
        if (count < 2 || args[1].kind != Kind::String) return none;
        // Only write and append modes count. The handle becomes Handle only when CheckTarget
        // classifies the file, so later writes count only for such files.
        const std::string mode = LowerText(Trim(args[1].text));
        if (mode.empty() || (mode[0] != 'w' && mode[0] != 'a')) return none;
        LispValue handle;
        CheckTarget(n, args[0], false, &handle);
        return handle;
    }
    if (fn == Fn::VlFileCopy || fn == Fn::VlFileRename) {
        if (count >= 2) CheckTarget(n, args[1], true, nullptr);
        return none;
    }
    if (fn == Fn::WriteLine || fn == Fn::WriteChar || fn == Fn::Princ || fn == Fn::Prin1 ||
        fn == Fn::Print) {
        // A write counts only when its last argument is such a handle.
        if (count >= 2 && args.back().kind == Kind::Handle)
            AddEvidence("writes-opened-file", n, PrintForm(n), "");
        return none;
    }
    if (fn == Fn::Setvar || fn == Fn::Setenv) {
        if (count >= 2) CheckSetting(n, args[0], args[1]);
        return none;
    }
    if (fn == Fn::VlRegistryWrite) {
        // In vl-registry-write, the second and third arguments are the value's name and its data.
        if (count >= 3) CheckSetting(n, args[1], args[2]);
        return none;
    }
    if (fn == Fn::Command || fn == Fn::VlCmdf || fn == Fn::CommandS) CheckCommand(n, args);
    return none;
}

LispValue LispActs::Lookup(const std::string& symbol) {
    // Returns a copy. Copies of large values draw on lookupCopied_, and once kLookupBudget is
    // spent such a lookup gives a default value. Small values are always returned.
    const auto it = bindings_.find(symbol);
    if (it == bindings_.end()) return LispValue();
    const std::size_t size = SizeOf(it->second);
    if (size > kLargeValue) {
        if (lookupCopied_ + size > kLookupBudget) return LispValue();
        lookupCopied_ += size;
    }
    return it->second;
}

void LispActs::Bind(const std::string& symbol, const LispValue& v) {
    const auto it = bindings_.find(symbol);
    // The old size is removed first. An Unknown value is not stored, so the symbol then reads as
    // unbound. A value larger than kBindingBytes alone is dropped.
    if (it != bindings_.end()) {
        bindingBytes_ -= SizeOf(it->second);
        bindings_.erase(it);
    }
    if (v.kind == Kind::Unknown) return;
    const std::size_t size = SizeOf(v);
    if (size > kBindingBytes) return;
    // The oldest names are evicted until the count and byte limits allow the new one. Names in
    // bindingOrder_ that are no longer bound are skipped.
    while (!bindingOrder_.empty() &&
           (bindings_.size() >= kBindings || bindingBytes_ + size > kBindingBytes)) {
        const auto old = bindings_.find(bindingOrder_.front());
        bindingOrder_.pop_front();
        if (old == bindings_.end()) continue;
        bindingBytes_ -= SizeOf(old->second);
        bindings_.erase(old);
    }
    bindings_.emplace(symbol, v);
    bindingOrder_.push_back(symbol);
    bindingBytes_ += size;
}

void LispActs::CheckTarget(const LispNode& call, const LispValue& target, bool copy,
                           LispValue* handle) {
    // The strongest alternative wins, and a tie keeps the first. Its text is reported only if it
    // was decoded.
    Target best = Target::None;
    const LispValue* hit = nullptr;
    for (const LispValue* alt : Alternatives(target)) {
        const Target t = Classify(*alt);
        if (t > best) {
            best = t;
            hit = alt;
        }
    }
    if (best == Target::None) return;
    const char* rule = best == Target::Startup
                           ? (copy ? "copies-to-startup" : "writes-startup-file")
                       : best == Target::LispFile ? "modifies-lisp-files"
                       : copy                     ? "copies-into-folder"
                                                  : "writes-into-folder";
    AddAct(rule, call, hit->decoded ? Shown(hit->text) : "");
    if (handle) handle->kind = Kind::Handle;
}

void LispActs::CheckSetting(const LispNode& call, const LispValue& name, const LispValue& value) {
    if (name.kind != Kind::String) return;
    // The setting's name is compared trimmed and lower-cased, and the value may be an integer or a
    // digit string.
    const std::string var = LowerText(Trim(name.text));
    std::int64_t n = -1;
    if (!IntegerOf(value, n)) return;
    const std::string decoded = name.decoded ? Shown(name.text) : "";
    // Only the values that weaken AutoCAD count: ACADLSPASDOC 0 and
    // SECURELOAD 1 or 2 are its safe settings.
    if (var == "acadlspasdoc" && n == 1)
        AddEvidence("sets-acadlspasdoc", call, PrintForm(call), decoded);
    else if (var == "secureload" && n == 0)
        AddEvidence("sets-secureload", call, PrintForm(call), decoded);
}

void LispActs::CheckCommand(const LispNode& call, const std::vector<LispValue>& args) {
    for (const LispValue& a : args) {
        if (a.kind != Kind::String) continue;
        // "_" asks for the English name, "." for the built-in command.
        std::string command = LowerText(Trim(a.text));
        // "._UNDEFINE" becomes "undefine". Every string argument is checked, so a later argument
        // can also match.
        command.erase(0, command.find_first_not_of("_."));
        const std::string decoded = a.decoded ? Shown(a.text) : "";
        if (command == "undefine")
            AddEvidence("undefines-commands", call, PrintForm(call), decoded);
        else if (command == "redefine")
            AddEvidence("redefines-commands", call, PrintForm(call), decoded);
    }
}

void LispActs::NoteDecoded(const LispNode& call, const LispValue& v) {
    // Only decoded strings or code whose text looks telling are reported.
    if (!v.decoded || (v.kind != Kind::String && v.kind != Kind::Code)) return;
    if (Telling(v.text)) AddEvidence("hides-strings", call, PrintForm(call), Shown(v.text));
}

void LispActs::AnalyseCode(const LispNode& call, const LispValue& code, int depth) {
    // origins_ holds the evals being analysed, at most three deep, and code met deeper is not
    // read. It is pushed before reading and popped after so that Hit sees it.
    if (origins_.size() >= static_cast<std::size_t>(kCodeDepth)) return;
    origins_.push_back(Origin{call.line, call.offset, Shown(code.text)});
    CodeSink sink(*this, depth);
    LispReader reader(sink);
    reader.Feed(code.text.data(), code.text.size());
    reader.Finish();
    origins_.pop_back();
}

RuleHit LispActs::Hit(const std::string& rule, const LispNode& call, const std::string& matched,
                      const std::string& decoded) const {
    // Inside evaluated text, the outermost eval's decoded text also replaces decoded.
    RuleHit h;
    h.rule = rule;
    h.matched = matched;
    h.decoded = decoded;
    h.line = call.line;
    h.offset = call.offset;
    // An act of evaluated text is where the text was evaluated.
    if (!origins_.empty()) {
        h.line = origins_.front().line;
        h.offset = origins_.front().offset;
        h.decoded = origins_.front().decoded;
    }
    return h;
}

void LispActs::AddAct(const std::string& rule, const LispNode& call, const std::string& decoded) {
    // Every act is counted, but only kHits are kept.
    ++actCount;
    formJudged_ = true;
    // An act of evaluated text is where the text was evaluated.
    NoteHit(origins_.empty() ? call.offset : origins_.front().offset);
    if (acts.size() < kHits) acts.push_back(Hit(rule, call, PrintForm(call), decoded));
}

void LispActs::AddEvidence(const std::string& rule, const LispNode& call,
                           const std::string& matched, const std::string& decoded) {
    const RuleHit h = Hit(rule, call, matched, decoded);
    // What the family does beside its acts, part of the acts' own code; a
    // hidden string or a support folder found are not (any code shows them).
    if (rule != "hides-strings" && rule != "finds-support-folder") NoteHit(h.offset);
    if (rule == "writes-opened-file") formWrites_ = true;
    // Evidence with the same rule and the same decoded text, or with the same matched text when
    // there is no decoded text, is listed once.
    for (const RuleHit& e : evidence)
        if (e.rule == h.rule &&
            (h.decoded.empty() ? e.matched == h.matched : e.decoded == h.decoded))
            return;
    if (evidence.size() < kHits) evidence.push_back(h);
}

namespace {

void Print(const LispNode& n, std::string& out, std::size_t max) {
    // Stops adding once out passes max. Strings are escaped and go through Printable, and a quoted
    // two-item list prints as 'x.
    if (out.size() > max) return;
    switch (n.kind) {
        case LispNode::Kind::Symbol:
            out += n.text;
            return;
        case LispNode::Kind::Integer:
            out += std::to_string(n.integer);
            return;
        case LispNode::Kind::Real:
            out += n.text;
            return;
        case LispNode::Kind::String: {
            std::string s;
            for (char c : n.text) {
                if (c == '\\' || c == '"') s += '\\';
                s += c;
            }
            out += "\"" + Printable(s) + "\"";
            return;
        }
        case LispNode::Kind::List:
            break;
    }
    if (n.quoted && n.items.size() == 2) {
        out += '\'';
        Print(n.items[1], out, max);
        return;
    }
    out += '(';
    for (size_t i = 0; i < n.items.size() && out.size() <= max; ++i) {
        if (i) out += ' ';
        Print(n.items[i], out, max);
    }
    out += ')';
}

}  // namespace

std::string PrintForm(const LispNode& n, std::size_t max) {
    std::string out;
    Print(n, out, max);
    // Cut to max bytes, then trailing continuation bytes and a final lead byte are dropped so that
    // no partial UTF-8 sequence remains before "...".
    if (out.size() > max) {
        out.resize(max);
        // Not within a UTF-8 sequence.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "...";
    }
    return out;
}

}  // namespace scan
