/*
 * Holds the four window definitions in one table, handed out whole or searched by exact name.
 */
#include "windows/window_defs.h"

#include "windows/form1_def.h"
#include "windows/secondary_defs.h"

#include <array>

namespace tail {

namespace {

constexpr std::array<const WindowDef*, 4> kAll{&kForm1, &kForm2, &kForm3, &kForm4};

} // namespace

std::span<const WindowDef* const> allWindowDefs() {
    // kAll has static storage, so the span stays valid after the return.
    return kAll;
}

const WindowDef* findWindowDef(std::string_view name) {
    for (const WindowDef* def : kAll)
        if (def->name == name)
            return def;
    return nullptr;
}

} // namespace tail
