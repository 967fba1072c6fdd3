#pragma once
// The desktop the program runs on, by object: each part a small interface of its
// own, so that a desktop replaces only the parts that differ (a new display protocol:
// keys, clipboard and injection) and keeps the rest. One implementation of each per
// desktop (win32/, x11/) and a recording fake for the tests (fake/).
#include "platform/clipboard.h"
#include "platform/data_folder_claim.h"
#include "platform/folders.h"
#include "platform/injection.h"
#include "platform/keys.h"
#include "platform/shell.h"
#include "platform/skin_loader.h"

#include <concepts>

namespace tail {

// The parts, as the program is given them; a caller keeps those it uses.
struct Desktop {
    Keys& keys;
    Clipboard& clipboard;
    Injection& injection;
    Shell& shell;
    Folders& folders;
    SkinLoader& skins;
    DataFolderClaim& claim;

    // One object that is every part (the fake, a desktop's own assembly).
    template <class All>
    requires(std::derived_from<All, Keys>&& std::derived_from<All, Clipboard>&& std::derived_from<
             All, Injection>&& std::derived_from<All, Shell>&& std::derived_from<All, Folders>&&
                 std::derived_from<All, SkinLoader>&& std::derived_from<All, DataFolderClaim>)
        Desktop(All& all) // NOLINT: implicit, so that such an object stands for its parts
        : keys(all), clipboard(all), injection(all), shell(all), folders(all), skins(all),
          claim(all) {}
    Desktop(Keys& k, Clipboard& c, Injection& i, Shell& s, Folders& f, SkinLoader& l,
            DataFolderClaim& d)
        : keys(k), clipboard(c), injection(i), shell(s), folders(f), skins(l), claim(d) {}
};

} // namespace tail
