#pragma once

// What every answer of the Oracle-dialect translator must be, whatever text it was given: a
// refusal (DatabaseError, or its UnsupportedConstruct naming the construct) or a translation whose
// shape fits its kind. Anything else escaping is a fault. Shared by the fuzzer and the test that
// replays its corpus in every build.

#include <algorithm>
#include <string>
#include <string_view>

#include "server/Errors.h"
#include "server/Translator.h"

namespace fuzzcheck {

// Empty when the answer is sound, otherwise what is wrong with it.
inline std::string translationFault(std::string_view sql) {
    try {
        const server::Translation t = server::translateStatement(sql);
        using Kind = server::Translation::Kind;
        switch (t.kind) {
            case Kind::Query:
            case Kind::Dml:
                if (t.steps.size() != 1) return "a query or DML statement became several steps";
                break;
            case Kind::Block:
                break;
            case Kind::SetRole:
                if (!t.steps.empty() || t.roleName.empty()) return "SET ROLE without a role or with steps";
                break;
        }
        for (const auto& step : t.steps)
            if (step.empty()) return "an empty step";
        for (const auto& name : t.bindNames)
            if (std::count(t.bindNames.begin(), t.bindNames.end(), name) != 1)
                return "bind name listed twice";
    } catch (const server::UnsupportedConstruct& e) {
        if (e.construct().empty()) return "a refusal that names no construct";
    } catch (const server::DatabaseError&) {
    }
    return {};
}

}  // namespace fuzzcheck
