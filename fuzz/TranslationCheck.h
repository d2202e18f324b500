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

// What one engine's answer was: empty when translated, the construct named by a refusal, or
// "error" for another DatabaseError.
struct Answer {
    std::string fault;
    std::string refusal;
};

inline Answer translationAnswer(std::string_view sql, server::Dialect dialect) {
    Answer a;
    try {
        const server::Translation t = server::translateStatement(sql, dialect);
        using Kind = server::Translation::Kind;
        switch (t.kind) {
            case Kind::Query:
            case Kind::Dml:
                if (t.steps.size() != 1) a.fault = "a query or DML statement became several steps";
                break;
            case Kind::Block:
                break;
            case Kind::SetRole:
                if (!t.steps.empty() || t.roleName.empty()) a.fault = "SET ROLE without a role or with steps";
                break;
        }
        for (const auto& step : t.steps)
            if (step.empty()) a.fault = "an empty step";
        for (const auto& name : t.bindNames)
            if (std::count(t.bindNames.begin(), t.bindNames.end(), name) != 1)
                a.fault = "bind name listed twice";
        if (dialect == server::Dialect::PostgreSql && t.stepBinds.size() != t.steps.size())
            a.fault = "the numbered parameters of a step are not listed";
    } catch (const server::UnsupportedConstruct& e) {
        if (e.construct().empty()) a.fault = "a refusal that names no construct";
        a.refusal = e.construct();
    } catch (const server::DatabaseError&) {
        a.refusal = "error";
    }
    return a;
}

// Empty when the answer is sound on both engines, otherwise what is wrong with it. What the
// embedded engine refuses, PostgreSQL refuses too, naming the same construct.
inline std::string translationFault(std::string_view sql) {
    const Answer sqlite = translationAnswer(sql, server::Dialect::Sqlite);
    if (!sqlite.fault.empty()) return sqlite.fault;
    const Answer postgres = translationAnswer(sql, server::Dialect::PostgreSql);
    if (!postgres.fault.empty()) return "PostgreSQL: " + postgres.fault;
    if (!sqlite.refusal.empty() && postgres.refusal != sqlite.refusal)
        return "PostgreSQL answers '" + postgres.refusal + "' where the embedded engine refuses '" +
               sqlite.refusal + "'";
    return {};
}

}  // namespace fuzzcheck
