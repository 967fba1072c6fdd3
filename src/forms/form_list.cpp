/*
 * Serves the window definitions from one fixed table, whole or by exact name.
 */
#include "forms/form_list.h"

#include "forms/form1_def.h"
#include "forms/secondary_defs.h"

#include <array>

namespace tail {

namespace {

// A count larger than the entries would leave null pointers for findWindowDef to dereference.
constexpr std::array<const WindowDef*, 4> kAll{&kForm1, &kForm2, &kForm3, &kForm4};

} // namespace

std::span<const WindowDef* const> allWindowDefs() {
    return kAll;
}

const WindowDef* findWindowDef(std::string_view name) {
    for (const WindowDef* def : kAll)
        if (def->name == name)
            return def;
    return nullptr;
}

} // namespace tail
