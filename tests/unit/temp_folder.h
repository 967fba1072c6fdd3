/*
 * Gives a test a scratch folder that lives as long as its object, plus helpers that write and read
 * files byte for byte.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace tail {

struct TempFolder {
    std::filesystem::path path;

    TempFolder() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        // create_directory returns false when the folder already exists, so another number is
        // drawn until this object has made its own.
        do
            path = base / ("xinglu-tail-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path));
    }
    ~TempFolder() {
        std::error_code ignored;
        // Read-only files cannot be removed on Windows.
        for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    // A copy's destructor would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // As the program's paths are: UTF-8.
    std::string utf8() const { return utf8(path); }
    static std::string utf8(const std::filesystem::path& p) {
        // In C++20 this is a string of char8_t, so the bytes are copied over one by one.
        const std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    }
};

// Replaces an existing file. Binary mode keeps "\r\n" from becoming "\r\r\n" on Windows.
inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as "".
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tail
