#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvik {

// ---- INI document -------------------------------------------------------------------------

struct Secao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> chaves; // key (lower case) -> value, in order

    const std::string* achar(std::string_view chave) const;
    std::string* achar(std::string_view chave);
    void definir(std::string_view chave, std::string valor); // in place, or appended
};

struct Documento {
    std::vector<Secao> secoes;

    const Secao* achar(std::string_view nome) const;
    Secao* achar(std::string_view nome);
    Secao& garantir(std::string_view nome); // found, or appended empty
};

inline constexpr std::string_view SECAO_PROGRAMA = "zelvik";

// The twelve settings with their default texts, in file order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 12> PADRAO{{
    {"idioma", "auto"},
    {"tamanho_pct", "18.5"},
    {"movimento", "horizontal"},
    {"espelhamento", "nao"},
    {"intervalo_min", "3.0"},
    {"ordem", "sequencial"},
    {"monitor", "todos"},
    {"monitor_id", ""},
    {"velocidade", "2.0"},
    {"camada", "frente"},
    {"bandeja", "sim"},
    {"remover_fundo", "auto"},
}};

// The default text of one of the twelve keys; empty for any other key.
std::string_view texto_padrao(std::string_view chave);
bool e_chave_padrao(std::string_view chave);

// The reader takes files up to this size; the writer never makes a larger one.
inline constexpr std::size_t MAX_ARQUIVO_INI = 64u * 1024 * 1024;

// The comment header written at the top of every config.ini (CR LF line ends).
extern const std::string_view CABECALHO_INI;

// Reads INI text into `doc` by the file's reading rules (merging into what is there).
void ler_ini(std::string_view texto, Documento& doc);
// The whole file as written: header, the program's section first, CR LF everywhere.
std::string escrever_ini(const Documento& doc);
// The same within `limite` bytes: the header and the twelve keys always, then the other keys
// and sections in order for as long as they fit; nullopt when even the twelve keys do not fit.
std::optional<std::string> escrever_ini(const Documento& doc, std::size_t limite);

// The number grammar of `num`: nullopt when the text does not read.
std::optional<double> ler_numero(std::string_view texto);
// Two-step clamp: upper bound first, then lower bound (NaN becomes `maximo`).
double limitar(double v, double minimo, double maximo);
// "%.<casas>f" with "." whatever the locale.
std::string formatar_fixo(double v, int casas);
// White space (Unicode's White_Space) at either end removed; bytes that are not UTF-8 stay.
std::string_view aparar(std::string_view s);
// Unicode's full lower-case mapping; bytes that are not UTF-8 stay.
std::string minusculas(std::string_view s);

// ---- the settings store -------------------------------------------------------------------

class Config {
  public:
    Config(); // program directory + config.ini
    explicit Config(std::filesystem::path arquivo);

    std::filesystem::path caminho;
    Documento cp;
    // False when an existing file could not be read whole (unreadable, not a regular file,
    // too large): salvar then never writes, so a file we could not read is never lost.
    bool gravavel = true;

    std::string txt(std::string_view chave) const;
    double num(std::string_view chave, double minimo, double maximo) const;
    std::string opcao(std::string_view chave,
                      std::initializer_list<std::string_view> validas) const;
    bool sim(std::string_view chave) const;
    // Both say whether the file now holds the settings in memory; a failure changes nothing
    // in memory.
    bool set(std::string_view chave, std::string valor);
    bool salvar();

  private:
    void carregar();
};

} // namespace zelvik
