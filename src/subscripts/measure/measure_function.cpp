#include "measure_function.h"

#include "zoq_engine_measure.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zoq_subscripts::measure {

namespace {

constexpr int call_dependent_increment = 0xFFFF;

asEBCInstr opcode(const asDWORD* code) { return asEBCInstr(*reinterpret_cast<const asBYTE*>(code)); }

// Written byte code holds no zero-size instructions; a corrupt one still advances.
asUINT instruction_words(const asDWORD* code) { return std::max<asUINT>(1, asBCTypeSize[asBCInfo[opcode(code)].type]); }

bool is_conditional_jump(asEBCInstr op) {
    return (op >= asBC_JZ && op <= asBC_JNP) || op == asBC_JLowZ || op == asBC_JLowNZ;
}

struct LineEntry {
    asUINT index = 0;
    int row = 0;
    int column = 0;
};

// The line-number entry in effect at a position: the last pair whose
// position is not above it.
LineEntry line_at(const zoq_engine::CompiledFunction& f, asUINT position) {
    LineEntry entry;
    asUINT pairs = f.line_number_values / 2;
    if (pairs == 0) return entry;
    for (asUINT n = 0; n < pairs && asUINT(f.line_numbers[n * 2]) <= position; n++) entry.index = n;
    int packed = f.line_numbers[entry.index * 2 + 1];
    entry.row = packed & 0xFFFFF;
    entry.column = (packed >> 20) & 0xFFF;
    return entry;
}

std::set<asUINT> branch_lines(const zoq_engine::CompiledFunction& f) {
    std::set<asUINT> lines;
    for (asUINT p = 0; p < f.length; p += instruction_words(f.byte_code + p)) {
        asEBCInstr op = opcode(f.byte_code + p);
        if (is_conditional_jump(op) || op == asBC_JMPP) lines.insert(line_at(f, p).index);
    }
    return lines;
}

struct CallSite {
    asIScriptFunction* callee;
    int depth;
};

// Walks every path of the byte code with its stack height and records the
// height before each call, less the variable space.
std::map<asUINT, CallSite> call_depths(asIScriptFunction* function, const zoq_engine::CompiledFunction& f) {
    std::map<asUINT, CallSite> calls;
    std::vector<int> stack_at(f.length + 1, -1);
    std::vector<asUINT> walk{0};
    stack_at[0] = int(f.variable_space);
    for (size_t next = 0; next < walk.size(); next++) {
        asUINT p = walk[next];
        const asDWORD* code = f.byte_code + p;
        asEBCInstr op = opcode(code);
        if (op == asBC_RET) continue;
        int s = stack_at[p];
        int inc = asBCInfo[op].stackInc;
        if (inc == call_dependent_increment) {
            zoq_engine::CallTarget target = zoq_engine::call_target(function, p);
            inc = -target.popped_words;
            if (target.callee) calls[p] = {target.callee, s - int(f.variable_space)};
        }
        int n = s + inc;
        auto reach = [&](asUINT q) {
            if (q <= f.length && stack_at[q] == -1) {
                stack_at[q] = n;
                walk.push_back(q);
            }
        };
        if (op == asBC_JMP) {
            reach(p + 2 + asBC_INTARG(code));
        } else if (is_conditional_jump(op)) {
            reach(p + 2);
            reach(p + 2 + asBC_INTARG(code));
        } else if (op == asBC_JMPP) {
            for (asUINT q = p + 1; q < f.length && opcode(f.byte_code + q) == asBC_JMP; q += 2) reach(q);
        } else {
            reach(p + instruction_words(code));
        }
    }
    return calls;
}

void field(std::string& line, const std::string& text) { line += "\t" + text; }

void field(std::string& line, long long number) { field(line, std::to_string(number)); }

} // namespace

void measure_function_stack(asIScriptFunction* function, const char* kind, const std::string& owner,
                            std::string& report) {
    zoq_engine::CompiledFunction f;
    if (!zoq_engine::compiled_function(function, &f)) return;
    const char* section = nullptr;
    int row = 0, column = 0;
    function->GetDeclaredAt(&section, &row, &column);
    std::string line(1, 'F');
    field(line, section ? section : "");
    field(line, row);
    field(line, column);
    field(line, kind);
    field(line, owner);
    field(line, function->GetDeclaration(true, true, false));
    field(line, f.stack_needed);
    field(line, f.variable_space);
    field(line, f.argument_words);
    field(line, f.returned_value_words);
    report += line + "\n";

    std::set<asUINT> conditional = branch_lines(f);
    std::map<asUINT, std::pair<int, int>> exact;
    for (asUINT n = 0; n + 3 <= f.call_position_values; n += 3)
        exact[asUINT(f.call_positions[n])] = {f.call_positions[n + 1], f.call_positions[n + 2]};
    std::map<std::pair<asUINT, std::string>, int> occurrences;
    for (const auto& [position, site] : call_depths(function, f)) {
        LineEntry entry = line_at(f, position);
        std::string callee = site.callee->GetDeclaration(true, true, false);
        auto found = exact.find(position);
        std::pair<int, int> call = found == exact.end() ? std::pair<int, int>{0, 0} : found->second;
        std::string site_line(1, 'C');
        field(site_line, entry.row);
        field(site_line, entry.column);
        field(site_line, occurrences[{entry.index, callee}]++);
        field(site_line, conditional.count(entry.index) ? "1" : "0");
        field(site_line, site.callee->GetFuncType() == asFUNC_SYSTEM ? "0" : "1");
        field(site_line, site.depth);
        field(site_line, callee);
        field(site_line, call.first);
        field(site_line, call.second);
        report += site_line + "\n";
    }
}

} // namespace zoq_subscripts::measure
