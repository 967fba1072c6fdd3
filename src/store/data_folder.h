#pragma once
// The data folder, beside the program or in the user's data home, the files in it, and the words
// the user reads when one of them cannot be read or written.
#include "base/file_problem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tail {

// The program's folder followed by "/brisvan".
std::string dataFolderOf(std::string_view programFolder);
// The data folder a program in `programFolder` uses: the "brisvan" folder beside it
// when that exists (the portable layout, which moves with the program), otherwise
// "xinglu-tail/brisvan" in the user's data home (an installed program, whose folder
// is not the user's to write). Without a data home it is the one beside the program.
std::string chooseDataFolder(std::string_view programFolder,
                             const std::optional<std::string>& userDataHome);
// The folder that holds the skin library and skin file: the data folder when it is
// the one beside the program, otherwise the program folder's "skin", where an
// installed program keeps them.
std::string skinFolderFor(std::string_view programFolder, std::string_view dataFolder);
// xinglu1.txt to xinglu3.txt, for slots 1 to 3.
std::string tailFilePath(std::string_view dataFolder, int slot);
// brisvan.ini.
std::string optionsFilePath(std::string_view dataFolder);
// The skin library SkinH, without the desktop's suffix, and its skin file SkinH.she.
std::string skinLibraryPath(std::string_view dataFolder);
std::string skinFilePath(std::string_view dataFolder);

// The program's own folder could not be found: it does not start.
std::string programFolderProblemMessage();
// A tail file that exists but cannot be read: the program does not start.
std::string loadProblemMessage(const FileProblem& problem);
// Why a slot's text was not saved: its file would be `bytes` long, more than the
// next start reads.
std::string tailTooLargeReason(std::uintmax_t bytes);
// A paste-in refused: the clipboard's text would make slot `slot`'s tail file too
// large for the next start.
std::string pasteInTooLargeMessage(int slot);
// The data folder cannot be written, found at the start: nothing typed would be
// kept at the close.
std::string dataFolderNotWritableMessage(std::string_view folder, std::string_view reason);
// The skin library could not be loaded: the windows keep the desktop's own look.
std::string skinNotLoadedMessage(std::string_view why);
// Files that could not be written at the close, all in one message; "" for none.
std::string saveProblemsMessage(const std::vector<FileProblem>& problems);

} // namespace tail
