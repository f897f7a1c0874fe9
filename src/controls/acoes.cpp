#include "app/constantes.h"
#include "app/idiomas.h"
#include "app/mascote.h"
#include "desktop/telas.h"

namespace zelvik {

void Mascote::_seguir(const Mudou& m) {
    _gravar(m.gravado);
    const Mudanca o = m.o_que;
    if (tem(o, Mudanca::tamanho)) _pedir_imagens();
    if (tem(o, Mudanca::espelho)) {
        _mostrar();
        if (ajustes->espelhar) _pedir_imagens(); // the other mirrors, off the UI thread
    }
    if (tem(o, Mudanca::sprites)) _reposicionar(); // back inside the bounds, and shown
    if (tem(o, Mudanca::camada)) aplicar_camada();
    if (tem(o, Mudanca::idioma | Mudanca::lista)) _refazer_menu();
    // The tray's menu is made afresh for every change a mark shows, and for new picture names.
    if (tem(o, MARCADAS | Mudanca::lista)) _atualizar_bandeja();
}

void Mascote::_gravar(bool gravado) {
    if (gravado || aviso_gravacao) return;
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
    plataforma::mensagem_info(root, APP, texto_com(ajustes->idi, "sem_gravar", pasta));
}

void Mascote::mudar_movimento(ModoMovimento valor) {
    _seguir(ajustes.mudar_movimento(valor));
}

void Mascote::mudar_tamanho(double d) {
    _seguir(ajustes.mudar_tamanho(d));
}

void Mascote::tamanho_padrao() {
    _seguir(ajustes.tamanho_padrao());
}

void Mascote::mudar_velocidade(double d) {
    _seguir(ajustes.mudar_velocidade(d));
}

void Mascote::velocidade_padrao() {
    _seguir(ajustes.velocidade_padrao());
}

void Mascote::mudar_intervalo(double valor) {
    _seguir(ajustes.mudar_intervalo(valor));
}

void Mascote::mudar_ordem(Ordem valor) {
    _seguir(ajustes.mudar_ordem(valor));
}

void Mascote::mudar_espelho(std::optional<bool> valor) {
    _seguir(ajustes.mudar_espelho(valor));
}

void Mascote::mudar_monitor(ModoMonitor valor) {
    // The work area under the mascot's centre. The mascot is not moved: the next moving frame
    // walks within the new bounds.
    std::optional<Retangulo> area;
    if (valor == ModoMonitor::preso)
        area = area_util(tela.x + tela.larg / 2.0, tela.y + tela.alt / 2.0);
    _seguir(ajustes.mudar_monitor(area));
}

void Mascote::mudar_camada(Camada valor) {
    _seguir(ajustes.mudar_camada(valor));
}

void Mascote::mudar_idioma(const std::string& valor) {
    _seguir(ajustes.mudar_idioma(valor));
}

void Mascote::recarregar() {
    // Read and built off the UI thread; a folder that cannot be listed leaves everything as it
    // was. The new list, its sprites and its menus are swapped in together.
    _pedir_imagens(true);
}

void Mascote::sobre() {
    plataforma::mensagem_info(root, APP, texto_sobre(ajustes->idi));
}

} // namespace zelvik
