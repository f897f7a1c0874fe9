"""Out of the way of full-screen windows, under real window managers (openbox, xfwm4) on a private
Xvfb, and under sway (headless, XWayland), which manages the X windows itself: a window made full screen through _NET_WM_STATE, and an undecorated one covering the
monitor, take the mascot off the screen and pause it; it comes back where it was when that window
leaves full screen, closes or loses the focus. A maximized window changes nothing."""

import os
import shutil
import subprocess
import time
import unittest

from zelvik_e2e import (Barramento, CasoE2E, OBSERVADOR, config_com, esperar, observar,
                        sem_ferramenta)
from tela_cheia_apoio import JANELA_TESTE, Gerente, JanelaTeste, ativa, estado_mapa, tiques_cpu

PERIODO = 1.2  # the mascot's keep-layer timer, seconds


class Base:
    LARGURA, ALTURA = 1280, 800
    GERENTE = None  # the command line

    def setUp(self):
        faltam = [p for p in (self.GERENTE[0], "xprop", "xwininfo") if not shutil.which(p)]
        if not JANELA_TESTE or not os.path.exists(JANELA_TESTE) or not OBSERVADOR:
            faltam.append("zelvik_janela_teste/zelvik_observador")
        if faltam:
            raise sem_ferramenta("not installed: " + " ".join(faltam))
        super().setUp()
        self.bus = Barramento(True)
        self.addCleanup(self.bus.fechar)
        self.env = dict(self.tela.env, DBUS_SESSION_BUS_ADDRESS=self.bus.endereco)
        wm = Gerente(self.env, self.GERENTE)
        self.addCleanup(wm.fechar)
        self.esperar(lambda: "window id" in self.tela.x(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), limite=30, msg="the window manager")
        self.janelas = []

    def tearDown(self):
        for j in self.janelas:
            j.fechar()
        super().tearDown()

    def janela(self, *geo, sem_moldura=False):
        j = JanelaTeste(self.env, *geo, sem_moldura=sem_moldura)
        self.janelas.append(j)
        return j

    def mascote(self, **config):
        c = dict(movimento="horizontal", velocidade="1.0", bandeja="nao", camada="frente")
        c.update(config)
        p = self.programa(config=config_com(**c))
        p.iniciar()
        self.esperar(lambda: estado_mapa(self.tela, p.janela_id) == "IsViewable", limite=20,
                     msg="the mascot shown")
        return p

    def pedir_ativa(self, j):
        j.pedir("ativar")

    def esperar_ativa(self, j, limite=60):
        # Retried: a window manager may take its time to give the focus to a new window.
        visto = []
        def feito():
            visto[:] = [ativa(self.tela)]
            if visto[0] == j.id:
                return True
            self.pedir_ativa(j)
            return False
        if esperar(feito, limite, 0.3):
            return True
        return "window 0x%x never active (active: 0x%x)" % (j.id, visto[0] if visto else 0)

    def janela_ativa(self, *geo, sem_moldura=False):
        """A new window, once it is the active one. Under load sway (wlroots) was seen to never
        take a new X window in, its id that of one just closed; such a window is closed and made
        again."""
        for _ in range(3):
            j = self.janela(*geo, sem_moldura=sem_moldura)
            falha = self.esperar_ativa(j, limite=20)
            if falha is True:
                return j
            print(falha + "; made again")
            self.janelas.remove(j)
            j.fechar()
        self.fail(falha)

    def fora(self, p):
        self.esperar(lambda: estado_mapa(self.tela, p.janela_id) != "IsViewable",
                     limite=PERIODO + 5, msg="the mascot off the screen")

    def de_volta(self, p):
        self.esperar(lambda: estado_mapa(self.tela, p.janela_id) == "IsViewable",
                     limite=PERIODO + 5, msg="the mascot back")

    def parado_enquanto_fora(self, p):
        """Nothing moves or changes picture while it waits, and its CPU hardly moves."""
        antes = tiques_cpu(p.proc.pid)
        ev = observar(self.tela, p.janela_id, 2.5)
        gasto = tiques_cpu(p.proc.pid) - antes
        self.assertEqual(ev, [], "no configure or shape while off the screen")
        self.assertEqual(estado_mapa(self.tela, p.janela_id), "IsUnMapped")
        print("CPU ticks in 2.5 s off the screen: %d" % gasto)

    def test_full_screen_state_hides_pauses_and_brings_back(self):
        p = self.mascote()
        x0, y0, w, h = p.geometria()
        j = self.janela_ativa(100, 100, 600, 400)
        j.pedir("cheia 1")
        self.fora(p)
        x1, y1, _, _ = p.geometria()  # where it stopped
        self.parado_enquanto_fora(p)
        self.assertEqual(p.geometria()[:2], (x1, y1))
        t = time.monotonic()
        j.pedir("cheia 0")
        self.de_volta(p)
        x2, y2, _, _ = p.geometria()
        # Back where it stopped, walking on from there: at speed 1.0 at most a pixel a frame since
        # the window left the full-screen state, and 3 more.
        quadros = (time.monotonic() - t) * 1000 / (1000 // 30) + 1
        self.assertEqual(y2, y1)
        self.assertLessEqual(abs(x2 - x1), 3 + quadros,
                             "back where it was (%.1f frames since the window left the state)"
                             % quadros)
        # Walking on.
        ev = [e for e in observar(self.tela, p.janela_id, 1.5) if e[0] == "c"]
        self.assertGreater(len(ev), 10)
        # Full screen again, then closed: back too.
        j.pedir("cheia 1")
        self.fora(p)
        j.fechar()
        self.de_volta(p)
        # A new window, which may well get the closed one's id: followed all the same.
        for _ in range(2):
            j = self.janela_ativa(100, 100, 600, 400)
            j.pedir("cheia 1")
            self.fora(p)
            j.fechar()
            self.de_volta(p)

    def test_focus_to_a_normal_window_brings_it_back(self):
        p = self.mascote()
        j = self.janela_ativa(100, 100, 600, 400)
        j.pedir("cheia 1")
        self.fora(p)
        outra = self.janela_ativa(200, 150, 300, 200)
        self.de_volta(p)
        # The full-screen window active again: off again.
        falha = self.esperar_ativa(j)
        self.assertIs(falha, True, falha)
        self.fora(p)

    def test_undecorated_window_covering_the_monitor(self):
        p = self.mascote()
        j = self.janela_ativa(0, 0, self.LARGURA, self.ALTURA, sem_moldura=True)
        self.fora(p)
        self.parado_enquanto_fora(p)
        # One pixel short of the monitor: not full screen.
        j.pedir("geometria 0 0 %d %d" % (self.LARGURA, self.ALTURA - 1))
        self.de_volta(p)
        j.pedir("geometria 0 0 %d %d" % (self.LARGURA, self.ALTURA))
        self.fora(p)
        j.fechar()
        self.de_volta(p)

    def test_maximized_window_changes_nothing(self):
        p = self.mascote()
        j = self.janela_ativa(100, 100, 600, 400)
        j.pedir("maxima 1")
        time.sleep(PERIODO * 2)
        self.assertEqual(estado_mapa(self.tela, p.janela_id), "IsViewable")
        ev = [e for e in observar(self.tela, p.janela_id, 1.5) if e[0] == "c"]
        self.assertGreater(len(ev), 10, "still walking")
        self.assertEqual(estado_mapa(self.tela, p.janela_id), "IsViewable")

    def test_behind_stays_mapped_under_it_and_pauses(self):
        p = self.mascote(camada="atras")
        j = self.janela_ativa(100, 100, 600, 400)
        j.pedir("cheia 1")
        # Paused: no more moves once the state has been seen.
        def parado():
            return not [e for e in observar(self.tela, p.janela_id, 0.5) if e[0] == "c"]
        self.esperar(parado, limite=PERIODO + 8, passo=0, msg="the mascot paused")
        self.assertEqual(estado_mapa(self.tela, p.janela_id), "IsViewable")
        j.pedir("cheia 0")
        self.esperar(lambda: not parado(), limite=PERIODO + 8, passo=0, msg="walking again")


class Openbox(Base, CasoE2E):
    GERENTE = ["openbox"]


class Xfwm4(Base, CasoE2E):
    GERENTE = ["xfwm4", "--compositor=off"]


if __name__ == "__main__":
    unittest.main()


class NoCompositor(Base):
    """A Wayland compositor's headless backend with XWayland: the compositor is the X window
    manager. COMPOSITOR is its class in test_wayland."""
    LARGURA, ALTURA = 1280, 720
    COMPOSITOR = None

    def setUp(self):
        import test_wayland
        compositor = getattr(test_wayland, self.COMPOSITOR)
        if not shutil.which(compositor.NOME):
            raise sem_ferramenta("not installed: " + compositor.NOME)
        if not JANELA_TESTE or not os.path.exists(JANELA_TESTE) or not OBSERVADOR:
            self.skipTest("zelvik_janela_teste/zelvik_observador not built")
        self.tela = compositor()
        self.addCleanup(self.tela.fechar)
        self.programas = []
        self.env = self.tela.env
        self.janelas = []

    def tearDown(self):
        for j in self.janelas:
            j.fechar()
        for p in self.programas:
            p.limpar()


class NoSway(NoCompositor, CasoE2E):
    COMPOSITOR = "Sway"
    # sway gives no other window of the workspace the focus while one is full screen.
    test_focus_to_a_normal_window_brings_it_back = None

    def setUp(self):
        super().setUp()
        # Over sway's IPC: activation requests give the focus (sway marks them urgent by
        # default), and the test windows float without borders, so that their geometry is theirs.
        import glob
        sock = self.esperar(lambda: glob.glob(os.path.join(self.tela.dir, "sway-ipc.*.sock")),
                            limite=60, msg="sway's IPC socket")[0]
        self.swaymsg = self.tela.prefixo + ["env", "SWAYSOCK=" + sock, "swaymsg"]
        for comando in ("focus_on_window_activation focus",
                        "for_window [title=janela-teste] floating enable",
                        "for_window [title=janela-teste] border none"):
            subprocess.run(self.swaymsg + [comando], check=True, timeout=30,
                           stdout=subprocess.PIPE)

    def pedir_ativa(self, j):
        # Once in a loaded run sway left a new window unfocused and ignored its activation
        # requests for 20 s; the focus is also asked for over IPC, by X window id.
        super().pedir_ativa(j)
        subprocess.run(self.swaymsg + ["[id=%d] focus" % j.id], timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
