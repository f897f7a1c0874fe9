// Start-up and shutdown in their order, and config.ini writes that fail.

#include <algorithm>

#include "app/idiomas.h"
#include "app/programa.h"

#include "apoio_mascote.h"

using namespace zelvik;

namespace {

// The calls without the repeated sprite making, which depends on the number of pictures.
std::vector<std::string> sem_sprites(std::vector<std::string> v) {
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The layer's calls after sempre_no_topo: the Windows build also restacks.
void com_camada(std::vector<std::string>& v, bool atras) {
    if (!plataforma::WINDOWS) return;
    auto i = std::find(v.begin(), v.end(), "sempre_no_topo") + 1;
    i = v.insert(i, atras ? "definir_nao_ativar sim" : "definir_nao_ativar nao") + 1;
    v.insert(i, atras ? "empilhar atras" : "empilhar frente");
}

} // namespace

class Ciclo : public MascoteTeste {};

TEST_F(Ciclo, OrdemDoInicio) {
    imagens();
    ini("idioma = en\r\nremover_fundo = nao\r\nintervalo_min = 3.0\r\n");
    comecar();
    const auto c = sem_sprites(teste::chamadas());
    std::vector<std::string> esperado = {"gravar_atomico", // the start-up save, before any window
                                         "criar_janela",
                                         "criar_sprite",
                                         "tornar_mascote",
                                         "mostrar",
                                         "sempre_no_topo",
                                         "ligar_eventos",
                                         "criar_bandeja",
                                         "agendar 180000",       // the switch timer
                                         "manter_camada frente", // the keep-layer run, once
                                         "agendar 1200",
                                         "mover", // the first frame, inside the construction
                                         "agendar 33"};
    com_camada(esperado, false);
    EXPECT_EQ(c, esperado);
    // The first frame ran before the toolkit's loop: one frame's walk from the placement.
    EXPECT_EQ(teste::janela()->mover_chamadas, 1);
}

// A window the system refuses for a moment is asked for again; one it never gives ends the
// tries, and start-up stops there instead of using a null window.
TEST_F(Ciclo, JanelaRecusadaPorUmMomentoOuDeVez) {
    const auto pedidos = [] {
        const auto& c = teste::chamadas();
        return std::count(c.begin(), c.end(), "criar_janela");
    };
    teste::definir_falhas_criar_janela(3);
    EXPECT_NE(criar_janela_principal("Zelvik"), nullptr);
    EXPECT_EQ(pedidos(), 4);
    teste::limpar_chamadas();
    teste::definir_falhas_criar_janela(-1);
    EXPECT_EQ(criar_janela_principal("Zelvik"), nullptr);
    EXPECT_EQ(pedidos(), 40);
}

TEST_F(Ciclo, OrdemDoInicioSemBandeja) {
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\nmovimento = parado\r\n");
    comecar();
    const auto c = sem_sprites(teste::chamadas());
    std::vector<std::string> esperado = {"gravar_atomico", "criar_janela",   "criar_sprite",
                                         "tornar_mascote", "mostrar",        "sempre_no_topo",
                                         "ligar_eventos",  "agendar 180000", "manter_camada frente",
                                         "agendar 1200",   "agendar 33"};
    com_camada(esperado, false);
    EXPECT_EQ(c, esperado);
}

TEST_F(Ciclo, SairParaABandejaAntesDeDestruirAJanela) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        TearDown();
        SetUp();
        imagens();
        ini("idioma = en\r\n");
        comecar();
        teste::avancar(5000);
        teste::limpar_chamadas();
        if (escape)
            teste::tecla_escape();
        else
            ASSERT_TRUE(escolher_popup({12}));
        std::vector<std::string> esperado = {"parar_bandeja", "destruir_janela"};
        if (!escape) esperado.insert(esperado.begin(), "abrir_menu");
        EXPECT_EQ(teste::chamadas(), esperado);
        teste::limpar_chamadas();
        teste::avancar(400000);
        // No timer re-arms, nothing is shown or moved after the window is gone.
        EXPECT_EQ(teste::chamadas(), std::vector<std::string>{});
        m->sair();
        EXPECT_TRUE(teste::chamadas().empty());
    }
}

TEST_F(Ciclo, GravacaoQueFalhaChegaAoArquivoNaProxima) {
    imagens();
    ini("idioma = en\r\n");
    comecar();
    teste::definir_falha_gravacao(true);
    ASSERT_TRUE(escolher_popup({1, 0}));
    EXPECT_DOUBLE_EQ(m->ajustes->pct, 20.5); // in force all the same
    EXPECT_EQ(visto().alt, altura_alvo({0, 0, 1920, 1040}, 20.5, ALT_MAX));
    EXPECT_EQ(no_arquivo("tamanho_pct"), "18.5");
    teste::definir_falha_gravacao(false);
    ASSERT_TRUE(escolher_bandeja({2, 0}));
    EXPECT_EQ(no_arquivo("tamanho_pct"), "20.5");
    EXPECT_EQ(no_arquivo("velocidade"), "2.5");
}

TEST_F(Ciclo, PrimeiroInicioSemArquivo) {
    imagens();
    comecar();
    ASSERT_FALSE(teste::gravacoes().empty());
    EXPECT_EQ(teste::gravacoes()[0].destino, pasta / ARQ_CONFIG);
    for (const auto& [k, v] : PADRAO)
        EXPECT_EQ(no_arquivo(k), v) << k;
    EXPECT_EQ(bytes_ini().rfind(std::string(CABECALHO_INI), 0), 0u);
}

TEST_F(Ciclo, ManterCamadaACada1200msForaDoArrasto) {
    imagens();
    ini("idioma = en\r\ncamada = atras\r\nmovimento = parado\r\n");
    comecar();
    const auto& voltas = teste::janela()->manutencoes;
    const auto& e = teste::janela()->empilhamentos;
    EXPECT_EQ(teste::janela()->no_topo, false);
    // aplicar_camada restacks once, on Win32 only; the keep-layer runs are the platform's.
    if (plataforma::WINDOWS) {
        EXPECT_EQ(teste::janela()->nao_ativar, true);
        EXPECT_EQ(e, (std::vector<bool>{true}));
    } else {
        EXPECT_TRUE(e.empty());
        EXPECT_FALSE(teste::janela()->nao_ativar.has_value());
    }
    // The first run inside the construction, then one every 1200 ms.
    EXPECT_EQ(voltas, (std::vector<bool>{true}));
    teste::avancar(1199);
    EXPECT_EQ(voltas.size(), 1u);
    teste::avancar(1);
    EXPECT_EQ(voltas.size(), 2u);
    // Not while dragging; the timer goes on.
    teste::pressionar(5, 5);
    teste::avancar(3600);
    EXPECT_EQ(voltas.size(), 2u);
    teste::soltar();
    teste::avancar(1200);
    EXPECT_EQ(voltas.size(), 3u);
    EXPECT_TRUE(std::all_of(voltas.begin(), voltas.end(), [](bool b) { return b; }));
    // In front: the runs go on, asking for the front.
    m->mudar_camada(Camada::frente);
    teste::avancar(1200);
    EXPECT_EQ(voltas.back(), false);
}

// What keeps config.ini from being written: the platform's write refused, or a directory or a
// dangling link in its place (the store then never writes). A read-only folder is the real
// writer's to find, and is tried end to end.
enum class Impedimento { escrita_recusada, diretorio, link_pendente };

class AvisoDeGravacao : public Ciclo, public testing::WithParamInterface<Impedimento> {};

TEST_P(AvisoDeGravacao, UmaCaixaNaPrimeiraMudancaENuncaMais) {
    const Impedimento imp = GetParam();
    if (imp == Impedimento::link_pendente && plataforma::WINDOWS)
        GTEST_SKIP() << "no symbolic links for a test under Wine";
    imagens();
    switch (imp) {
    case Impedimento::escrita_recusada:
        ini("idioma = fr\r\nmovimento = parado\r\n");
        teste::definir_falha_gravacao(true);
        break;
    case Impedimento::diretorio:
        fs::create_directory(pasta / ARQ_CONFIG);
        break;
    case Impedimento::link_pendente:
        fs::create_symlink(pasta / "nada" / "config.ini", pasta / ARQ_CONFIG);
        break;
    }
    comecar();
    // The start-up save failed too, but nothing was changed: nothing is said.
    teste::avancar(5000);
    EXPECT_TRUE(teste::mensagens().empty());

    std::string idi = "fr";
    if (imp == Impedimento::escrita_recusada) {
        // Chosen without running the posts, which would also show the box.
        teste::clique_direito(5, 5);
        ASSERT_FALSE(teste::menus_abertos().empty());
        ASSERT_TRUE(teste::escolher(teste::menus_abertos().back().menu, {1, 0})); // Larger
    } else {
        idi = "it";
        m->mudar_idioma(idi); // the box speaks the language just chosen
    }
    EXPECT_TRUE(teste::mensagens().empty()) << "the box waits for the action to finish";
    ASSERT_TRUE(esperar_imagens()); // runs the posts: the box, and the rebuilt set swapped in
    if (imp == Impedimento::escrita_recusada) {
        EXPECT_DOUBLE_EQ(m->ajustes->pct, 20.5); // in force all the same
        EXPECT_EQ(visto().alt, altura_alvo({0, 0, 1920, 1040}, 20.5, ALT_MAX));
    }
    ASSERT_EQ(teste::mensagens().size(), 1u);
    EXPECT_EQ(teste::mensagens()[0].titulo, "Zelvik");
    const auto u8 = pasta.u8string();
    const std::string nome_pasta(u8.begin(), u8.end());
    EXPECT_EQ(teste::mensagens()[0].texto, texto_com(idi, "sem_gravar", nome_pasta));
    EXPECT_NE(teste::mensagens()[0].texto.find(nome_pasta), std::string::npos);

    // Every later change takes effect and says nothing more: menu, tray, two-key monitor lock.
    const double vel = m->ajustes->vel;
    ASSERT_TRUE(escolher_popup({2, 0})); // Faster
    ASSERT_TRUE(escolher_bandeja({2, 0}));
    m->mudar_monitor(ModoMonitor::preso);
    m->mudar_monitor(ModoMonitor::todos);
    teste::avancar(2000);
    EXPECT_DOUBLE_EQ(m->ajustes->vel, vel + 2 * PASSO_VEL);
    EXPECT_EQ(teste::mensagens().size(), 1u);
    teste::definir_falha_gravacao(false);
}

INSTANTIATE_TEST_SUITE_P(Impedimentos, AvisoDeGravacao,
                         testing::Values(Impedimento::escrita_recusada, Impedimento::diretorio,
                                         Impedimento::link_pendente));

TEST_F(Ciclo, GravacaoQueFuncionaNaoAvisa) {
    imagens();
    comecar();
    ASSERT_TRUE(escolher_popup({1, 0}));
    ASSERT_TRUE(escolher_bandeja({2, 0}));
    teste::avancar(1000);
    EXPECT_TRUE(teste::mensagens().empty());
    EXPECT_EQ(no_arquivo("tamanho_pct"), "20.5");
}

TEST_F(Ciclo, AvisoNaoAbreDepoisDeSair) {
    imagens();
    comecar();
    teste::definir_falha_gravacao(true);
    m->mudar_velocidade(+PASSO_VEL);
    m->sair();
    teste::rodar_postados();
    EXPECT_TRUE(teste::mensagens().empty());
    teste::definir_falha_gravacao(false);
}
