/*
 * Answers where the monitors are, which one holds a point and how far the mascot may move, and
 * converts the lock rectangle to and from text. Mascote::_limites_em feeds area_util into limites,
 * and dentro_dos_limites then pulls a position inside the result. Points pass through truncar
 * before they are compared with monitor edges, so the lookups agree on the pixel. Nothing is
 * stored here; area_virtual and area_util ask the platform at each call.
 */
#include "desktop/telas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/platform.h"

namespace zelvik {

TelaVirtual area_virtual() {
    // An answer without width or height counts as no answer, and the plain screen size at origin
    // 0, 0 stands in.
    if (auto v = plataforma::tela_virtual(); v && v->largura() > 0 && v->altura() > 0)
        return {v->esq, v->cima, v->largura(), v->altura()};
    const auto [w, h] = plataforma::tamanho_tela();
    return {0, 0, w, h};
}

namespace {

// Distance from v to the span [a, b) of whole pixels; 0 inside.
long long distancia(int v, int a, int b) {
    if (v < a) return static_cast<long long>(a) - v;
    // The last pixel inside is b - 1, so 1920 against [0, 1920) is 1 away, not 0.
    if (v >= b) return static_cast<long long>(v) - (static_cast<long long>(b) - 1);
    return 0;
}

} // namespace

std::optional<std::size_t> monitor_do_ponto(std::span<const Monitor> ms, double x, double y) {
    const int px = truncar(x), py = truncar(y);
    std::optional<std::size_t> melhor;
    long long melhor_dx = 0, melhor_dy = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        const Retangulo& g = ms[i].geometria;
        const long long dx = distancia(px, g.esq, g.dir);
        const long long dy = distancia(py, g.cima, g.baixo);
        // Compares dx first and dy only on a tie. For (100, 1100), a monitor 0 to 1920 wide and 0
        // to 1080 high scores (0, 21) and beats its right neighbour 1200 high, which scores (1820,
        // 0). Strict comparison keeps the first of equals.
        if (!melhor || dx < melhor_dx || (dx == melhor_dx && dy < melhor_dy)) {
            melhor = i;
            melhor_dx = dx;
            melhor_dy = dy;
        }
    }
    return melhor;
}

Retangulo area_util(double x, double y) {
    const std::vector<Monitor>& ms = plataforma::monitores();
    if (auto i = monitor_do_ponto(ms, x, y)) return ms[*i].area;
    const auto [w, h] = plataforma::tamanho_tela();
    return {0, 0, w, h - 48};
}

bool em_algum_monitor(std::span<const Monitor> ms, double x, double y) {
    const int px = truncar(x), py = truncar(y);
    for (const Monitor& m : ms)
        if (distancia(px, m.geometria.esq, m.geometria.dir) == 0 &&
            distancia(py, m.geometria.cima, m.geometria.baixo) == 0)
            return true;
    return false;
}

// The inner max keeps the upper limit from falling below the lower one: in a span of 0 to 100, a
// width of 150 would give -50, and max turns it into 0.
std::pair<double, double> dentro_dos_limites(double x, double y, const Retangulo& r, int larg,
                                             int alt) {
    // In 64 bits: a lock read from the file may hold edges near the int limits.
    x = std::min(std::max(x, static_cast<double>(r.esq)),
                 static_cast<double>(std::max<long long>(r.esq, 0LL + r.dir - larg)));
    y = std::min(std::max(y, static_cast<double>(r.cima)),
                 static_cast<double>(std::max<long long>(r.cima, 0LL + r.baixo - alt)));
    return {x, y};
}

Retangulo limites(const std::optional<Retangulo>& preso, std::string_view monitor,
                  const TelaVirtual& v, const Retangulo& area_ref) {
    if (preso) return *preso;
    // The right edge needs vx added, as the origin may be negative: vx = -1280 with vw = 3200 ends
    // at 1920.
    if (monitor == "todos") return {v.vx, v.vy, v.vx + v.vw, area_ref.baixo};
    return area_ref;
}

namespace {

bool branco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<int> ler_inteiro(std::string_view s) {
    while (!s.empty() && branco(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && branco(s.back()))
        s.remove_suffix(1);
    bool negativo = false;
    // The sign is taken off by hand because from_chars accepts no "+", and no "-" for an unsigned
    // type. The digit check below then refuses "- 5" and "+-5".
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned long long v = 0;
    auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not. Widening
    // comes before the negation, which would overflow in int.
    const long long limite = negativo ? -static_cast<long long>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
    if (v > static_cast<unsigned long long>(limite)) return std::nullopt;
    return static_cast<int>(negativo ? -static_cast<long long>(v) : static_cast<long long>(v));
}

} // namespace

std::optional<Retangulo> ler_monitor_id(std::string_view texto) {
    int v[4];
    int n = 0;
    while (true) {
        const auto virgula = texto.find(',');
        const auto peca = texto.substr(0, virgula);
        // Tested before the write, so a fifth piece never lands outside v. A trailing comma counts
        // as a fifth, empty piece and is refused as well.
        if (n == 4) return std::nullopt;
        auto i = ler_inteiro(peca);
        if (!i) return std::nullopt;
        v[n++] = *i;
        if (virgula == std::string_view::npos) break;
        texto.remove_prefix(virgula + 1);
    }
    if (n != 4) return std::nullopt;
    return Retangulo{v[0], v[1], v[2], v[3]};
}

// Keeps the edge order that ler_monitor_id expects, so the text reads back as the same rectangle.
std::string escrever_monitor_id(const Retangulo& r) {
    return std::to_string(r.esq) + "," + std::to_string(r.cima) + "," + std::to_string(r.dir) +
           "," + std::to_string(r.baixo);
}

int truncar(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    // Clamped before the cast, because converting a double outside int's range is undefined;
    // infinities end at the limits too.
    if (t <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (t >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace zelvik
