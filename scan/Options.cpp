#include "scan/Options.h"

#include "platform/Paths.h"

namespace scan {

const char kUsage[] =
    "Usage: TovraneScan PATH... [--removable] [--move-aside [--judged-only] [--manifest FILE]]\n"
    "                   [--json FILE]\n"
    "       TovraneScan --undo MANIFEST\n"
    "       TovraneScan --profiles [--all-users]\n"
    "       TovraneScan --sweep [--repair [--manifest FILE]]\n"
    "Finds the AutoCAD start-up files that viruses plant next to drawings (acad.lsp,\n"
    "acaddoc.lsp, acad.fas, acad.vlx, a logo.gif that is no image, ...) in folder trees,\n"
    "network shares and USB drives, and judges each by its content.\n"
    "  PATH             a folder to walk with all its sub-folders (D:\\, D:\\projects,\n"
    "                   \\\\server\\share\\projects)\n"
    "  --removable      also walk every removable drive present\n"
    "  --move-aside     move each finding aside in its folder: name -> name_ (an older\n"
    "                   name_ is kept as name_1, name_2, ...)\n"
    "  --judged-only    with --move-aside: move only the findings a rule judged by\n"
    "                   what the file does; a plain start-up file is listed, not moved\n"
    "  --manifest FILE  with --move-aside or --repair: the record of what was changed\n"
    "                   (default: TovraneScan-<date>-<time>.txt in the current folder)\n"
    "  --undo MANIFEST  put back exactly what a --move-aside or --repair run recorded\n"
    "  --json FILE      also write the report to FILE as JSON\n"
    "  --profiles       for each AutoCAD profile of this user: its support folder,\n"
    "                   Tovrane's guards and AutoCAD's own defences\n"
    "  --sweep          for each profile of AutoCAD and AutoCAD LT (2024 on): every\n"
    "                   .lsp and .mnl of its support path and of the program's own\n"
    "                   Support, Express and Help folders, logo.gif, the Startup\n"
    "                   Suite, weakened settings, and which start-up file AutoCAD\n"
    "                   loads; infected files with the virus's forms and lines\n"
    "  --repair         with --sweep: cut the virus's forms out of infected files\n"
    "                   (the original kept as name_), move files that are the\n"
    "                   virus's alone aside, take Startup Suite entries that load\n"
    "                   one out; recorded in a manifest as --move-aside records\n"
    "  --all-users      with --profiles, elevated: the profiles of every local user,\n"
    "                   loading the registry of each who is not logged on\n"
    "  --lang zh|en     the report's language (default: the user's Windows language)\n"
    "  --pause          wait for a key before ending (when started in a console of\n"
    "                   its own, as from Explorer)\n"
    "  --stop-event NAME  stop between two files, as Ctrl+C does, once the named\n"
    "                   event is set (by the program that started the scan)\n"
    "Exit code: 0 nothing found, 1 something found, 2 the walk could not finish or\n"
    "an action failed. Every move is recorded in Log.txt.\n";

bool ParseArgs(const std::vector<std::string>& args, ScanOptions& o, std::string& error) {
    o = ScanOptions();
    bool onlyPaths = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPaths || a.empty() || a[0] != '-' || a == "-") {
            if (a == "/?") {
                o.help = true;
                continue;
            }
            o.paths.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPaths = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        const size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        auto takeValue = [&](std::string& into) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a file name";
                    return false;
                }
                value = args[++i];
            }
            if (value.empty()) {
                error = name + " needs a file name";
                return false;
            }
            // What is written or read must be a file: a device name (NUL,
            // CON, ...) would swallow the record, or name a file that Windows
            // cannot open as such.
            std::string leaf = value;
            for (const char sep : {'\\', '/', ':'})
                if (leaf.rfind(sep) != std::string::npos) leaf = leaf.substr(leaf.rfind(sep) + 1);
            if (plat::IsDeviceName(leaf)) {
                error = name + " " + value + " names a device, not a file";
                return false;
            }
            into = value;
            return true;
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--removable" && !hasValue) {
            o.removable = true;
        } else if (name == "--move-aside" && !hasValue) {
            o.moveAside = true;
        } else if (name == "--judged-only" && !hasValue) {
            o.judgedOnly = true;
        } else if (name == "--profiles" && !hasValue) {
            o.profiles = true;
        } else if (name == "--all-users" && !hasValue) {
            o.allUsers = true;
        } else if (name == "--sweep" && !hasValue) {
            o.sweep = true;
        } else if (name == "--repair" && !hasValue) {
            o.repair = true;
        } else if (name == "--manifest") {
            if (!takeValue(o.manifest)) return false;
        } else if (name == "--undo") {
            if (!takeValue(o.undo)) return false;
        } else if (name == "--json") {
            if (!takeValue(o.json)) return false;
        } else if (name == "--pause" && !hasValue) {
            o.pause = true;
        } else if (name == "--lang" || name == "--stop-event") {
            if (!hasValue && i + 1 < args.size()) {
                value = args[++i];
                hasValue = true;
            }
            if (name == "--lang" && value != "zh" && value != "en") {
                error = "--lang takes zh or en";
                return false;
            }
            if (name == "--stop-event" && value.empty()) {
                error = "--stop-event needs an event name";
                return false;
            }
            (name == "--lang" ? o.lang : o.stopEvent) = value;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.help) return true;
    if (!o.undo.empty() &&
        (!o.paths.empty() || o.removable || o.moveAside || o.judgedOnly || !o.manifest.empty() ||
         o.profiles || o.allUsers || !o.json.empty() || o.sweep || o.repair)) {
        error = "--undo goes alone";
        return false;
    }
    if (o.allUsers && !o.profiles) {
        error = "--all-users goes with --profiles";
        return false;
    }
    if (o.repair && !o.sweep) {
        error = "--repair goes with --sweep";
        return false;
    }
    if (o.sweep && (!o.paths.empty() || o.removable || o.moveAside || o.judgedOnly || o.profiles ||
                    !o.json.empty())) {
        error = "--sweep goes alone (with --repair and --manifest)";
        return false;
    }
    if (o.judgedOnly && !o.moveAside) {
        error = "--judged-only goes with --move-aside";
        return false;
    }
    if (!o.manifest.empty() && !o.moveAside && !o.repair) {
        error = "--manifest goes with --move-aside or --repair";
        return false;
    }
    if (o.undo.empty() && o.paths.empty() && !o.removable && !o.profiles && !o.sweep) {
        error = "nothing to do: give a folder, --removable, --undo, --profiles or --sweep";
        return false;
    }
    if ((o.moveAside || !o.json.empty()) && o.paths.empty() && !o.removable) {
        error = "--move-aside and --json need a folder or --removable";
        return false;
    }
    return true;
}

}  // namespace scan
