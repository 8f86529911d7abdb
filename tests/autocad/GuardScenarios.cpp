#include "tests/autocad/GuardScenarios.h"

#include "commands/Protection.h"
#include "scan/Walk.h"
#include "tests/autocad/Startup.h"

namespace guards {

namespace {

struct Release {
    int year;
    const char* key;
    const char* product;
};
const Release kReleases[] = {{2008, "R17.1", "ACAD-6001:804"}, {2014, "R19.1", "ACAD-D001:804"}};

// The folders of one scenario.
struct Layout {
    std::vector<std::pair<std::string, std::string>> folders;  // alias, path

    Layout(const std::string& base, const Release& r) {
        const std::string y = std::to_string(r.year);
        folders = {
            {"{SUPPORT}", base + "\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD " + y + "\\" +
                              r.key + "\\chs\\support"},
            {"{PROGRAM}", base + "\\Program Files\\AutoCAD " + y},
            {"{STARTIN}", base + "\\Users\\张工\\Documents"},
            {"{D1}", base + "\\工程\\一号楼"},
            {"{D2}", base + "\\工程\\二号楼"},
        };
    }
    std::string Path(const std::string& alias) const {
        for (const auto& [a, p] : folders)
            if (a == alias) return p;
        return alias;
    }
    // Aliases replaced by folders, or folders by aliases.
    std::string Expand(std::string text) const { return Swap(text, false); }
    std::string Alias(std::string text) const { return Swap(text, true); }

private:
    std::string Swap(std::string text, bool toAlias) const {
        for (const auto& [alias, path] : folders) {
            const std::string& from = toAlias ? path : alias;
            const std::string& to = toAlias ? alias : path;
            for (size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }
        return text;
    }
};

const Release& ReleaseOf(int year) {
    for (const Release& r : kReleases)
        if (r.year == year) return r;
    return kReleases[0];
}

const std::uint64_t kMinute = 60ull * 10000000;
const std::uint64_t kDay = 24 * 60 * kMinute;

// The machine's clock, as the time stamp of a file written now.
std::uint64_t Now(Machine& m, const std::string& folder) {
    const std::string probe = folder + "\\~now.tmp";
    m.Plant(probe, "", false);
    plat::FileInfo info;
    m.Files().Info(probe, info);
    m.Files().Delete(probe);
    return info.writeTime;
}

// Stand-ins for AutoCAD's own year files in its program support folder:
// they say when they are loaded.
std::string OwnYearFile(const std::string& name) {
    return "(princ \"\\n[AutoCAD's own " + name + "]\")(princ)";
}

}  // namespace

Outcome Play(Machine& m, const Scenario& sc) {
    const Release& release = ReleaseOf(sc.year);
    const Layout layout(m.Base(), release);
    const std::string support = layout.Path("{SUPPORT}");
    const std::string program = layout.Path("{PROGRAM}");
    for (const auto& folder : layout.folders) m.MakeDir(folder.second);
    m.MakeDir(program + "\\Fonts");
    const std::string y = "acad" + std::to_string(sc.year);
    for (const std::string& name : {y + ".lsp", y + "doc.lsp"})
        m.Plant(program + "\\Support\\" + name, OwnYearFile(name), false);
    // Planted a day before the start, a minute apart, so that the newest of
    // a name is the same file natively and on a real disk.
    const std::uint64_t before = Now(m, layout.Path("{STARTIN}"));
    for (size_t i = 0; i < sc.planted.size(); ++i) {
        const PlantedFile& f = sc.planted[i];
        const std::string path = layout.Expand(f.path);
        m.Plant(path, f.text, f.readOnlyHidden);
        m.Files().SetWriteTime(path, f.ahead ? before + kDay : before - kDay + i * kMinute);
    }

    acad::Profile profile;
    profile.year = sc.year;
    profile.programDir = program;
    profile.supportPath = {support, program + "\\Support", program + "\\Fonts"};
    profile.startIn = layout.Path("{STARTIN}");
    profile.acadLspAsDoc = sc.acadLspAsDoc;
    std::string acad;
    for (const std::string& folder : profile.supportPath)
        acad += (acad.empty() ? "" : ";") + folder;
    m.SeedProfile(std::string(release.key) + "\\" + release.product + "\\Profiles\\<<未命名配置>>",
                  support + "\\acad", acad);

    ::Session& tovrane = m.Program();
    tovrane.Proc.Options.AutoKill = sc.autoKill;
    if (!sc.watch) tovrane.Sys.Watch = nullptr;
    ProtectionCommand(tovrane);
    if (sc.stopFirst) ProtectionCommand(tovrane);

    // Written while protection is on: newer than the guards.
    const std::uint64_t started = Now(m, layout.Path("{STARTIN}"));
    Lines later;
    for (size_t i = 0; i < sc.plantedLater.size(); ++i) {
        const PlantedFile& f = sc.plantedLater[i];
        later.push_back(layout.Expand(f.path));
        m.Plant(later.back(), f.text, false);
        m.Files().SetWriteTime(later.back(), started + (i + 1) * kMinute);
    }
    if (sc.watch && !later.empty()) m.Settle(later);

    Outcome out;
    for (const std::string& line : m.ProgramLines())
        if (line.compare(0, 6, "发现") == 0) out.said.push_back(layout.Alias(line));
    if (sc.scannerFinds) {
        plat::NullConsole console;
        scan::WalkEvents events;
        events.finding = [&](const scan::Finding& f) {
            out.scannerFinds.push_back(layout.Alias(f.path));
        };
        for (const char* folder : {"{D1}", "{D2}"}) {
            scan::Walker walker(m.Files(), console, events);
            walker.Walk(layout.Path(folder));
        }
    }
    acad::Session autocad(m.Files(), profile);
    for (size_t i = 0; i < sc.drawings.size(); ++i) {
        const acad::Drawing d =
            autocad.Open(layout.Expand(sc.drawings[i]) + "\\图" + std::to_string(i + 1) + ".dwg");
        Lines screen;
        for (const std::string& line : d.screen) screen.push_back(layout.Alias(line));
        out.screens.push_back(screen);
        Lines runs;
        for (const std::string& f : d.compiled) runs.push_back(layout.Alias(f));
        out.runs.push_back(runs);
        out.anyHung = out.anyHung || d.hung;
        out.transcript += "drawing " + layout.Alias(d.path) + (d.hung ? " (hangs)" : "") + "\n";
        for (const std::string& f : d.loaded) out.transcript += "  loads " + layout.Alias(f) + "\n";
        for (const std::string& line : screen) out.transcript += "  | " + line + "\n";
    }
    for (const std::string& f : autocad.Deleted()) out.deleted.push_back(layout.Alias(f));
    if (tovrane.State.ProtectionActive) ProtectionCommand(tovrane);
    return out;
}

// ---------------------------------------------------------------------------

namespace {

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the menu-load guard prints for acad<year>.lsp, acad.lsp,
// acad<year>doc.lsp and acaddoc.lsp: G where the guard was loaded, ! where not.
Lines Checks(int year, const char* states) {
    const std::string y = std::to_string(year);
    const std::string names[] = {"acad" + y + ".lsp", "acad.lsp", "acad" + y + "doc.lsp",
                                 "acaddoc.lsp"};
    Lines out;
    for (int i = 0; i < 4; ++i)
        out.push_back(states[i] == 'G' ? names[i] + " 保护中" : "发现" + names[i] + "，请注意!");
    return out;
}

// Synthetic stand-ins for planted files: the .lsp ones say when they run;
// the compiled ones start as their formats start, and are opaque to AutoCAD.
PlantedFile Virus(const std::string& folder, const std::string& name, bool readOnlyHidden = false) {
    const auto ends = [&](const char* ext) {
        return name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0;
    };
    std::string text = "synthetic " + name;
    if (ends(".lsp")) text = "(princ \"\\n[planted " + name + "]\")(princ)";
    if (ends(".fas")) text = "\r\n FAS4-FILE ; Do not change it!\r\n1 $ synthetic";
    if (ends(".vlx")) text = "VRTLIB-1 synthetic";
    return {folder + "\\" + name, text, readOnlyHidden};
}

PlantedFile Ahead(PlantedFile f) {
    f.ahead = true;
    return f;
}

// Builds one row of the table.
struct Row {
    Scenario s;
    explicit Row(std::string name) { s.name = std::move(name); }
    Row& Year(int year) { return s.year = year, *this; }
    Row& AutoKill(bool on = true) { return s.autoKill = on, *this; }
    Row& AcadLspAsDoc(int value) { return s.acadLspAsDoc = value, *this; }
    Row& StoppedFirst() { return s.stopFirst = true, *this; }
    Row& WithoutTheWatch() { return s.watch = false, *this; }
    Row& Planted(std::vector<PlantedFile> files) { return s.planted = std::move(files), *this; }
    Row& PlantedLater(std::vector<PlantedFile> files) {
        return s.plantedLater = std::move(files), *this;
    }
    Row& Runs(std::vector<Lines> runs) { return s.runs = std::move(runs), *this; }
    Row& Says(Lines lines) { return s.said = std::move(lines), *this; }
    Row& ScannerFinds(Lines paths) { return s.scannerFinds = std::move(paths), *this; }
    Row& Opens(Lines folders) { return s.drawings = std::move(folders), *this; }
    Row& Shows(std::vector<Lines> screens) { return s.screens = std::move(screens), *this; }
    Row& Deletes(Lines files) { return s.deleted = std::move(files), *this; }
};

std::vector<Scenario> MakeTable() {
    const Lines clean = Checks(2008, "GGGG");
    const Lines virusDoc = Lines{"[planted acaddoc.lsp]"} + Checks(2008, "GGG!");
    std::vector<PlantedFile> allSix;
    Lines deletedSix, deletedSixLines;
    for (const char* n :
         {"acad.vlx", "logo.gif", "acaddoc.lsp", "acaddoc.fas", "acad.fas", "acad.lsp"}) {
        deletedSix.push_back(std::string("{D1}\\") + n);
        deletedSixLines.push_back(std::string("Deleted file {D1}\\") + n);
    }
    // The .lsp ones last: the newest of their names, they run.
    for (const char* n :
         {"acad.vlx", "logo.gif", "acaddoc.fas", "acad.fas", "acaddoc.lsp", "acad.lsp"})
        allSix.push_back(Virus("{D1}", n));

    std::vector<Row> t;
    // Clean profiles: every drawing reports every guard in place, also the
    // once-per-session ones in later drawings. AutoCAD's own acad2008.lsp and
    // acad2008doc.lsp never load while the guards stand in front of them.
    for (int asDoc : {0, 1}) {
        for (bool kill : {false, true}) {
            t.push_back(
                Row("clean, ACADLSPASDOC " + std::to_string(asDoc) + (kill ? ", AutoKill" : ""))
                    .AutoKill(kill)
                    .AcadLspAsDoc(asDoc)
                    .Opens({"{D1}", "{D2}", "{D1}"})
                    .Shows({clean, clean, clean}));
        }
    }

    // A foreign acaddoc.lsp next to the second drawing, as these viruses arrive.
    t.push_back(Row("planted acaddoc.lsp")
                    .Planted({Virus("{D2}", "acaddoc.lsp")})
                    .Opens({"{D1}", "{D2}", "{D2}"})
                    .Shows({clean, virusDoc, virusDoc}));
    t.push_back(Row("planted acaddoc.lsp, AutoKill")
                    .AutoKill()
                    .Planted({Virus("{D2}", "acaddoc.lsp")})
                    .Opens({"{D1}", "{D2}", "{D2}"})
                    .Shows({clean, virusDoc + Lines{"Deleted file {D2}\\acaddoc.lsp"}, clean})
                    .Deletes({"{D2}\\acaddoc.lsp"}));
    // The same file read-only and hidden: it cannot be deleted, and each
    // drawing from that folder says so once and opens.
    t.push_back(Row("planted acaddoc.lsp read-only and hidden")
                    .Planted({Virus("{D2}", "acaddoc.lsp", true)})
                    .Opens({"{D1}", "{D2}", "{D2}"})
                    .Shows({clean, virusDoc, virusDoc}));
    t.push_back(Row("planted acaddoc.lsp read-only and hidden, AutoKill")
                    .AutoKill()
                    .Planted({Virus("{D2}", "acaddoc.lsp", true)})
                    .Opens({"{D1}", "{D2}", "{D2}"})
                    .Shows({clean, virusDoc + Lines{"Can't delete file {D2}\\acaddoc.lsp"},
                            virusDoc + Lines{"Can't delete file {D2}\\acaddoc.lsp"}}));

    // A planted acad.lsp next to the first drawing shadows the guard: the
    // session never loaded the guard, so every drawing warns, also after the
    // clean-up removed the planted files.
    t.push_back(Row("all six clean-up names in the first drawing's folder, AutoKill")
                    .AutoKill()
                    .Planted(allSix)
                    .Opens({"{D1}", "{D1}", "{D2}"})
                    .Shows({Lines{"[planted acad.lsp]", "[planted acaddoc.lsp]"} +
                                Checks(2008, "G!G!") + deletedSixLines,
                            Checks(2008, "G!GG"), Checks(2008, "G!GG")})
                    .Deletes(deletedSix));
    // Next to a later drawing acad.lsp is not loaded with ACADLSPASDOC 0 ...
    t.push_back(Row("planted acad.lsp next to the second drawing, AutoKill")
                    .AutoKill()
                    .Planted({Virus("{D2}", "acad.lsp")})
                    .Opens({"{D1}", "{D2}", "{D1}"})
                    .Shows({clean, clean + Lines{"Deleted file {D2}\\acad.lsp"}, clean})
                    .Deletes({"{D2}\\acad.lsp"}));
    // ... and with ACADLSPASDOC 1 it is, and the guard of the first drawing
    // does not vouch for it.
    t.push_back(Row("planted acad.lsp next to the second drawing, ACADLSPASDOC 1, AutoKill")
                    .AutoKill()
                    .AcadLspAsDoc(1)
                    .Planted({Virus("{D2}", "acad.lsp")})
                    .Opens({"{D1}", "{D2}", "{D1}"})
                    .Shows({clean,
                            Lines{"[planted acad.lsp]"} + Checks(2008, "G!GG") +
                                Lines{"Deleted file {D2}\\acad.lsp"},
                            clean})
                    .Deletes({"{D2}\\acad.lsp"}));
    // A drawing in the support folder: the clean-up routine meets the guards,
    // which protection holds open, and goes on.
    const Lines heldGuards = {"Can't delete file {SUPPORT}\\acaddoc.lsp",
                              "Can't delete file {SUPPORT}\\acad.lsp"};
    t.push_back(Row("drawing in the support folder, AutoKill")
                    .AutoKill()
                    .Opens({"{SUPPORT}", "{SUPPORT}"})
                    .Shows({clean + heldGuards, clean + heldGuards}));

    // From 2013 SP1 on the year guards are never loaded; AutoCAD's own year
    // files load from its program folder.
    t.push_back(
        Row("2014 profile, AutoKill")
            .Year(2014)
            .AutoKill()
            .Opens({"{D1}", "{D2}"})
            .Shows({Lines{"[AutoCAD's own acad2014.lsp]", "[AutoCAD's own acad2014doc.lsp]"} +
                        Checks(2014, "!G!G"),
                    Lines{"[AutoCAD's own acad2014doc.lsp]"} + Checks(2014, "!G!G")}));
    // After the stop the empty acad2008.lsp left in the support folder still
    // stands in front of AutoCAD's own; its acad2008doc.lsp loads again.
    t.push_back(
        Row("2008 profile after the stop")
            .AutoKill()
            .StoppedFirst()
            .Opens({"{D1}", "{D2}"})
            .Shows({{"[AutoCAD's own acad2008doc.lsp]"}, {"[AutoCAD's own acad2008doc.lsp]"}}));

    // A compiled file of a guard's name planted in the support folder while
    // protection is on is newer than the guard: AutoCAD loads it instead.
    // Without the watch the guard's lock cannot stop that; the watch moves
    // the file aside at once and the guard loads.
    struct Planted {
        const char* name;
        const char* missing;  // the guard checks without the watch
        bool everyDrawing;
    };
    for (const Planted& p :
         {Planted{"acaddoc.fas", "GGG!", true}, Planted{"acad.vlx", "G!GG", false},
          Planted{"acad2008doc.fas", "GG!G", true}}) {
        const std::string name = p.name;
        const std::string path = "{SUPPORT}\\" + name;
        t.push_back(
            Row(name + " planted in the support folder during protection, without the watch")
                .WithoutTheWatch()
                .PlantedLater({Virus("{SUPPORT}", name)})
                .Opens({"{D1}", "{D2}"})
                .Shows({Checks(2008, p.missing), Checks(2008, p.missing)})
                .Runs({{path}, p.everyDrawing ? Lines{path} : Lines{}}));
        t.push_back(Row(name + " planted in the support folder during protection")
                        .PlantedLater({Virus("{SUPPORT}", name)})
                        .Opens({"{D1}", "{D2}"})
                        .Shows({clean, clean})
                        .Says({"发现并处理文件:" + path}));
    }
    // One there before the start, stamped in the future: reported and left
    // for the user; the guard is stamped after it and loads.
    t.push_back(Row("acaddoc.fas stamped ahead in the support folder before the start")
                    .Planted({Ahead(Virus("{SUPPORT}", "acaddoc.fas"))})
                    .Opens({"{D1}", "{D2}"})
                    .Shows({clean, clean})
                    .Says({"发现\"{SUPPORT}\\acaddoc.fas\",请留意."}));
    // Next to a drawing the drawing's folder comes first: no guard helps
    // there. The clean-up routine removes the names it knows for the next
    // drawing; the scanner finds them all.
    t.push_back(
        Row("acaddoc.fas next to the second drawing, AutoKill")
            .AutoKill()
            .Planted({Virus("{D2}", "acaddoc.fas")})
            .Opens({"{D1}", "{D2}", "{D2}"})
            .Shows({clean, Checks(2008, "GGG!") + Lines{"Deleted file {D2}\\acaddoc.fas"}, clean})
            .Runs({{}, {"{D2}\\acaddoc.fas"}, {}})
            .Deletes({"{D2}\\acaddoc.fas"})
            .ScannerFinds({"{D2}\\acaddoc.fas"}));
    t.push_back(Row("acad2008doc.fas next to the second drawing, AutoKill")
                    .AutoKill()
                    .Planted({Virus("{D2}", "acad2008doc.fas")})
                    .Opens({"{D1}", "{D2}", "{D2}"})
                    .Shows({clean, Checks(2008, "GG!G"), Checks(2008, "GG!G")})
                    .Runs({{}, {"{D2}\\acad2008doc.fas"}, {"{D2}\\acad2008doc.fas"}})
                    .ScannerFinds({"{D2}\\acad2008doc.fas"}));

    std::vector<Scenario> table;
    for (const Row& row : t) table.push_back(row.s);
    return table;
}

}  // namespace

std::string Render(const std::vector<Lines>& screens, const std::vector<Lines>& runs) {
    std::string text;
    for (size_t i = 0; i < screens.size(); ++i) {
        text += "drawing " + std::to_string(i + 1) + ":\n";
        if (i < runs.size())
            for (const std::string& file : runs[i]) text += "  (runs " + file + ")\n";
        for (const std::string& line : screens[i]) text += "  " + line + "\n";
    }
    return text;
}

std::string TestName(const Scenario& scenario, size_t index) {
    std::string name = std::to_string(index) + "_";
    for (char c : scenario.name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    return name;
}

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

const std::vector<Scenario>& Table() {
    static const std::vector<Scenario> table = MakeTable();
    return table;
}

}  // namespace guards
