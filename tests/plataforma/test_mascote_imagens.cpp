// Sprite sets rebuilt off the UI thread: requests merged while one is built, requests that change
// nothing build nothing, the old set stays on show meanwhile, and exit never waits for a build.

#include "apoio_mascote.h"

namespace {

int alvo(double pct) {
    return altura_alvo({0, 0, 1920, 1040}, pct, ALT_MAX);
}

class Imagens : public MascoteTeste {
  protected:
    void gravar(const std::string& arquivo, const Imagem& im) {
        fs::create_directories(pasta / PASTA_IMAGENS);
        png_teste::gravar(pasta / PASTA_IMAGENS / arquivo, png_teste::codificar(im));
    }
};

TEST_F(Imagens, PedidosDuranteUmaObraSeJuntamNoUltimo) {
    imagens();
    ini("remover_fundo = nao\r\nmovimento = parado\r\n");
    comecar();
    ASSERT_EQ(m->tela.alt, alvo(18.5));
    const long long sprites0 = teste::sprites_criados();
    const int mostrar0 = teste::janela()->mostrar_chamadas;
    const auto img0 = m->figuras.img[0].direita;

    for (int k = 0; k < 5; ++k)
        m->mudar_tamanho(-PASSO_PCT);
    // Nothing waited for the pictures: the old set is still on show and in use.
    ASSERT_TRUE(m->figuras.obra);
    EXPECT_EQ(m->figuras.img[0].direita, img0);
    EXPECT_EQ(visto().alt, alvo(18.5));
    EXPECT_EQ(m->tela.alt, alvo(18.5));
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar0);
    EXPECT_EQ(no_arquivo("tamanho_pct"), "8.5"); // every change is written at once

    ASSERT_TRUE(esperar_imagens());
    EXPECT_EQ(m->tela.alt, alvo(8.5));
    EXPECT_EQ(visto().alt, alvo(8.5));
    EXPECT_EQ(visto().quadro, 0);
    // The first request's set and the merged last one: two builds of three pictures.
    EXPECT_EQ(teste::sprites_criados() - sprites0, 6);
}

TEST_F(Imagens, EspelhoLigadoEsperaOConjuntoComEspelhos) {
    imagens();
    ini("remover_fundo = nao\r\nmovimento = parado\r\n");
    comecar();
    m->andar.direcao = -1;
    const auto img0 = m->figuras.img;
    m->mudar_espelho(true);
    // No mirror made on this thread: the set on show stays as it is until the new one comes
    // (the new set's sprites are made on the workers meanwhile, so they are not counted here).
    ASSERT_TRUE(m->figuras.obra);
    ASSERT_EQ(m->figuras.img.size(), img0.size());
    for (std::size_t k = 0; k < img0.size(); ++k) {
        EXPECT_EQ(m->figuras.img[k].direita, img0[k].direita);
        EXPECT_FALSE(m->figuras.img[k].esquerda);
    }
    EXPECT_FALSE(visto().espelhado);
    ASSERT_TRUE(esperar_imagens());
    EXPECT_EQ(visto().quadro, 0);
    EXPECT_TRUE(visto().espelhado);
}

TEST_F(Imagens, OQueNaoMudaNadaNaoConstroiNada) {
    struct Caso {
        const char* nome;
        std::string ini;
        bool pequenas; // pictures lower than the smallest sprite height
        std::function<void(Mascote&)> acao;
    };
    const std::vector<Caso> casos = {
        {"maior no teto", "tamanho_pct = 60.0\r\n", false, [](Mascote& m) { m.mudar_tamanho(+2); }},
        {"menor no piso", "tamanho_pct = 4.0\r\n", false, [](Mascote& m) { m.mudar_tamanho(-2); }},
        {"maior com figuras abaixo do piso", "", true, [](Mascote& m) { m.mudar_tamanho(+2); }},
        {"tamanho padrao ja em vigor", "", false, [](Mascote& m) { m.tamanho_padrao(); }},
        {"espelho desligado", "", false, [](Mascote& m) { m.mudar_espelho(false); }},
        {"espelho ligado de novo", "espelhamento = sim\r\n", false,
         [](Mascote& m) { m.mudar_espelho(true); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        if (c.pequenas)
            for (int k = 0; k < 3; ++k)
                gravar("p" + std::to_string(k) + ".png",
                       png_teste::cheia(40, 48, 90, static_cast<std::uint8_t>(30 * k), 10, 255));
        else
            imagens();
        ini("remover_fundo = nao\r\nmovimento = parado\r\n" + c.ini);
        comecar();
        const long long sprites0 = teste::sprites_criados();
        const auto img0 = m->figuras.img;
        c.acao(*m);
        EXPECT_FALSE(m->figuras.obra);
        ASSERT_TRUE(esperar_imagens());
        EXPECT_EQ(teste::sprites_criados(), sprites0);
        ASSERT_EQ(m->figuras.img.size(), img0.size());
        for (std::size_t k = 0; k < img0.size(); ++k)
            EXPECT_EQ(m->figuras.img[k].direita, img0[k].direita);
    }
}

TEST_F(Imagens, RecargaESeusTamanhosChegamJuntos) {
    imagens();
    ini("remover_fundo = nao\r\nmovimento = parado\r\n");
    comecar();
    m->figuras.i_img = 2;
    const auto menu0 = m->menu;
    fs::remove(pasta / PASTA_IMAGENS / QUADROS[1].arquivo);
    m->recarregar();
    ASSERT_TRUE(m->figuras.obra);
    // Until the new list is swapped in, the old one and its menus stay whole.
    EXPECT_EQ(m->figuras.nomes.size(), 3u);
    EXPECT_EQ(m->menu, menu0);
    m->recarregar();
    m->mudar_tamanho(+PASSO_PCT);
    ASSERT_TRUE(esperar_imagens());
    EXPECT_EQ(m->figuras.nomes, (std::vector<std::string>{"01", "03"}));
    EXPECT_EQ(m->figuras.originais->size(), 2u);
    EXPECT_EQ(m->figuras.img.size(), 2u);
    EXPECT_EQ(m->figuras.i_img, 0);
    EXPECT_NE(m->menu, menu0);
    EXPECT_EQ(m->tela.alt, alvo(20.5));
    EXPECT_EQ(visto().quadro, 0);
    EXPECT_EQ(visto().alt, alvo(20.5));
}

TEST_F(Imagens, SairNaoEsperaAObraNemAInstala) {
    imagens();
    ini("remover_fundo = nao\r\nmovimento = parado\r\n");
    comecar();
    m->mudar_tamanho(+PASSO_PCT);
    m->recarregar();
    ASSERT_TRUE(m->figuras.obra);
    m->sair();
    EXPECT_FALSE(m->figuras.obra);
    EXPECT_FALSE(m->figuras.pedido_pendente);
    const int mostrar0 = teste::janela()->mostrar_chamadas;
    ASSERT_TRUE(trabalho::esperar_fundo(60000));
    teste::rodar_postados();
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar0);
    EXPECT_EQ(m->tela.alt, alvo(18.5));
}

TEST_F(Imagens, FaixaLargaCabeNaAreaENaoParaAsOutras) {
    gravar("a.png", png_teste::cheia(200, 220, 200, 0, 0, 255));
    gravar("b.png", png_teste::cheia(3000, 100, 0, 0, 200, 255)); // an opaque banner
    ini("remover_fundo = nao\r\nvelocidade = 12.0\r\nintervalo_min = 0\r\n");
    comecar();
    ASSERT_EQ(m->figuras.img.size(), 2u);
    // Height 192: the banner would be 5760 wide; it shrinks to the work area, aspect kept.
    EXPECT_EQ(plataforma::largura(*m->figuras.img[0].direita), 175);
    EXPECT_EQ(plataforma::largura(*m->figuras.img[1].direita), 1920);
    EXPECT_EQ(plataforma::altura(*m->figuras.img[1].direita), 64);
    // The bounds use the sprite on show: the first picture walks.
    EXPECT_EQ(m->tela.larg, 175);
    const int x0 = teste::janela()->x;
    teste::avancar(33 * 10);
    EXPECT_NE(teste::janela()->x, x0);
    // The banner fills the floor from edge to edge, standing on it.
    m->escolher_imagem(1);
    teste::avancar(33 * 3);
    EXPECT_EQ(m->tela.larg, 1920);
    EXPECT_EQ(teste::janela()->x, 0);
    EXPECT_EQ(teste::janela()->y, 1040 - 64);
    // Back to the first: it walks again.
    m->escolher_imagem(0);
    teste::avancar(33);
    const int x1 = teste::janela()->x;
    teste::avancar(33 * 10);
    EXPECT_NE(teste::janela()->x, x1);
    EXPECT_EQ(teste::janela()->y, 1040 - 192);
}

} // namespace
