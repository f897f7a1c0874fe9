#include <algorithm>
#include <cmath>

#include "app/constantes.h"
#include "app/idiomas.h"
#include "app/mascote.h"
#include "desktop/telas.h"
#include "images/lista.h"
#include "images/sprites.h"

namespace zelvik {

void Mascote::_gravar(std::string_view chave, std::string valor) {
    if (cfg.set(chave, std::move(valor)) || aviso_gravacao) return;
    aviso_gravacao = true;
    // Posted: the action finishes first (new size shown, menus rebuilt), then the box opens.
    plataforma::postar([alvo = alvo_bandeja] {
        if (Mascote* m = *alvo) m->_avisar_gravacao();
    });
}

void Mascote::_avisar_gravacao() {
    if (encerrando) return;
    std::string pasta;
    try {
        const auto u8 = cfg.caminho.parent_path().u8string();
        pasta.assign(u8.begin(), u8.end());
    } catch (...) {
    }
    plataforma::mensagem_info(root, APP, texto_com(*idi.ler(), "sem_gravar", pasta));
}

void Mascote::mudar_movimento(const std::string& valor) {
    movimento = valor;
    _gravar("movimento", valor);
    _atualizar_bandeja();
}

void Mascote::mudar_tamanho(double d) {
    pct = std::min(std::max(pct + d, TAM_MIN_PCT), TAM_MAX_PCT);
    _gravar("tamanho_pct", formatar_fixo(pct, 1));
    _pedir_imagens();
}

void Mascote::tamanho_padrao() {
    const std::string texto(texto_padrao("tamanho_pct"));
    pct = *ler_numero(texto);
    _gravar("tamanho_pct", texto);
    _pedir_imagens();
}

void Mascote::mudar_velocidade(double d) {
    const double arredondada = std::round((vel + d) * 100.0) / 100.0;
    vel = std::min(std::max(arredondada, VEL_MIN), VEL_MAX);
    _gravar("velocidade", formatar_fixo(vel, 1));
}

void Mascote::velocidade_padrao() {
    const std::string texto(texto_padrao("velocidade"));
    vel = *ler_numero(texto);
    _gravar("velocidade", texto);
}

void Mascote::mudar_intervalo(double valor) {
    intervalo = valor;
    _gravar("intervalo_min", formatar_fixo(valor, 6));
    _atualizar_bandeja();
}

void Mascote::mudar_ordem(const std::string& valor) {
    ordem = valor;
    _gravar("ordem", valor);
    _atualizar_bandeja();
}

void Mascote::mudar_espelho(std::optional<bool> valor) {
    espelhar = valor ? *valor : !espelhar;
    _gravar("espelhamento", espelhar ? "sim" : "nao");
    _mostrar();
    if (espelhar) _pedir_imagens(); // the other mirrors, off the UI thread
    _atualizar_bandeja();
}

void Mascote::mudar_monitor(const std::string& valor) {
    if (valor == "preso") {
        const Retangulo area = area_util(x + larg / 2.0, y + alt / 2.0);
        preso = area;
        _gravar("monitor", "preso");
        _gravar("monitor_id", escrever_monitor_id(area));
    } else {
        preso = std::nullopt;
        _gravar("monitor", "todos");
        _gravar("monitor_id", "");
    }
    _atualizar_bandeja();
}

void Mascote::mudar_camada(const std::string& valor) {
    camada = valor;
    _gravar("camada", valor);
    aplicar_camada();
    _atualizar_bandeja();
}

void Mascote::mudar_idioma(const std::string& valor) {
    idi = valor;
    _gravar("idioma", valor);
    _refazer_menu();
    _atualizar_bandeja();
}

void Mascote::recarregar() {
    // Read and built off the UI thread; a folder that cannot be listed leaves everything as it
    // was. The new list, its sprites and its menus are swapped in together.
    _pedir_imagens(true);
}

void Mascote::alternar_pausa() {
    pausado = !pausado;
}

void Mascote::sobre() {
    plataforma::mensagem_info(root, APP, texto_sobre(*idi.ler()));
}

} // namespace zelvik
