// The partial-charge tables of a read against a reference's, kind by kind: every kind the
// reference carries that the readers also read, as printed (1e-4).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"

namespace reference {

// The readers' name of a kind beside the reference's.
inline const std::pair<const char*, const char*> chargeKinds[] = {
    {"mulliken", "mulliken"},
    {"loewdin", "lowdin"},
};

inline const ChargeTable* chargeTable(const Molecule& m, const std::string& kind) {
    for (const ChargeTable& table : m.chargeTables)
        if (table.kind == kind)
            return &table;
    return nullptr;
}

inline void expectChargeTables(const Molecule& m, const nlohmann::json& ref) {
    if (!ref.contains("atomcharges"))
        return;
    for (const auto& [kind, refKind] : chargeKinds) {
        if (!ref["atomcharges"].contains(refKind))
            continue;
        SCOPED_TRACE(kind);
        const nlohmann::json& want = ref["atomcharges"][refKind];
        const ChargeTable* table = chargeTable(m, kind);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->values.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(table->values[i], want[i].get<double>(), 1e-4) << "atom " << i;
    }
}

} // namespace reference
