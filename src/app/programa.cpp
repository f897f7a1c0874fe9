#include "app/programa.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "app/constantes.h"
#include "platform/platform.h"

namespace zelvik {

bool TEM_ROTULOS = true;
bool TEM_TRAY = false;

std::filesystem::path pasta_base() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = plataforma::caminho_executavel();
    if (!exe.empty()) {
        fs::path pasta = fs::absolute(exe, ec).parent_path();
        if (!ec && !pasta.empty()) return pasta;
    }
    // Last resort only: the program's files belong beside the executable, not in the cwd.
    fs::path atual = fs::current_path(ec);
    return ec ? fs::path{} : atual;
}

void ativar_dpi() {
    plataforma::ativar_dpi();
}

plataforma::Janela* criar_janela_principal(std::string_view titulo) {
    constexpr int TENTATIVAS = 40; // 50 ms apart: two seconds in all
    for (int i = 0;; ++i) {
        if (plataforma::Janela* j = plataforma::criar_janela(titulo)) return j;
        if (i + 1 == TENTATIVAS) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace zelvik
