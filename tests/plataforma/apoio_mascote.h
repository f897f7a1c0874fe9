#pragma once
// A Mascote over a real Config in a temporary program directory, on the test platform.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/config.h"
#include "app/constantes.h"
#include "app/mascote.h"
#include "images/sprites.h"
#include "images/trabalho.h"
#include "plataforma_teste.h"
#include "png_teste.h"

using namespace zelvik;

namespace fs = std::filesystem;

// Fixture pictures: opaque, left half one colour and right half another, distinct per picture,
// so that the picture shown and its facing are read from the window's pixels.
struct Quadro {
    const char* arquivo;
    int larg, alt;
    std::uint8_t esq[3], dir[3];
};
inline const Quadro QUADROS[] = {
    {"01.png", 100, 200, {200, 0, 0}, {0, 0, 200}},
    {"02.png", 150, 200, {0, 200, 0}, {200, 200, 0}},
    {"03.png", 50, 100, {0, 200, 200}, {120, 60, 0}},
};
inline constexpr int ALT_MAX = 200;

inline Imagem quadro(const Quadro& q) {
    Imagem im = png_teste::cheia(q.larg, q.alt, q.esq[0], q.esq[1], q.esq[2], 255);
    png_teste::pintar(im, q.larg / 2, 0, q.larg, q.alt, q.dir[0], q.dir[1], q.dir[2], 255);
    return im;
}

inline bool perto(const std::uint8_t* p, const std::uint8_t c[3]) {
    return std::abs(p[0] - c[0]) < 40 && std::abs(p[1] - c[1]) < 40 && std::abs(p[2] - c[2]) < 40;
}

// What the window shows: which fixture picture, and whether mirrored; -1 when none matches.
struct Visto {
    int quadro = -1;
    bool espelhado = false;
    int larg = 0, alt = 0;
};
inline Visto visto() {
    Visto v;
    const auto* j = teste::janela();
    if (!j || j->imagem.vazia()) return v;
    const Imagem& im = j->imagem;
    v.larg = im.larg;
    v.alt = im.alt;
    const auto* e = im.pixel(1, im.alt / 2);
    const auto* d = im.pixel(im.larg - 2, im.alt / 2);
    for (int k = 0; k < 3; ++k) {
        if (perto(e, QUADROS[k].esq) && perto(d, QUADROS[k].dir)) v.quadro = k;
        if (perto(e, QUADROS[k].dir) && perto(d, QUADROS[k].esq)) v.quadro = k, v.espelhado = true;
    }
    return v;
}

class MascoteTeste : public testing::Test {
  protected:
    fs::path pasta;
    std::unique_ptr<Config> cfg;
    std::unique_ptr<Mascote> m;

    void SetUp() override {
        teste::reiniciar();
        static std::atomic<int> n{0};
        pasta = fs::temp_directory_path() /
                ("zelvik_nucleo_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        teste::definir_executavel(pasta / "zelvik");
    }
    void TearDown() override {
        if (m) m->sair();
        m.reset();
        trabalho::esperar_fundo(60000); // a cancelled rebuild touches nothing of the next test
        cfg.reset();
        teste::reiniciar();
        std::error_code ec;
        fs::remove_all(pasta, ec);
    }

    void imagens(int n = 3) {
        fs::create_directories(pasta / PASTA_IMAGENS);
        for (int k = 0; k < n; ++k)
            png_teste::gravar(pasta / PASTA_IMAGENS / QUADROS[k].arquivo,
                              png_teste::codificar(quadro(QUADROS[k])));
    }
    // Settings file lines ("chave = valor"), under the program's section.
    void ini(const std::string& linhas) {
        std::ofstream f(pasta / ARQ_CONFIG, std::ios::binary);
        f << "[zelvik]\r\n" << linhas;
    }
    // Starts as main does: the settings read and saved, then the mascot on a new window.
    void comecar() {
        cfg = std::make_unique<Config>();
        cfg->salvar();
        TEM_TRAY = plataforma::tem_tray();
        plataforma::Janela* j = plataforma::criar_janela(APP);
        m = std::make_unique<Mascote>(*j, *cfg, 42);
    }

    std::string bytes_ini() const {
        std::ifstream f(pasta / ARQ_CONFIG, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A key's value as the file holds it now; "<none>" when absent.
    std::string no_arquivo(std::string_view chave) const {
        Documento d;
        ler_ini(bytes_ini(), d);
        const Secao* s = d.achar(SECAO_PROGRAMA);
        const std::string* v = s ? s->achar(chave) : nullptr;
        return v ? *v : "<none>";
    }

    std::shared_ptr<const Menu> popup() const { return m->menu; }
    std::shared_ptr<const Menu> menu_bandeja() const {
        return teste::bandejas().empty() ? nullptr : teste::bandejas().back()->menu_atual();
    }
    int trocas_bandeja() const {
        if (teste::bandejas().empty()) return 0;
        auto& b = *teste::bandejas().back();
        std::lock_guard t(b.m);
        return b.trocas;
    }
    // Runs the posts until no rebuild is in flight or asked for (bounded): the new sprite set,
    // built off this thread, is swapped in by a post. False when it never came.
    bool esperar_imagens() {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            teste::rodar_postados();
            if (!m->figuras.obra && !m->figuras.pedido_pendente) return true;
            if (std::chrono::steady_clock::now() > fim) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Opens the pop-up with a right press and chooses the item, as the user does; waits for the
    // rebuild it may ask for.
    bool escolher_popup(const std::vector<int>& caminho) {
        teste::clique_direito(5, 5);
        if (teste::menus_abertos().empty()) return false;
        const bool r = teste::escolher(teste::menus_abertos().back().menu, caminho);
        return esperar_imagens() && r;
    }
    // Chooses in the tray menu on a thread of its own; the post then runs on this thread.
    bool escolher_bandeja(const std::vector<int>& caminho) {
        if (!teste::escolher_na_bandeja(caminho)) return false;
        teste::rodar_postados();
        return esperar_imagens();
    }
    // The mark of a pop-up item now (nullopt: the item has no mark).
    std::optional<bool> marca_popup(const std::vector<int>& caminho) const {
        const ItemMenu* i = teste::item(*m->menu, caminho);
        if (!i || !i->marcado) return std::nullopt;
        return i->marcado();
    }
    std::string rotulo_popup(const std::vector<int>& caminho) const {
        const ItemMenu* i = teste::item(*m->menu, caminho);
        return i ? i->texto : "<none>";
    }
    std::string rotulo_bandeja(const std::vector<int>& caminho) const {
        auto b = menu_bandeja();
        const ItemMenu* i = b ? teste::item(*b, caminho) : nullptr;
        return i ? i->texto : "<none>";
    }
};
