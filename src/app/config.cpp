#include "app/config.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "app/constantes.h"
#include "app/programa.h"
#include "app/unicode.h"
#include "platform/platform.h"
#include "platform/temporario.h"

namespace zelvik {

// ---- INI document -------------------------------------------------------------------------

const std::string* Secao::achar(std::string_view chave) const {
    for (const auto& [k, v] : chaves)
        if (k == chave) return &v;
    return nullptr;
}

std::string* Secao::achar(std::string_view chave) {
    for (auto& [k, v] : chaves)
        if (k == chave) return &v;
    return nullptr;
}

void Secao::definir(std::string_view chave, std::string valor) {
    if (std::string* v = achar(chave))
        *v = std::move(valor);
    else
        chaves.emplace_back(std::string(chave), std::move(valor));
}

const Secao* Documento::achar(std::string_view nome) const {
    for (const auto& s : secoes)
        if (s.nome == nome) return &s;
    return nullptr;
}

Secao* Documento::achar(std::string_view nome) {
    for (auto& s : secoes)
        if (s.nome == nome) return &s;
    return nullptr;
}

Secao& Documento::garantir(std::string_view nome) {
    if (Secao* s = achar(nome)) return *s;
    secoes.push_back(Secao{std::string(nome), {}});
    return secoes.back();
}

// ---- the header ----------------------------------------------------------------------------

namespace {

constexpr std::string_view CAB_ANTES =
    "; ============================================================\r\n"
    "; Zelvik - Mascote de Area de Trabalho\r\n"
    "; ";
constexpr std::string_view CAB_DEPOIS =
    "\r\n"
    ";\r\n"
    "; Use PONTO como separador decimal (3.5 e nao 3,5).\r\n"
    "; Valores invalidos sao corrigidos automaticamente.\r\n"
    ";\r\n"
    "; idioma .......... auto, pt, en, es, fr, it\r\n"
    "; tamanho_pct ..... altura do mascote em % da altura da tela\r\n"
    "; movimento ....... horizontal, vertical, aleatorio, parado\r\n"
    "; espelhamento .... sim, nao\r\n"
    "; intervalo_min ... minutos entre trocas de imagem (0 = nao trocar)\r\n"
    ";                   valores minusculos animam quadros:\r\n"
    ";                   0.000694 = 24 FPS | 0.001389 = 12 FPS\r\n"
    "; ordem ........... sequencial, aleatoria\r\n"
    "; monitor ......... todos, preso\r\n"
    "; velocidade ...... pixels por quadro\r\n"
    "; camada .......... frente, atras\r\n"
    "; bandeja ......... sim, nao (icone ao lado do relogio)\r\n"
    "; remover_fundo ... auto, sim, nao\r\n"
    ";                   auto  = so remove fundo branco quando a imagem\r\n"
    ";                           tem mesmo uma moldura branca em volta.\r\n"
    ";                           Bandeiras e imagens que sangram ate a\r\n"
    ";                           borda ficam intactas.\r\n"
    ";                   sim   = sempre tenta remover o branco da borda\r\n"
    ";                   nao   = nunca mexe na imagem\r\n"
    "; ============================================================\r\n"
    "\r\n";

// The header is one constant, put together at compile time so that it exists before any
// dynamic initialisation runs.
constexpr auto CAB_BYTES = [] {
    std::array<char, CAB_ANTES.size() + ENDERECO_PROJETO.size() + CAB_DEPOIS.size()> a{};
    auto it = std::copy(CAB_ANTES.begin(), CAB_ANTES.end(), a.begin());
    it = std::copy(ENDERECO_PROJETO.begin(), ENDERECO_PROJETO.end(), it);
    std::copy(CAB_DEPOIS.begin(), CAB_DEPOIS.end(), it);
    return a;
}();

} // namespace

constinit const std::string_view CABECALHO_INI{CAB_BYTES.data(), CAB_BYTES.size()};

// ---- small text helpers --------------------------------------------------------------------

namespace {

bool e_digito(char c) {
    return c >= '0' && c <= '9';
}

// Heterogeneous lookup, so that a line's name or key is looked up without a copy.
struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
using Indice = std::unordered_map<std::string, std::size_t, HashTexto, std::equal_to<>>;

// A section's keys by their hash, each hash to the positions in `chaves` whose key has it: a
// key is hashed once and never copied into the index (keys can be thousands of bytes long).
struct IndiceChaves {
    struct Identidade {
        std::size_t operator()(std::size_t h) const noexcept { return h; }
    };
    std::unordered_multimap<std::size_t, std::size_t, Identidade> pos;

    std::size_t achar(const std::vector<std::pair<std::string, std::string>>& chaves, std::size_t h,
                      std::string_view chave) const {
        for (auto [it, fim] = pos.equal_range(h); it != fim; ++it)
            if (chaves[it->second].first == chave) return it->second;
        return std::string_view::npos;
    }
};

// Finds line breaks ("\r" or "\n") from left to right with memchr, remembering the next of
// each kind, so that a text is scanned once whatever its mix of line ends. (find_first_of with
// a set of two tests every byte against the set, one call per byte.)
class Quebras {
  public:
    explicit Quebras(std::string_view t) : t_(t) {}
    // The first line break at or after `de`, or the text's size; `de` never goes back.
    std::size_t proxima(std::size_t de) {
        if (!visto_ || cr_ < de) cr_ = achar(de, '\r');
        if (!visto_ || lf_ < de) lf_ = achar(de, '\n');
        visto_ = true;
        return std::min(cr_, lf_);
    }

  private:
    std::size_t achar(std::size_t de, char c) const {
        if (de >= t_.size()) return t_.size();
        const void* p = std::memchr(t_.data() + de, c, t_.size() - de);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - t_.data()) : t_.size();
    }
    std::string_view t_;
    std::size_t cr_ = 0, lf_ = 0; // the next of each kind, once `visto_`
    bool visto_ = false;
};

// Plain ASCII without capitals: its own lower case.
bool minuscula_ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
    return true;
}

// The first "=" or ":" of a line, or npos.
std::size_t separador(std::string_view linha) {
    const void* ig = std::memchr(linha.data(), '=', linha.size());
    const std::size_t ate =
        ig ? static_cast<std::size_t>(static_cast<const char*>(ig) - linha.data()) : linha.size();
    const void* dp = std::memchr(linha.data(), ':', ate);
    if (dp) return static_cast<std::size_t>(static_cast<const char*>(dp) - linha.data());
    return ig ? ate : std::string_view::npos;
}

} // namespace

std::string_view aparar(std::string_view s) {
    return aparar_utf8(s);
}

std::string minusculas(std::string_view s) {
    return minusculas_utf8(s);
}

// ---- reading -------------------------------------------------------------------------------

void ler_ini(std::string_view texto, Documento& doc) {
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);

    // Hash indices keep the read linear however many sections and keys a file holds.
    Indice idx_secoes;
    const HashTexto hash;
    std::vector<IndiceChaves> idx_chaves(doc.secoes.size());
    for (std::size_t i = 0; i < doc.secoes.size(); ++i) {
        idx_secoes.emplace(doc.secoes[i].nome, i);
        const auto& ch = doc.secoes[i].chaves;
        for (std::size_t k = 0; k < ch.size(); ++k)
            idx_chaves[i].pos.emplace(hash(ch[k].first), k);
    }

    constexpr std::size_t NENHUMA = static_cast<std::size_t>(-1);
    std::size_t secao = NENHUMA; // current section
    // The key that continuation lines extend: its line's indent, and where its value lives.
    // A key before the first section still takes its continuation lines, to nowhere.
    bool com_chave = false;
    std::size_t recuo_chave = 0;
    std::size_t chave_secao = NENHUMA, chave_pos = 0;

    std::size_t pos = 0;
    const std::size_t n = texto.size();
    Quebras quebras(texto);
    while (pos < n) {
        const std::size_t fim = quebras.proxima(pos);
        const std::string_view linha = texto.substr(pos, fim - pos);
        pos = fim + 1;
        if (fim + 1 < n && texto[fim] == '\r' && texto[fim + 1] == '\n') ++pos;

        // The indent counts white-space characters; `ini` is where the text starts.
        std::size_t recuo = 0;
        const std::size_t ini = brancos_iniciais(linha, recuo);
        if (ini == linha.size()) continue; // blank
        const char primeiro = linha[ini];
        if (primeiro == ';' || primeiro == '#') continue; // comment

        if (com_chave && recuo > recuo_chave) { // continuation
            if (chave_secao != NENHUMA) {
                std::string& v = doc.secoes[chave_secao].chaves[chave_pos].second;
                v += '\n';
                v += aparar(linha);
            }
            continue;
        }

        if (primeiro == '[') {
            const std::size_t fecha = linha.rfind(']');
            if (fecha != std::string_view::npos && fecha > ini) {
                const std::string_view nome = linha.substr(ini + 1, fecha - ini - 1);
                if (auto it = idx_secoes.find(nome); it != idx_secoes.end()) {
                    secao = it->second; // a repeated section merges into the first
                } else {
                    secao = doc.secoes.size();
                    doc.secoes.push_back(Secao{std::string(nome), {}});
                    idx_secoes.emplace(std::string(nome), secao);
                    idx_chaves.emplace_back();
                }
                com_chave = false;
                continue;
            }
        }

        const std::size_t sep = separador(linha);
        if (sep == std::string_view::npos) continue; // fits no rule
        // Most keys are lower case already: they are looked up as they stand, with no copy.
        std::string_view chave = aparar(linha.substr(0, sep));
        std::string baixa;
        if (!minuscula_ascii(chave)) chave = baixa = minusculas(chave);
        // An empty key could not be written back without turning into a continuation line.
        if (chave.empty()) continue;
        const std::string_view valor = aparar(linha.substr(sep + 1));

        com_chave = true;
        recuo_chave = recuo;
        if (secao == NENHUMA) { // before the first section: ignored
            chave_secao = NENHUMA;
            continue;
        }
        auto& chaves = doc.secoes[secao].chaves;
        IndiceChaves& idx = idx_chaves[secao];
        const std::size_t h = hash(chave);
        if (const std::size_t k = idx.achar(chaves, h, chave); k != std::string_view::npos) {
            chaves[k].second.assign(valor); // the last value, in the first place
            chave_pos = k;
        } else {
            chave_pos = chaves.size();
            idx.pos.emplace(h, chave_pos);
            // `chave` views `baixa` when the key was lowered: that copy is handed over whole.
            chaves.emplace_back(baixa.empty() ? std::string(chave) : std::move(baixa),
                                std::string(valor));
        }
        chave_secao = secao;
    }
}

// ---- writing -------------------------------------------------------------------------------

namespace {

void escrever_chave(std::string& s, std::string_view chave, std::string_view valor) {
    s += chave;
    s += " = ";
    // Any line break in a value becomes CR LF and a tab, which reads back as a continuation.
    Quebras quebras(valor);
    std::size_t i = 0;
    while (i < valor.size()) {
        const std::size_t q = quebras.proxima(i);
        if (q == valor.size()) {
            s += valor.substr(i);
            break;
        }
        s += valor.substr(i, q - i);
        s += "\r\n\t";
        i = q + 1;
        if (valor[q] == '\r' && i < valor.size() && valor[i] == '\n') ++i;
    }
    s += "\r\n";
}

// Bytes escrever_chave writes for one key, without writing it.
std::size_t tamanho_chave(std::string_view chave, std::string_view valor) {
    std::size_t n = chave.size() + 3 + valor.size() + 2;
    Quebras quebras(valor);
    for (std::size_t i = quebras.proxima(0); i < valor.size(); i = quebras.proxima(i + 1)) {
        if (valor[i] == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n')
            ++i, n += 1; // "\r\n" -> "\r\n\t"
        else
            n += 2; // "\n" or "\r" -> "\r\n\t"
    }
    return n;
}

void escrever_nome(std::string& s, std::string_view nome) {
    s += '[';
    s += nome;
    s += "]\r\n";
}

} // namespace

std::string_view texto_padrao(std::string_view chave) {
    for (const auto& [k, v] : PADRAO)
        if (k == chave) return v;
    return {};
}

bool e_chave_padrao(std::string_view chave) {
    return std::any_of(PADRAO.begin(), PADRAO.end(),
                       [&](const auto& p) { return p.first == chave; });
}

std::string escrever_ini(const Documento& doc) {
    return *escrever_ini(doc, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> escrever_ini(const Documento& doc, std::size_t limite) {
    std::size_t total = CABECALHO_INI.size() + 512;
    for (const auto& sec : doc.secoes) {
        total += sec.nome.size() + 6;
        for (const auto& [k, v] : sec.chaves)
            total += k.size() + v.size() + 6;
    }
    std::string s;
    s.reserve(std::min(total, limite));
    s += CABECALHO_INI;

    // The program's section always comes first and always holds the twelve keys.
    const Secao* prog = doc.achar(SECAO_PROGRAMA);
    escrever_nome(s, SECAO_PROGRAMA);
    for (const auto& [k, padrao] : PADRAO) {
        const std::string* v = prog ? prog->achar(k) : nullptr;
        escrever_chave(s, k, v ? std::string_view(*v) : padrao);
    }
    if (s.size() + 2 > limite) return std::nullopt;

    // Everything else goes in while the file, closed with its last blank line, stays within the
    // limit; what comes after the first entry that does not fit is left out, so that the file
    // never grows beyond what the reader takes.
    bool cabe = true;
    if (prog)
        for (const auto& [k, v] : prog->chaves) {
            if (e_chave_padrao(k)) continue;
            if (s.size() + tamanho_chave(k, v) + 2 > limite) {
                cabe = false;
                break;
            }
            escrever_chave(s, k, v);
        }
    s += "\r\n";

    for (const auto& sec : doc.secoes) {
        if (!cabe) break;
        if (&sec == prog) continue;
        if (s.size() + sec.nome.size() + 4 + 2 > limite) break;
        escrever_nome(s, sec.nome);
        for (const auto& [k, v] : sec.chaves) {
            if (s.size() + tamanho_chave(k, v) + 2 > limite) {
                cabe = false;
                break;
            }
            escrever_chave(s, k, v);
        }
        s += "\r\n";
    }
    return s;
}

// ---- numbers -------------------------------------------------------------------------------

namespace {

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// For a well-formed unsigned decimal text that from_chars found out of range: whether it is
// too large (rather than too small). Its decimal magnitude decides, far from the boundary.
bool grande_demais(std::string_view s) {
    long long mag = 0;
    std::size_t i = 0;
    bool achou = false;
    std::size_t inteiros = 0;
    while (i < s.size() && e_digito(s[i])) {
        if (!achou && s[i] != '0') achou = true;
        if (achou) ++inteiros;
        ++i;
    }
    if (achou) {
        mag = static_cast<long long>(std::min<std::size_t>(inteiros, 1'000'000'000));
    } else if (i < s.size() && s[i] == '.') {
        ++i;
        long long zeros = 0;
        while (i < s.size() && s[i] == '0')
            ++i, zeros = std::min(zeros + 1, 1'000'000'000LL);
        mag = -zeros;
    }
    while (i < s.size() && s[i] != 'e' && s[i] != 'E')
        ++i;
    long long exp = 0;
    if (i < s.size()) {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        for (; i < s.size(); ++i)
            exp = std::min(exp * 10 + (s[i] - '0'), 1'000'000'000LL);
        if (neg) exp = -exp;
    }
    return mag + exp > 0;
}

} // namespace

std::optional<double> ler_numero(std::string_view texto) {
    std::string_view s = aparar(texto);
    bool negativo = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negativo = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    constexpr double INF = std::numeric_limits<double>::infinity();
    if (iguais_sem_caixa(s, "inf") || iguais_sem_caixa(s, "infinity")) return negativo ? -INF : INF;
    if (iguais_sem_caixa(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Check the whole grammar first; from_chars alone would accept forms that must not read.
    std::size_t i = 0, digitos = 0;
    while (i < s.size() && e_digito(s[i]))
        ++i, ++digitos;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && e_digito(s[i]))
            ++i, ++digitos;
    }
    if (digitos == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && e_digito(s[i]))
            ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    double v = 0;
    const auto [p, ec] =
        std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        v = grande_demais(s) ? INF : 0.0;
    else if (ec != std::errc{} || p != s.data() + s.size())
        return std::nullopt;
    return negativo ? -v : v;
}

double limitar(double v, double minimo, double maximo) {
    const double r = v < maximo ? v : maximo;
    return r > minimo ? r : minimo;
}

std::string formatar_fixo(double v, int casas) {
    casas = std::clamp(casas, 0, 100);
    char buf[512];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, casas);
    if (ec != std::errc{}) return "0";
    return std::string(buf, p);
}

// ---- the settings store -------------------------------------------------------------------

namespace {

constexpr std::uintmax_t MAX_ARQUIVO = MAX_ARQUIVO_INI;

constexpr std::string_view PALAVRAS_SIM[] = {"sim", "yes", "1", "true", "oui", "si"};

std::filesystem::path caminho_padrao() {
    try {
        return pasta_base() / std::filesystem::path(ARQ_CONFIG);
    } catch (...) {
        return std::filesystem::path(ARQ_CONFIG);
    }
}

// Temporary files of writes that a kill or a crash interrupted, by the exact name the writer
// makes. Only old ones go, so a write in flight from another instance is never touched.
void limpar_temporarios(const std::filesystem::path& arquivo) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string base = arquivo.filename().string();
    const auto limite = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    fs::directory_iterator it(arquivo.parent_path().empty() ? fs::path(".") : arquivo.parent_path(),
                              ec);
    int vistos = 0;
    for (; !ec && it != fs::directory_iterator() && vistos < 10000; it.increment(ec), ++vistos) {
        std::string nome;
        try {
            nome = it->path().filename().string();
        } catch (...) {
            continue; // a name the narrow encoding cannot hold is not one of ours
        }
        if (!plataforma::e_nome_temporario(nome, base)) continue;
        std::error_code e2;
        if (it->symlink_status(e2).type() != fs::file_type::regular || e2) continue;
        const auto quando = it->last_write_time(e2);
        if (!e2 && quando < limite) fs::remove(it->path(), e2);
    }
}

} // namespace

Config::Config() : Config(caminho_padrao()) {}

Config::Config(std::filesystem::path arquivo) : caminho(std::move(arquivo)) {
    try {
        carregar();
    } catch (...) {
        gravavel = false; // whatever was read stays; never overwrite a file read in part
    }
    try {
        if (gravavel) limpar_temporarios(caminho);
    } catch (...) {
    }
}

void Config::carregar() {
    Secao& prog = cp.garantir(SECAO_PROGRAMA);
    prog.chaves.clear();
    for (const auto& [k, v] : PADRAO)
        prog.chaves.emplace_back(std::string(k), std::string(v));

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(caminho, ec);
    if (st.type() == fs::file_type::not_found) {
        // Missing: the start-up save creates it. A dangling link is not missing, it is ours
        // not to replace.
        std::error_code ec2;
        const fs::file_status lst = fs::symlink_status(caminho, ec2);
        if (lst.type() != fs::file_type::not_found) gravavel = false;
        return;
    }
    // Only a regular file is opened: a FIFO or device could block or never end.
    if (st.type() != fs::file_type::regular) {
        gravavel = false;
        return;
    }

    std::ifstream f(caminho, std::ios::binary);
    if (!f) {
        gravavel = false;
        return;
    }
    std::string dados;
    const std::uintmax_t tam = fs::file_size(caminho, ec);
    if (!ec) dados.reserve(static_cast<std::size_t>(std::min(tam, MAX_ARQUIVO)));
    char buf[1 << 16];
    while (dados.size() < MAX_ARQUIVO) {
        const std::size_t quer = static_cast<std::size_t>(
            std::min<std::uintmax_t>(sizeof buf, MAX_ARQUIVO - dados.size()));
        f.read(buf, static_cast<std::streamsize>(quer));
        dados.append(buf, static_cast<std::size_t>(f.gcount()));
        if (!f) break;
    }
    bool inteiro = !f.bad();
    if (inteiro && !f.eof() && f.peek() != std::ifstream::traits_type::eof())
        inteiro = false; // larger than we read
    if (!inteiro) gravavel = false;
    ler_ini(dados, cp);
}

std::string Config::txt(std::string_view chave) const {
    if (const Secao* s = cp.achar(SECAO_PROGRAMA))
        if (const std::string* v = s->achar(chave)) return *v;
    return std::string(texto_padrao(chave));
}

double Config::num(std::string_view chave, double minimo, double maximo) const {
    std::string t = txt(chave);
    std::replace(t.begin(), t.end(), ',', '.');
    std::optional<double> v = ler_numero(t);
    if (!v) v = ler_numero(texto_padrao(chave));
    return limitar(v.value_or(0.0), minimo, maximo);
}

namespace {

// Printable ASCII with no blank: trimming leaves it whole and lower-casing is ASCII's own.
bool ascii_sem_brancos(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

// a == lower-case(b) for the plain ASCII b above.
bool igual_minusculas_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = b[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (a[i] != c) return false;
    }
    return true;
}

} // namespace

std::string Config::opcao(std::string_view chave,
                          std::initializer_list<std::string_view> validas) const {
    // Fast path, no allocation: the stored value is plain ASCII without blanks.
    const std::string* guardado = nullptr;
    if (const Secao* s = cp.achar(SECAO_PROGRAMA)) guardado = s->achar(chave);
    const std::string_view cru = guardado ? std::string_view(*guardado) : texto_padrao(chave);
    if (ascii_sem_brancos(cru)) {
        for (std::string_view ok : validas)
            if (igual_minusculas_ascii(ok, cru)) return std::string(ok);
        return std::string(texto_padrao(chave));
    }
    std::string v = minusculas(aparar(cru));
    for (std::string_view ok : validas)
        if (v == ok) return v;
    return std::string(texto_padrao(chave));
}

bool Config::sim(std::string_view chave) const {
    const std::string v = minusculas(aparar(txt(chave)));
    return std::find(std::begin(PALAVRAS_SIM), std::end(PALAVRAS_SIM), v) != std::end(PALAVRAS_SIM);
}

bool Config::set(std::string_view chave, std::string valor) {
    try {
        cp.garantir(SECAO_PROGRAMA).definir(chave, std::move(valor));
    } catch (...) {
        return false;
    }
    return salvar();
}

bool Config::salvar() {
    if (!gravavel) return false;
    try {
        // A file the reader would refuse is never written: later runs could not save at all.
        if (const auto texto = escrever_ini(cp, MAX_ARQUIVO_INI))
            return plataforma::gravar_atomico(caminho, *texto);
    } catch (...) {
        // a failed write leaves the settings in memory as they are
    }
    return false;
}

} // namespace zelvik
