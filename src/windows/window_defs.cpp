#include "windows/window_defs.h"

#include "windows/form1_def.h"
#include "windows/secondary_defs.h"

namespace tail {

const WindowDef* findWindowDef(std::string_view name) {
    for (const WindowDef* def : {&kForm1, &kForm2, &kForm3, &kForm4})
        if (def->name == name)
            return def;
    return nullptr;
}

} // namespace tail
