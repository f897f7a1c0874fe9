// A scratch folder of a test's own, under the system's temporary folder, removed with whatever a
// test left in it (write protection included).
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace pasta_teste {

class Pasta {
  public:
    explicit Pasta(std::string_view prefixo) {
        std::random_device rd;
        caminho = std::filesystem::temp_directory_path() /
                  ("zelvik_" + std::string(prefixo) + "_" + std::to_string(rd()) + "_" +
                   std::to_string(rd()));
        std::filesystem::create_directories(caminho);
    }
    ~Pasta() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(caminho, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(caminho, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(caminho, ec);
    }
    Pasta(const Pasta&) = delete;
    Pasta& operator=(const Pasta&) = delete;

    // Names are UTF-8, on Windows too.
    std::filesystem::path operator/(std::string_view nome) const {
        return caminho / std::filesystem::path(std::u8string(nome.begin(), nome.end()));
    }

    std::filesystem::path caminho;
};

} // namespace pasta_teste
