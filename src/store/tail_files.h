#pragma once
// The tail files xinglu1.txt to xinglu3.txt: each holds its slot's text followed
// by CR LF, in the ANSI code page, or as UTF-8 after a byte-order mark when the
// code page cannot hold the text. A system whose code page is UTF-8 (65001)
// writes every file as UTF-8 with the mark, and reads a file without one as
// UTF-8 when it is valid UTF-8, otherwise as GBK (code page 936).
#include "store/data_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tail {

class Window;

// Larger files are refused rather than handed to a text box; a text whose file
// would be larger is not saved, nor taken from the clipboard. Every character takes
// a byte at least, so a text of more characters never fits.
inline constexpr std::uintmax_t kMaxTailFileBytes = 64 * 1024 * 1024;

// The line rule: a line ends at CR LF or at a CR that no LF follows; a lone LF
// is part of its line; a last line without a line end is a line. The text is the
// lines joined with CR LF, so the file's last line end is not part of it.
std::string applyLineRule(std::string bytes);

// The slot's text (UTF-8) that a tail file's bytes hold on a system whose ANSI
// code page is `page`; nullopt with the reason when they hold no text.
std::optional<std::string> decodeTailFile(std::string_view bytes, unsigned page,
                                          std::string& reason);
// A tail file's bytes for the slot's text on a system whose code page is `page`.
std::string encodeTailFile(std::string_view text, unsigned page);

// The text's tail file on this system is no larger than the load reads.
bool fitsInTailFile(std::string_view text);

// Fills Text1 to Text3 from the tail files; a missing file gives an empty slot.
// Stops at the first file that exists but cannot be read and returns it.
std::optional<FileProblem> LoadTailFiles(Window& form, std::string_view dataFolder);

// Writes Text1 to Text3 to the tail files, creating the data folder if needed.
// Each file is replaced as one step or not at all; returns those that were not,
// a text too large for the load among them.
std::vector<FileProblem> SaveTailFiles(const Window& form, std::string_view dataFolder);

} // namespace tail
