/*
 * Models a session's start-up loading. Session::Open runs a fixed sequence of LoadStartupFile
 * calls against a fresh lisp::Namespace. Each call finds a name through SearchIn and Pick, reads
 * it through ReadLoaded, and evaluates it with a lisp::Interpreter whose host is the session
 * itself. Everything printed collects in out_, which is split into screen lines once the drawing
 * is done. drawing_ points at the drawing being built only while Open runs, and ReadLoaded records
 * files only then. A lisp::Hang marks the drawing and the session as hung, after which every Open
 * returns at once.
 */
#include "tests/autocad/Startup.h"

namespace acad {

namespace {

// A second character of ':' ("C:\x", or even "C:x") or a leading pair of backslashes makes a name
// absolute; "sub\x.lsp" stays relative.
bool IsAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path.compare(0, 2, "\\\\") == 0;
}

// Adds a separator only when the folder lacks one: Join("C:\s\", "a") gives "C:\s\a", and
// Join("D:\p", "") gives "D:\p\". An empty folder gives "\a".
std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Everything before the last backslash, so "D:\p\a.dwg" gives "D:\p". A path with no backslash
// gives an empty folder, which SearchIn skips.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A dot counts only when no backslash follows it, so "C:\v1.2\tool" has no extension while
// "tool.lsp" has one.
bool HasExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && name.find('\\', dot) == std::string::npos;
}

// Only the name is folded to lower case, and only ASCII letters, so ext must be given in lower
// case: "A.FAS" matches ".fas".
bool EndsWith(const std::string& name, const char* ext) {
    const std::string e(ext);
    if (name.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i) {
        char c = name[name.size() - e.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != e[i]) return false;
    }
    return true;
}

bool IsCompiled(const std::string& path) {
    return EndsWith(path, ".fas") || EndsWith(path, ".vlx");
}

// The command line as the user reads it: the non-empty lines.
std::vector<std::string> ScreenLines(const std::string& out) {
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&] {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (char c : out) {
        if (c == '\n')
            flush();
        else
            line += c;
    }
    // Keeps a last line that has no newline after it.
    flush();
    return lines;
}

}  // namespace

// 2013 SP0 gives false, 2013 SP1 gives true, and 2014 SP0 gives true.
bool YearFilesFromProgramOnly(const Profile& profile) {
    return profile.year > 2013 || (profile.year == 2013 && profile.servicePack >= 1);
}

Drawing Session::Open(const std::string& drawingPath) {
    Drawing d;
    d.path = drawingPath;
    // A hung session loads nothing: the drawing carries only its path and the hung flag.
    if (hung_) {
        d.hung = true;
        return d;
    }
    // Points at the local d so ReadLoaded can record into it. It is reset below before d is
    // returned by value, so the pointer never outlives it.
    drawing_ = &d;
    drawingDir_ = FolderOf(drawingPath);
    out_.clear();
    // Hung opens return before this line, so only the first drawing that actually loads counts as
    // first.
    const bool first = opened_++ == 0;
    const std::string year = "acad" + std::to_string(profile_.year);
    const bool programOnly = YearFilesFromProgramOnly(profile_);
    lisp::Namespace ns;  // each drawing starts with no symbols set
    try {
        if (first) LoadStartupFile(year, programOnly, ns);
        // acadLspAsDoc is read at each open, so a SetVar from a start-up file of one drawing
        // decides whether acad loads in the drawings after it.
        if (first || profile_.acadLspAsDoc == 1) LoadStartupFile("acad", false, ns);
        LoadStartupFile(year + "doc", programOnly, ns);
        LoadStartupFile("acaddoc", false, ns);
        LoadStartupFile("acad.mnl", false, ns);
        for (const std::string& menu : profile_.menus) LoadStartupFile(menu + ".mnl", false, ns);
    } catch (const lisp::Hang&) {
        d.hung = hung_ = true;
    }
    d.screen = ScreenLines(out_);
    drawing_ = nullptr;
    return d;
}

void Session::LoadStartupFile(const std::string& name, bool programOnly, lisp::Namespace& ns) {
    const std::optional<std::string> path =
        programOnly ? SearchIn({Join(profile_.programDir, "Support"),
                                Join(Join(profile_.programDir, "Support"), profile_.language)},
                               name)
                    : Search(name);
    // A start-up file found nowhere, or not readable, is skipped silently.
    if (!path) return;
    const std::optional<std::string> text = ReadLoaded(*path);
    if (!text) return;
    // A new interpreter per file, sharing the drawing's namespace ns and the session-wide board_,
    // so symbols carry across this drawing's files and blackboard values carry across drawings.
    lisp::Interpreter lisp(*this, ns, board_);
    try {
        // As with (load) at the command line, the value of the file's last
        // expression is echoed; (princ) at the end keeps the line quiet.
        bool empty = true;
        const lisp::Value last = lisp.EvalText(*text, &empty);
        if (!empty && !last.IsQuiet()) Print("\n" + lisp::Prin1(last) + "\n");
    } catch (const lisp::Error& e) {
        Print(std::string("\n; error: ") + e.what() + "\n");
    }
}

std::optional<std::string> Session::Pick(const std::string& folder, const std::string& base) const {
    // Listed so that a later one wins a tie of time stamps.
    std::optional<std::string> best;
    // The order .lsp, .fas, .vlx together with >= lets the later extension win equal times: with
    // three equal stamps .vlx is kept, while a .lsp one unit newer than the others stays best.
    std::uint64_t bestTime = 0;
    for (const char* ext : {".lsp", ".fas", ".vlx"}) {
        const std::string path = Join(folder, base + ext);
        plat::FileInfo info;
        // A file whose info cannot be read is passed over, just like a missing one.
        if (!files_.FileExists(path) || !files_.Info(path, info).Ok()) continue;
        if (!best || info.writeTime >= bestTime) {
            best = path;
            bestTime = info.writeTime;
        }
    }
    return best;
}

std::optional<std::string> Session::SearchIn(const std::vector<std::string>& folders,
                                             const std::string& name) const {
    for (const std::string& folder : folders) {
        // An unset start-in folder, or a drawing path without a folder, gives an empty entry here.
        if (folder.empty()) continue;
        if (!HasExtension(name)) {
            // A folder holding any of the three extensions ends the search, even when a later
            // folder has a newer file.
            if (std::optional<std::string> picked = Pick(folder, name)) return picked;
            continue;
        }
        const std::string path = Join(folder, name);
        if (files_.FileExists(path)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> Session::SearchFolders() const {
    // The search order is the start-in folder, the drawing's folder, the support path in its
    // order, then the program folder. Duplicates are harmless because the first hit returns.
    std::vector<std::string> folders = {profile_.startIn, drawingDir_};
    folders.insert(folders.end(), profile_.supportPath.begin(), profile_.supportPath.end());
    folders.push_back(profile_.programDir);
    return folders;
}

std::optional<std::string> Session::Search(const std::string& name) const {
    return SearchIn(SearchFolders(), name);
}

std::optional<std::string> Session::ReadLoaded(const std::string& path) {
    // Another program holding it: AutoCAD cannot read it either.
    std::string text;
    // A compiled file is only opened to prove it can be read; its text stays empty, so evaluating
    // it prints and echoes nothing.
    if (IsCompiled(path)) {
        plat::IoResult opened;
        if (!files_.OpenRead(path, plat::Share::ReadOnly, opened)) return std::nullopt;
    } else if (!files_.ReadText(path, text).Ok()) {
        return std::nullopt;
    }
    // A file is recorded only while Open builds a drawing, and it is recorded before its text is
    // evaluated, so a file comes before the files it loads.
    if (drawing_) {
        drawing_->loaded.push_back(path);
        if (IsCompiled(path)) drawing_->compiled.push_back(path);
    }
    return text;
}

lisp::Value Session::FindFile(const std::string& name) {
    // A relative name goes through the library search, including the extension rule in Pick; a
    // missing file gives the default (nil) value.
    if (IsAbsolute(name)) return files_.FileExists(name) ? lisp::Value::Str(name) : lisp::Value();
    const std::optional<std::string> found = Search(name);
    return found ? lisp::Value::Str(*found) : lisp::Value();
}

bool Session::DeleteFile(const std::string& path) {
    // A relative name is taken against the start-in folder, not the drawing's folder. Only
    // deletions that succeed are recorded in deleted_.
    const std::string full = IsAbsolute(path) ? path : Join(profile_.startIn, path);
    if (!files_.FileExists(full) || !files_.Delete(full).Ok()) return false;
    deleted_.push_back(full);
    return true;
}

std::optional<long long> Session::CopyFile(const std::string& from, const std::string& to) {
    const std::string source = IsAbsolute(from) ? from : Join(profile_.startIn, from);
    const std::string target = IsAbsolute(to) ? to : Join(profile_.startIn, to);
    std::string bytes;
    // Fails when anything already exists at the target, or when reading the source or writing the
    // target fails; on success returns the number of bytes written.
    if (files_.Kind(target) != plat::PathKind::None ||
        !files_.ReadHead(source, 64u * 1024 * 1024, bytes).Ok() ||
        !files_.WriteFile(target, bytes, false).Ok())
        return std::nullopt;
    return static_cast<long long>(bytes.size());
}

lisp::Value Session::GetVar(const std::string& name) {
    // The drawing folder with a trailing backslash; drawingDir_ keeps the last drawing's folder.
    // Other names give nil.
    if (name == "DWGPREFIX") return lisp::Value::Str(Join(drawingDir_, ""));
    if (name == "ACADLSPASDOC") return lisp::Value::Int(profile_.acadLspAsDoc);
    return lisp::Value();
}

lisp::Value Session::SetVar(const std::string& name, const lisp::Value& v) {
    // Only ACADLSPASDOC with integer 0 or 1 is accepted. The change goes into profile_, so it
    // lasts for the rest of the session.
    if (name == "ACADLSPASDOC" && v.kind == lisp::Value::Kind::Int && (v.num == 0 || v.num == 1)) {
        profile_.acadLspAsDoc = static_cast<int>(v.num);
        return v;
    }
    // Any other name or value raises a lisp::Error, which LoadStartupFile shows as "; error: ".
    throw lisp::Error("AutoCAD variable setting rejected: \"" + name + "\" " + lisp::Prin1(v));
}

std::optional<std::string> Session::LoadText(const std::string& name) {
    std::optional<std::string> path;
    // Relative names use the library search. An absolute name without an extension picks within
    // its own folder, so "C:\s\tool" becomes Pick("C:\s", "tool"). An absolute name with an
    // extension must exist as given.
    if (!IsAbsolute(name))
        path = Search(name);
    else if (!HasExtension(name))
        path = Pick(FolderOf(name), name.substr(name.rfind('\\') + 1));
    else if (files_.FileExists(name))
        path = name;
    if (!path) return std::nullopt;
    return ReadLoaded(*path);
}

}  // namespace acad
