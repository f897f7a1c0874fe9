#include "images/lista.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

#include "images/compacta.h"
#include "images/embutidas.h"
#include "images/fundo.h"
#include "images/kernels.h"
#include "images/ordem_natural.h"
#include "images/trabalho.h"
#include "platform/platform.h"

namespace zelvik {

namespace fs = std::filesystem;

namespace {

std::string utf8(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

bool termina_em_png(std::string_view nome) {
    if (nome.size() < 4) return false;
    const std::string_view fim = nome.substr(nome.size() - 4);
    auto baixo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return fim[0] == '.' && baixo(fim[1]) == 'p' && baixo(fim[2]) == 'n' && baixo(fim[3]) == 'g';
}

struct Entrada {
    fs::path caminho;
    std::string nome; // file name, UTF-8
    ChaveNatural chave;
};

// Folder entries whose name ends in ".png", in natural order (stable: equal keys keep the order
// of the listing).
std::vector<Entrada> entradas_png(const fs::path& pasta) {
    std::vector<Entrada> r;
    std::error_code ec;
    fs::directory_iterator it(pasta, ec);
    if (ec) throw ErroListagem("cannot list " + utf8(pasta) + ": " + ec.message());
    const fs::directory_iterator fim;
    while (it != fim) {
        try {
            const fs::path& p = it->path();
            std::string nome = utf8(p.filename());
            if (termina_em_png(nome)) {
                ChaveNatural chave = ordem_natural(nome);
                r.push_back({p, std::move(nome), std::move(chave)});
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) { // a name that cannot be converted: that entry alone drops out
        }
        it.increment(ec);
        if (ec) throw ErroListagem("cannot list " + utf8(pasta) + ": " + ec.message());
    }
    std::stable_sort(r.begin(), r.end(),
                     [](const Entrada& a, const Entrada& b) { return a.chave < b.chave; });
    return r;
}

// ---- pictures in flight
// ---------------------------------------------------------------------------

// Preparing a picture needs roughly ten bytes per pixel at its peak, and what is kept of it (its
// compact form) is far less. So that loading holds little more than what stays, pictures in
// flight share a small budget of pixels; a picture larger than the budget runs alone, its own
// passes spread over the cores.
constexpr std::uint64_t ORCAMENTO_PIXELS = 2ull * 1024 * 1024;
constexpr std::uint64_t PESO_DESCONHECIDO = ORCAMENTO_PIXELS / 4;

// Pixel count from a PNG header; other formats (decided by content) count as large.
std::uint64_t peso(const fs::path& p) {
    // Opened without blocking and regular files only, as the decoder does: an entry swapped for a
    // FIFO after the listing cannot hold a worker here.
    std::uint8_t h[24] = {};
    if (plataforma::ler_inicio(p, h) < sizeof h) return 1;
    static constexpr unsigned char ASSINATURA[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(std::begin(ASSINATURA), std::end(ASSINATURA), h) ||
        std::string_view(reinterpret_cast<char*>(h + 12), 4) != "IHDR")
        return PESO_DESCONHECIDO;
    auto be32 = [&](int i) {
        return (std::uint64_t{h[i]} << 24) | (std::uint64_t{h[i + 1]} << 16) |
               (std::uint64_t{h[i + 2]} << 8) | h[i + 3];
    };
    const std::uint64_t n = be32(16) * be32(20);
    return std::clamp<std::uint64_t>(n, 1, ORCAMENTO_PIXELS);
}

class Orcamento {
  public:
    void tomar(std::uint64_t n) {
        std::unique_lock trava(m_);
        cv_.wait(trava, [&] { return uso_ == 0 || uso_ + n <= ORCAMENTO_PIXELS; });
        uso_ += n;
    }
    void devolver(std::uint64_t n) {
        {
            std::lock_guard trava(m_);
            uso_ -= n;
        }
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t uso_ = 0;
};

// Every entry prepared on the pool; `guardar(i, imagem)` keeps what it needs of entry i while the
// picture's share of the budget is still held, and returns false when it cannot (out of memory).
// The flags say which entries were kept.
std::vector<char> preparar_todas(const std::vector<Entrada>& entradas, std::string_view modo,
                                 bool tem_rotulos, int trabalhadores,
                                 const std::function<bool(std::size_t, Imagem&&)>& guardar) {
    std::vector<char> res(entradas.size(), 0);
    Orcamento orcamento;
    // An exception leaving an item (out of memory) drops that entry alone.
    trabalho::repartir(
        entradas.size(), trabalhadores > 0 ? static_cast<unsigned>(trabalhadores) : 0,
        [&](std::size_t i, unsigned) {
            // Checked before the header is read: opening a FIFO for reading would
            // wait.
            std::error_code ec;
            const fs::file_status st = fs::status(entradas[i].caminho, ec);
            if (ec || !fs::is_regular_file(st)) return;
            const std::uint64_t n = peso(entradas[i].caminho);
            orcamento.tomar(n);
            struct Devolve {
                Orcamento& o;
                std::uint64_t n;
                ~Devolve() { o.devolver(n); }
            } devolve{orcamento, n};
            std::optional<Imagem> im = preparar_imagem(entradas[i].caminho, modo, tem_rotulos);
            if (im) res[i] = guardar(i, std::move(*im));
        });
    trabalho::devolver_memoria();
    return res;
}

// Crops in place: rows move down within the same buffer (each lands at or before its source), with
// no new memory to fault in and no old buffer to give back. Only when the buffer would stay more
// than twice the picture are the rows copied in bands on the pool into an exact one instead.
void recortar_no_lugar(Imagem& im, const Retangulo& r) {
    const int esq = std::clamp(r.esq, 0, im.larg), dir = std::clamp(r.dir, 0, im.larg);
    const int cima = std::clamp(r.cima, 0, im.alt), baixo = std::clamp(r.baixo, 0, im.alt);
    if (dir <= esq || baixo <= cima) return;
    const int w = dir - esq, h = baixo - cima;
    const std::size_t bytes = static_cast<std::size_t>(w) * 4;
    const std::size_t fica = bytes * h;
    if (im.px.capacity() - fica > fica) {
        im = recortar(im, Retangulo{esq, cima, dir, baixo});
        return;
    }
    std::uint8_t* destino = im.px.data();
    for (int y = cima; y < baixo; ++y, destino += bytes)
        std::memmove(destino, im.pixel(esq, y), bytes);
    im.px.resize(bytes * h);
    im.larg = w, im.alt = h;
}

// Whether any pixel reaches the alpha at which a sprite draws it.
bool tem_pixel_opaco(const Imagem& im) {
    const std::uint8_t* p = im.px.data();
    for (std::size_t i = 0, n = im.pixels(); i < n; ++i)
        if (p[4 * i + 3] >= LIMIAR_ALPHA) return true;
    return false;
}

Imagem substituta() {
    // Only if a built-in picture would not decode (a damaged build): a plain emblem-sized tile.
    Imagem im(368, 420);
    for (std::size_t i = 0; i < im.pixels(); ++i) {
        std::uint8_t* p = im.px.data() + 4 * i;
        p[0] = 40, p[1] = 110, p[2] = 90, p[3] = 255;
    }
    return im;
}

} // namespace

std::string nome_exibicao(const fs::path& arquivo) {
    std::string nome = utf8(arquivo.filename());
    if (!termina_em_png(nome)) return nome;
    const std::string_view resto = std::string_view(nome).substr(0, nome.size() - 4);
    if (resto.find_first_not_of('.') == std::string_view::npos) return nome;
    return std::string(resto);
}

std::optional<Imagem> preparar_imagem(const fs::path& arquivo, std::string_view modo_fundo,
                                      bool tem_rotulos) {
    try {
        // Links are followed; FIFOs, sockets, devices, folders, loops and dangling links can never
        // be pictures and are not opened at all.
        std::error_code ec;
        const fs::file_status st = fs::status(arquivo, ec);
        if (ec || !fs::is_regular_file(st)) return std::nullopt;
        std::optional<Imagem> im = plataforma::decodificar_png(arquivo);
        if (!im || im->vazia() || im->px.size() != im->pixels() * 4) return std::nullopt;
        Imagem t = garantir_transparencia(std::move(*im), modo_fundo, tem_rotulos);
        im.reset();
        const auto caixa = caixa_visivel(t);
        // A picture that would show nothing (no pixel drawn opaque) is skipped like a damaged one.
        if (!caixa || !tem_pixel_opaco(t)) return std::nullopt;
        if (caixa->largura() != t.larg || caixa->altura() != t.alt) recortar_no_lugar(t, *caixa);
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// The folder's entries; nullopt when the built-in pictures stand in (no folder, or no ".png").
std::optional<std::vector<Entrada>> entradas_da_pasta(const fs::path& pasta) {
    std::vector<Entrada> entradas;
    try {
        std::error_code ec;
        const fs::file_status st = fs::status(pasta, ec);
        if (st.type() == fs::file_type::not_found) return std::nullopt;
        if (ec) throw ErroListagem("cannot read " + utf8(pasta) + ": " + ec.message());
        if (!fs::is_directory(st)) return std::nullopt;
        entradas = entradas_png(pasta);
    } catch (const ErroListagem&) {
        throw;
    } catch (const std::exception& e) {
        throw ErroListagem(e.what());
    }
    if (entradas.empty()) return std::nullopt;
    return entradas;
}

} // namespace

ListaImagens listar_imagens(const fs::path& pasta, std::string_view modo_fundo, bool tem_rotulos,
                            int trabalhadores) {
    const auto entradas = entradas_da_pasta(pasta);
    if (!entradas) return imagens_embutidas();
    std::vector<std::optional<Imagem>> prontas(entradas->size());
    const std::vector<char> ok = preparar_todas(*entradas, modo_fundo, tem_rotulos, trabalhadores,
                                                [&](std::size_t i, Imagem&& im) {
                                                    prontas[i] = std::move(im);
                                                    return true;
                                                });
    ListaImagens r;
    for (std::size_t i = 0; i < entradas->size(); ++i) {
        if (!ok[i]) continue;
        r.originais.push_back(std::move(*prontas[i]));
        r.nomes.push_back(nome_exibicao((*entradas)[i].caminho));
    }
    if (r.originais.empty()) return imagens_embutidas();
    return r;
}

ListaCompacta listar_compactas(const fs::path& pasta, std::string_view modo_fundo, bool tem_rotulos,
                               int trabalhadores) {
    const auto entradas = entradas_da_pasta(pasta);
    if (!entradas) return compactas_embutidas();
    // Each picture goes into its compact form on its worker, as soon as it is prepared, so no
    // full-size picture waits for the others.
    std::vector<ImagemCompacta> compactas(entradas->size());
    const std::vector<char> ok = preparar_todas(*entradas, modo_fundo, tem_rotulos, trabalhadores,
                                                [&](std::size_t i, Imagem&& im) {
                                                    const Imagem cheia = std::move(im);
                                                    compactas[i] = compactar(cheia);
                                                    return !compactas[i].vazia();
                                                });
    ListaCompacta r;
    for (std::size_t i = 0; i < entradas->size(); ++i) {
        if (!ok[i]) continue;
        r.originais.push_back(std::move(compactas[i]));
        compactas[i] = {};
        r.nomes.push_back(nome_exibicao((*entradas)[i].caminho));
    }
    if (r.originais.empty()) return compactas_embutidas();
    trabalho::devolver_memoria();
    return r;
}

ListaCompacta compactas_embutidas() {
    ListaImagens l = imagens_embutidas();
    ListaCompacta r;
    for (const Imagem& im : l.originais)
        r.originais.push_back(compactar(im));
    r.nomes = std::move(l.nomes);
    return r;
}

ListaImagens imagens_embutidas() {
    ListaImagens r;
    std::optional<Imagem> a = plataforma::decodificar_png(BRASAO_1);
    std::optional<Imagem> b = plataforma::decodificar_png(BRASAO_2);
    r.originais.push_back(a ? std::move(*a) : substituta());
    r.originais.push_back(b ? std::move(*b) : substituta());
    r.nomes = {"Zelvik 1", "Zelvik 2"};
    return r;
}

} // namespace zelvik
