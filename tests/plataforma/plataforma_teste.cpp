/*
 * Plays the windowing platform for tests: calls from the core change plain records instead of a
 * screen, while the control functions let a test set up the desktop, read the records and fire
 * events. Both sides meet in the single Mundo returned by mundo(), which has no lock and belongs
 * to the test's thread. Work from other threads enters through postar, whose queue has its own
 * mutex, and waits there until rodar_postados or avancar runs it. Timers wait for avancar, the one
 * place that moves the clock forward. reiniciar replaces the world, so window pointers taken
 * before it dangle.
 */
#include "plataforma_teste.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

using namespace zelvik;

namespace zelvik::plataforma {
// Both decodificar_png overloads end in this decoder, defined in png.cpp; no header declares it,
// so the two signatures must be kept equal by hand.
std::optional<Imagem> decodificar_png_teste(std::span<const std::uint8_t> d);
} // namespace zelvik::plataforma

namespace {

// A new field needs a default initializer here, because reiniciar resets the world by assigning a
// default Mundo over it.
struct Mundo {
    std::filesystem::path executavel;
    bool tem_tray = true;
    bool falhar_gravacao = false;
    int falhas_criar_janela = 0;
    std::vector<teste::Gravacao> gravacoes;

    std::vector<teste::Monitor> monitores;
    std::optional<Retangulo> virtual_;
    std::pair<int, int> tela{1920, 1080};
    std::pair<int, int> ponteiro{0, 0};

    long long agora = 0;
    // Breaks ties between timers due at the same millisecond, which then run in the order they
    // were armed. Without it the map would drop the second one, since emplace keeps the existing
    // entry on an equal key.
    std::uint64_t sequencia = 0;
    // (due time, order of arming) -> action
    std::map<std::pair<long long, std::uint64_t>, std::function<void()>> timers;

    // Held by pointer so that a window's address survives growth of the vector: criar_janela hands
    // that address out and identificador turns it into a handle.
    std::vector<std::unique_ptr<plataforma::Janela>> janelas;
    std::vector<teste::MenuAberto> menus;
    std::vector<teste::Mensagem> mensagens;
    std::vector<std::shared_ptr<plataforma::Bandeja>> bandejas;
    std::vector<std::string> chamadas;

    std::optional<JanelaAtiva> ativa;
    std::function<void()> vigia;
    int consultas_ativa = 0;
};

// Built on first use. reiniciar assigns to this same object, so the reference stays valid from one
// test to the next.
Mundo& mundo() {
    static Mundo m;
    return m;
}

// Posts come from any thread.
std::mutex trava_postados;
// Kept outside Mundo because other threads push here: touch it only with trava_postados held,
// whereas the world is replaced without a lock.
std::vector<std::function<void()>> postados;

// Needs at least one monitor, as front() on an empty vector is undefined; tela_virtual checks
// first. The result is a bounding box: 0,0,1920,1080 beside 1920,0,3200,1024 gives 0,0,3200,1080,
// including the strip under the second one that no monitor covers.
Retangulo uniao(const std::vector<teste::Monitor>& ms) {
    Retangulo r = ms.front().geometria;
    for (const auto& m : ms) {
        r.esq = std::min(r.esq, m.geometria.esq);
        r.cima = std::min(r.cima, m.geometria.cima);
        r.dir = std::max(r.dir, m.geometria.dir);
        r.baixo = std::max(r.baixo, m.geometria.baixo);
    }
    return r;
}

// Atomic because workers make sprites too, and outside Mundo so that reiniciar leaves it running.
// A test should compare two readings, not expect an absolute count.
std::atomic<long long> sprites_feitos{0};

// The test's main thread, which plays the UI thread.
const std::thread::id fio_ui = std::this_thread::get_id();

// Appends without a lock, so it must run on the test's thread; criar_sprite checks its thread for
// this reason.
void anotar(std::string chamada) {
    mundo().chamadas.push_back(std::move(chamada));
}

void copiar_menu_e_rodar(const ItemMenu* i) {
    std::function<void()> f = i->acao; // the action may destroy the menu that holds it
    f();
}

} // namespace

// ---- platform.h ---------------------------------------------------------------------------------

namespace zelvik::plataforma {

std::filesystem::path caminho_executavel() {
    return mundo().executavel;
}
void ativar_dpi() {}
std::optional<unsigned> idioma_interface() {
    return std::nullopt;
}

bool gravar_atomico(const std::filesystem::path& destino, std::string_view dados) {
    namespace fs = std::filesystem;
    anotar("gravar_atomico");
    // Recorded before the failure switch is looked at, so a test can also see what a refused write
    // would have contained.
    mundo().gravacoes.push_back({destino, std::string(dados)});
    if (mundo().falhar_gravacao) return false;
    // Appends to the whole name, giving config.ini.tmp for config.ini. Staying in the same
    // directory keeps the later rename within one file system.
    fs::path temp = destino;
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename, which an open handle can prevent on
        // Windows.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(dados.data(), static_cast<std::streamsize>(dados.size()));
        if (!f.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, destino, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
    return decodificar_png_teste(d);
}
std::uint64_t memoria_disponivel() {
    return 0;
}
// Returns how many bytes were really read: a 10-byte file with a 16-byte buffer gives 10, and a
// missing file or a directory gives 0. A short read sets the stream's fail state, but gcount still
// holds the right number.
std::size_t ler_inicio(const std::filesystem::path& arquivo, std::span<std::uint8_t> destino) {
    std::error_code e;
    if (!std::filesystem::is_regular_file(arquivo, e)) return 0;
    std::ifstream f(arquivo, std::ios::binary);
    f.read(reinterpret_cast<char*>(destino.data()), static_cast<std::streamsize>(destino.size()));
    return static_cast<std::size_t>(f.gcount());
}
std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados) {
    return decodificar_png_teste(dados);
}

bool iniciar_toolkit(int&, char**) {
    return true;
}
int executar() {
    return 0;
}

Janela* criar_janela(std::string_view titulo) {
    anotar("criar_janela");
    // With 2 here, two calls return null while the count falls to 1 and 0, and the third makes a
    // window. A negative value is not decremented, so it keeps failing until it is set again.
    if (mundo().falhas_criar_janela != 0) {
        if (mundo().falhas_criar_janela > 0) --mundo().falhas_criar_janela;
        return nullptr;
    }
    auto j = std::make_unique<Janela>();
    j->titulo = titulo;
    mundo().janelas.push_back(std::move(j));
    return mundo().janelas.back().get();
}
bool definir_icone(Janela&, const std::filesystem::path&) {
    return false;
}
void tornar_mascote(Janela& j) {
    anotar("tornar_mascote");
    j.mascote = true;
}
std::shared_ptr<const Sprite> criar_sprite(const Imagem& chapada) {
    // Also made on the workers (a rebuild off the UI thread); only the UI thread's are recorded.
    if (std::this_thread::get_id() == fio_ui) anotar("criar_sprite");
    ++sprites_feitos;
    return std::make_shared<const Sprite>(Sprite{chapada});
}
int largura(const Sprite& s) {
    return s.chapada.larg;
}
int altura(const Sprite& s) {
    return s.chapada.alt;
}
void mostrar(Janela& j, const Sprite& s, int x, int y) {
    // The toolkit keeps its own copy of what it shows, as the real ones keep a pixmap.
    anotar("mostrar");
    j.sprite = &s;
    j.imagem = s.chapada;
    j.mostrada = true;
    j.x = x;
    j.y = y;
    ++j.mostrar_chamadas;
}
void mover(Janela& j, int x, int y) {
    anotar("mover");
    j.x = x;
    j.y = y;
    ++j.mover_chamadas;
}
void sempre_no_topo(Janela& j, bool ligado) {
    anotar("sempre_no_topo");
    j.no_topo = ligado;
}
// definir_nao_ativar and empilhar cast this number straight back to a window, so they must be
// given a value obtained here and not yet outlived by reiniciar.
std::uintptr_t identificador(Janela& j) {
    return reinterpret_cast<std::uintptr_t>(&j);
}
void destruir_janela(Janela& j) {
    anotar("destruir_janela");
    // Marks the window without freeing it, so a test can still read its counters and janela() can
    // still return it.
    j.destruida = true;
}

void ligar_eventos(Janela& j, Manipuladores m) {
    anotar("ligar_eventos");
    j.eventos = std::move(m);
}
std::pair<int, int> posicao_ponteiro() {
    return mundo().ponteiro;
}
// Returns at once and shows nothing. The shared pointer kept in the record holds the menu alive
// until a test picks from it with escolher.
void abrir_menu(Janela&, std::shared_ptr<const Menu> menu, int x, int y) {
    anotar("abrir_menu");
    mundo().menus.push_back({std::move(menu), x, y});
}
void mensagem_info(Janela&, std::string_view titulo, std::string_view texto) {
    anotar("mensagem_info");
    mundo().mensagens.push_back({std::string(titulo), std::string(texto)});
}

void agendar(int ms, std::function<void()> f) {
    anotar("agendar " + std::to_string(ms));
    auto& w = mundo();
    // A negative delay counts as 0, though the record above keeps the number as given. With the
    // clock at 100, a delay of 33 is stored under due time 133. A timer fires once; repeating
    // means arming it again.
    w.timers.emplace(std::pair{w.agora + std::max(ms, 0), w.sequencia++}, std::move(f));
}
// Leaves no entry in chamadas, because it may run on any thread and that list is unlocked.
bool postar(std::function<void()> f) {
    std::lock_guard t(trava_postados);
    postados.push_back(std::move(f));
    return true;
}

std::optional<Retangulo> tela_virtual() {
    auto& w = mundo();
    // A rectangle set by the test wins over the union, even when the monitor list is empty.
    if (w.virtual_) return w.virtual_;
    if (w.monitores.empty()) return std::nullopt;
    return uniao(w.monitores);
}
std::pair<int, int> tamanho_tela() {
    // Independent of the monitor list: a test that changes one and wants them to agree must set
    // the other too.
    return mundo().tela;
}
const std::vector<zelvik::Monitor>& monitores() {
    // One vector is refilled on each call, so a reference kept from an earlier call shows the
    // newest list, and iterators into it are invalid.
    static std::vector<zelvik::Monitor> r;
    r.clear();
    for (const auto& m : mundo().monitores)
        r.push_back({m.geometria, m.area});
    return r;
}

// The handle is the window's own address (identificador).
bool definir_nao_ativar(std::uintptr_t h, bool ligado) {
    anotar(ligado ? "definir_nao_ativar sim" : "definir_nao_ativar nao");
    reinterpret_cast<Janela*>(h)->nao_ativar = ligado;
    return true;
}
bool empilhar(std::uintptr_t h, bool atras) {
    anotar(atras ? "empilhar atras" : "empilhar frente");
    reinterpret_cast<Janela*>(h)->empilhamentos.push_back(atras);
    return true;
}

void manter_camada(Janela& j, bool atras) {
    anotar(atras ? "manter_camada atras" : "manter_camada frente");
    j.manutencoes.push_back(atras);
}

void vigiar_janela_ativa(Janela&, std::function<void()> mudou) {
    // There is room for one watcher: a new callback replaces the last, and an empty one ends the
    // watch.
    mundo().vigia = std::move(mudou);
}
std::optional<JanelaAtiva> janela_ativa(Janela&) {
    ++mundo().consultas_ativa;
    return mundo().ativa;
}
void recolher(Janela& j, bool escondida) {
    anotar(escondida ? "recolher sim" : "recolher nao");
    j.escondida = escondida;
    j.recolhimentos.push_back(escondida);
}

bool tem_tray() {
    return mundo().tem_tray;
}
std::shared_ptr<Bandeja> criar_bandeja(std::string_view nome, const Imagem& icone,
                                       std::string_view titulo, std::shared_ptr<const Menu> menu) {
    anotar("criar_bandeja");
    auto b = std::make_shared<Bandeja>();
    b->nome = nome;
    b->titulo = titulo;
    b->icone_larg = icone.larg;
    b->icone_alt = icone.alt;
    b->menu = std::move(menu);
    // The world shares ownership with the caller, so bandejas() can still show a tray that the
    // core has let go.
    mundo().bandejas.push_back(b);
    return b;
}
// Blocks its thread until parar_bandeja. The wait releases the mutex, so the menu can be read or
// swapped meanwhile, and it tests parada first, so a stop that came before the start is not lost.
void executar_bandeja(Bandeja& b) {
    std::unique_lock t(b.m);
    b.executando = true;
    b.fio = std::this_thread::get_id();
    b.cv.notify_all();
    b.cv.wait(t, [&] { return b.parada; });
    // Set under the lock and then announced, because reiniciar waits on this flag.
    b.terminou = true;
    b.cv.notify_all();
}
void parar_bandeja(Bandeja& b) {
    anotar("parar_bandeja");
    std::lock_guard t(b.m);
    b.parada = true;
    b.cv.notify_all();
}
void trocar_menu_bandeja(Bandeja& b, std::shared_ptr<const Menu> menu) {
    anotar("trocar_menu_bandeja");
    // The menu is read from other threads through menu_atual, which takes the same lock; a reader
    // that already holds the old menu keeps it alive.
    std::lock_guard t(b.m);
    b.menu = std::move(menu);
    ++b.trocas;
}

} // namespace zelvik::plataforma

// ---- controls -----------------------------------------------------------------------------------

namespace teste {

void reiniciar() {
    auto& w = mundo();
    for (auto& b : w.bandejas) {
        // End every tray thread still blocked, and wait (bounded) for it to return. One that has
        // not started yet returns at once when it does, holding its own reference.
        std::unique_lock t(b->m);
        b->parada = true;
        b->cv.notify_all();
        if (b->executando) b->cv.wait_for(t, std::chrono::seconds(10), [&] { return b->terminou; });
    }
    {
        // Emptied after the wait for the trays, so that a post made by a tray thread on its way
        // out does not reach the next test.
        std::lock_guard t(trava_postados);
        postados.clear();
    }
    w = Mundo{};
    w.monitores = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
}

void definir_executavel(const std::filesystem::path& p) {
    mundo().executavel = p;
}
void definir_tem_tray(bool sim) {
    mundo().tem_tray = sim;
}
long long sprites_criados() {
    return sprites_feitos.load();
}
const std::vector<std::string>& chamadas() {
    return mundo().chamadas;
}
void limpar_chamadas() {
    mundo().chamadas.clear();
}
const std::vector<Gravacao>& gravacoes() {
    return mundo().gravacoes;
}
void definir_falha_gravacao(bool falhar) {
    mundo().falhar_gravacao = falhar;
}
void definir_falhas_criar_janela(int n) {
    mundo().falhas_criar_janela = n;
}

void definir_monitores(std::vector<Monitor> monitores, std::optional<Retangulo> virtual_) {
    mundo().monitores = std::move(monitores);
    // Leaving the argument out clears a virtual screen set earlier and brings back the union.
    mundo().virtual_ = virtual_;
}
void definir_tamanho_tela(int w, int h) {
    mundo().tela = {w, h};
}
void definir_ponteiro(int x, int y) {
    mundo().ponteiro = {x, y};
}

void definir_janela_ativa(std::optional<JanelaAtiva> a, bool avisar) {
    // Stored before the callback runs, so that a janela_ativa call from inside it already gets the
    // new value.
    mundo().ativa = a;
    if (avisar && mundo().vigia) {
        auto f = mundo().vigia; // the callback may replace itself
        f();
    }
}
bool vigiando_janela_ativa() {
    return static_cast<bool>(mundo().vigia);
}
int consultas_janela_ativa() {
    return mundo().consultas_ativa;
}

long long agora() {
    return mundo().agora;
}

void rodar_postados() {
    // Bounded: a post that keeps posting cannot hang a test.
    for (int rodada = 0; rodada < 100000; ++rodada) {
        std::function<void()> f;
        {
            std::lock_guard t(trava_postados);
            if (postados.empty()) return;
            // Taken off the queue first and run with the lock released, so the action may itself
            // call postar; what it posts goes to the end.
            f = std::move(postados.front());
            postados.erase(postados.begin());
        }
        f();
    }
}

// A timer of 33 that arms itself again fires at 33, 66 and 99 during avancar(100) from 0, and the
// clock then rests at 100 with the next one due at 132.
void avancar(int ms) {
    auto& w = mundo();
    const long long alvo = w.agora + ms;
    rodar_postados();
    // Looks up the first timer afresh each round, so timers armed by an action run in this same
    // call if they fall due in time.
    while (!w.timers.empty() && w.timers.begin()->first.first <= alvo) {
        // Out of the map before it runs, so the action can arm timers freely, while the node keeps
        // the closure alive until it returns.
        auto no = w.timers.extract(w.timers.begin());
        // The clock stands at the due time during the action, so delays armed there count from it
        // and not from the end of the span.
        w.agora = no.key().first;
        no.mapped()();
        rodar_postados();
    }
    w.agora = alvo;
    rodar_postados();
}

std::size_t timers_pendentes() {
    return mundo().timers.size();
}
std::size_t postados_pendentes() {
    std::lock_guard t(trava_postados);
    return postados.size();
}
std::vector<long long> atrasos_pendentes() {
    std::vector<long long> r;
    // The map is sorted by due time and then by arming, which gives the order; due 133 at clock
    // 100 reads as 33.
    for (const auto& [k, f] : mundo().timers)
        r.push_back(k.first - mundo().agora);
    return r;
}

plataforma::Janela* janela() {
    return mundo().janelas.empty() ? nullptr : mundo().janelas.back().get();
}

void pressionar(int x, int y) {
    auto* j = janela();
    if (!j || !j->eventos.pega) return;
    // Moves the pointer before the handler runs, so posicao_ponteiro agrees with the event:
    // pressing (10, 20) in a window at (300, 200) puts it at (310, 220). With no handler the
    // pointer stays put.
    definir_ponteiro(j->x + x, j->y + y);
    j->eventos.pega({x, y, j->x + x, j->y + y});
}
void arrastar_para(int x_tela, int y_tela) {
    auto* j = janela();
    if (!j || !j->eventos.puxa) return;
    definir_ponteiro(x_tela, y_tela);
    // The window-relative pair is taken from the window's position now and turns negative once the
    // pointer is left of or above it.
    j->eventos.puxa({x_tela - j->x, y_tela - j->y, x_tela, y_tela});
}
void soltar() {
    auto* j = janela();
    if (!j || !j->eventos.solta) return;
    // Releases where the pointer last was; the window may have moved during the drag, so its
    // position is read again.
    const auto [px, py] = mundo().ponteiro;
    j->eventos.solta({px - j->x, py - j->y, px, py});
}
void clique_direito(int x, int y) {
    auto* j = janela();
    if (!j || !j->eventos.abre_menu) return;
    definir_ponteiro(j->x + x, j->y + y);
    j->eventos.abre_menu({x, y, j->x + x, j->y + y});
}
void tecla_escape() {
    auto* j = janela();
    if (j && j->eventos.escape) j->eventos.escape();
}

const std::vector<MenuAberto>& menus_abertos() {
    return mundo().menus;
}
const std::vector<Mensagem>& mensagens() {
    return mundo().mensagens;
}

// Walks one level per index, counting each entry of a level whatever its type. An empty path, an
// index out of range or a step below something that is not a submenu gives nullptr. The result
// points into the menu and lives no longer than it.
const ItemMenu* item(const Menu& m, const std::vector<int>& caminho) {
    const Menu* nivel = &m;
    const ItemMenu* i = nullptr;
    for (int k : caminho) {
        if (!nivel || k < 0 || k >= static_cast<int>(nivel->size())) return nullptr;
        i = &(*nivel)[static_cast<std::size_t>(k)];
        nivel = i->tipo == ItemMenu::Tipo::submenu ? &i->filhos : nullptr;
    }
    return i;
}
const ItemMenu* item(const Menu& m, std::initializer_list<int> caminho) {
    return item(m, std::vector<int>(caminho));
}

// Taking the shared pointer by value keeps the menu alive even if the action replaces it in its
// owner. Submenus, disabled items and items without an action are refused.
bool escolher(std::shared_ptr<const Menu> m, const std::vector<int>& caminho) {
    if (!m) return false;
    const ItemMenu* i = item(*m, caminho);
    if (!i || i->tipo != ItemMenu::Tipo::comando || !i->acao || !i->habilitado) return false;
    copiar_menu_e_rodar(i);
    return true;
}

const std::vector<std::shared_ptr<plataforma::Bandeja>>& bandejas() {
    return mundo().bandejas;
}

bool escolher_na_bandeja(const std::vector<int>& caminho) {
    if (mundo().bandejas.empty()) return false;
    auto m = mundo().bandejas.back()->menu_atual();
    bool ok = false;
    // The join makes it safe to read ok afterwards, but the action must not wait for the UI
    // thread, which is blocked here. Whatever it posts is still pending on return.
    std::thread fio([&] { ok = escolher(m, caminho); });
    fio.join();
    return ok;
}

// Nullopt means no tray, no such item or an item that carries no mark; false means the mark exists
// and is off.
std::optional<bool> marca_na_bandeja(const std::vector<int>& caminho) {
    if (mundo().bandejas.empty()) return std::nullopt;
    auto m = mundo().bandejas.back()->menu_atual();
    std::optional<bool> r;
    std::thread fio([&] {
        const ItemMenu* i = m ? item(*m, caminho) : nullptr;
        if (i && i->marcado) r = i->marcado();
    });
    fio.join();
    return r;
}

} // namespace teste
