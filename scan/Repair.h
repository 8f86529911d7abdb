// What the repair does with an infected AutoLISP file, and the rewrite that
// does it: the virus's top-level forms cut out, every other byte kept, the
// original kept beside it.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "scan/Rules.h"

namespace scan {

struct RepairPlan {
    enum class Kind {
        Cut,        // the forms are cut out
        MoveAside,  // the file is the virus's through and through: moved aside
        Person,     // the virus cannot be cut cleanly: "needs a person"
    };
    Kind kind = Kind::Person;
    std::string why;              // for a person, and why a file is moved aside
    std::vector<FormSpan> forms;  // Cut: what is cut out, in file order
};

// From the file's judgement: compiled code, a logo.gif, or text whose every
// top-level form is the virus's is moved aside; text whose virus forms can
// all be cut cleanly is cut; anything else is left to a person.
RepairPlan PlanRepair(const std::string& name, const Judgement& j);

// The bytes with the forms' bytes [start, end) taken out (forms in file order).
std::string CutForms(std::string bytes, const std::vector<FormSpan>& forms);

// A file's new bytes go over it in two steps: written to a temporary file in
// its folder (a name of its own), then put in its place by an atomic replace
// that keeps the original at backup (a free name there). On failure of
// either, nothing has changed and the temporary file is gone; a temporary
// file that cannot be made tells a folder the user may not write.
struct TempFile {
    std::string path;
    plat::IoResult result;
};
TempFile WriteBeside(plat::Files& files, const std::string& path, const std::string& bytes);
plat::IoResult PutInPlace(plat::Files& files, const std::string& path, const TempFile& temp,
                          const std::string& backup);

}  // namespace scan
