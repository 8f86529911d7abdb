// What the forms of an AutoLISP file do: the acts this family performs
// (copying or writing start-up files and other AutoLISP files, into the
// drawing's folder or a support folder) and the supporting evidence (weakened
// settings, undefined commands, hidden strings). Arguments are followed
// through strcat, chr, integer lists, findfile, getvar and symbols bound with
// setq; a decoded string that is read and evaluated is analysed as code.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/LispReader.h"
#include "scan/Rules.h"

namespace scan {

// What an argument is known to be.
struct LispValue {
    enum class Kind : std::uint8_t { Unknown, String, Integer, List, Any, Handle, Function, Code };
    enum class Place : std::uint8_t { None, Drawing, Support };
    Kind kind = Kind::Unknown;
    // String: '\x01' stands for a part that is not known. Function: its name.
    // Code: AutoLISP text read from a string.
    std::string text;
    std::int64_t integer = 0;
    // List: its elements, or for a list of integers the characters they
    // spell in text; Any: the values it may take.
    std::vector<LispValue> items;
    Place place = Place::None;  // the folder a path lies in
    bool found = false;         // a path (findfile) gave
    bool decoded = false;       // spelled by chr or an integer list
    int handle = -1;            // Handle: the act that opened it
};

class LispActs : public LispSink {
public:
    // Bounds on what is kept: the table of bound symbols, the acts and the
    // evidence listed, the forms recorded.
    static constexpr std::size_t kBindings = 256;
    static constexpr std::size_t kBindingBytes = 1024 * 1024;
    static constexpr std::size_t kHits = 256;
    static constexpr std::size_t kForms = 4096;

    void Form(const LispNode& form) override;
    void TopLevelEnd(const FormSpan& span) override;

    // Forms cut with the ones listed, for the functions they define, at most.
    static constexpr std::size_t kDefinitions = 256;
    // Calls that hold acts or the family's evidence, per top-level form.
    static constexpr std::size_t kFormHits = 4096;

    // After the last form: drops the calls of functions that a form that
    // stays defines too.
    void Finish();

    std::vector<RuleHit> acts;      // judged acts, in file order
    std::uint64_t actCount = 0;     // also those past the bound
    std::vector<RuleHit> evidence;  // each kind of evidence once per call text
    // The top-level forms that hold judged acts, each said to be cut or not,
    // in file order, up to kForms.
    std::vector<FormSpan> forms;
    // The top-level forms that go with those cut out (FormSpan::companion),
    // up to kForms.
    std::vector<FormSpan> companions;
    bool formsLost = false;           // more of either than kForms
    std::uint64_t topLevelForms = 0;  // every top-level form read

private:
    struct Origin {  // where a decoded, evaluated text came from
        std::uint32_t line;
        std::uint64_t offset;
        std::string decoded;
    };
    class CodeSink;

    // Whether a top-level form is wholly the acts' own (LispCut.cpp).
    struct Part;
    Part Examine(const LispNode& n, int depth) const;
    bool HitAt(std::uint64_t offset) const;
    void ClassifyForm(const LispNode& form);
    void NoteHit(std::uint64_t offset);

    LispValue Eval(const LispNode& n, int depth);
    LispValue EvalList(const LispNode& n, int depth);
    LispValue Call(const std::string& name, const LispNode& n, std::vector<LispValue>& args,
                   int depth);
    LispValue Quoted(const LispNode& datum, int depth);
    LispValue Lookup(const std::string& symbol);
    void Bind(const std::string& symbol, const LispValue& v);
    void CheckTarget(const LispNode& call, const LispValue& target, bool copy, LispValue* handle);
    void CheckSetting(const LispNode& call, const LispValue& name, const LispValue& value);
    void CheckCommand(const LispNode& call, const std::vector<LispValue>& args);
    void NoteDecoded(const LispNode& call, const LispValue& v);
    void AnalyseCode(const LispNode& call, const LispValue& code, int depth);
    void AddAct(const std::string& rule, const LispNode& call, const std::string& decoded);
    void AddEvidence(const std::string& rule, const LispNode& call, const std::string& matched,
                     const std::string& decoded);
    RuleHit Hit(const std::string& rule, const LispNode& call, const std::string& matched,
                const std::string& decoded) const;

    std::unordered_map<std::string, LispValue> bindings_;
    std::deque<std::string> bindingOrder_;  // oldest first, for eviction
    std::size_t bindingBytes_ = 0;
    std::size_t lookupCopied_ = 0;
    std::vector<Origin> origins_;  // nested analyses of evaluated text
    bool formJudged_ = false;

    // The top-level form being read: its pieces handed on, the offsets of
    // the calls in it that hold acts or evidence, and what ClassifyForm found.
    int pieces_ = 0;
    std::vector<std::uint64_t> formHits_;
    bool formHitsLost_ = false;
    FormSpan verdict_;
    std::string defines_;      // the function a top-level defun names
    std::string companion_;    // what ties a form without acts to the forms cut out
    std::string callOf_;       // the function it calls, when that is all it does
    bool formWrites_ = false;  // it writes to a file an act opened
    std::vector<std::string> cutDefinitions_, keptDefinitions_;
    bool definitionsLost_ = false;
};

// A form as AutoLISP would print it, cut to about max characters.
std::string PrintForm(const LispNode& n, std::size_t max = 120);

}  // namespace scan
