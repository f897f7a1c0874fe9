"""Full-screen windows with two monitors (Xorg with the dummy driver, 1920x1080 and 1280x720 side
by side, prepared by tests/gui/xorg_dois_monitores.sh) under openbox: one full screen on the other
monitor keeps the walking mascot off it (it turns at its edge); one on the mascot's own monitor
takes it off the screen."""

import os
import shutil
import unittest

from zelvik_e2e import (Barramento, CasoE2E, OBSERVADOR, config_com, observar,
                        sem_ferramenta)
from tela_cheia_apoio import JANELA_TESTE, Gerente, JanelaTeste, ativa, estado_mapa

CURTO_X = 1920  # where the short monitor begins


class DoisMonitoresTelaCheia(CasoE2E):
    def setUp(self):
        faltam = [p for p in ("openbox", "xprop", "xwininfo") if not shutil.which(p)]
        if not JANELA_TESTE or not os.path.exists(JANELA_TESTE) or not OBSERVADOR:
            faltam.append("zelvik_janela_teste/zelvik_observador")
        if faltam:
            raise sem_ferramenta("not installed: " + " ".join(faltam))
        super().setUp()
        self.tela.x(["xprop", "-root", "-f", "_GTK_WORKAREAS_D0", "32c", "-set",
                     "_GTK_WORKAREAS_D0", "0, 0, 1920, 1040, 1920, 0, 1280, 720"])
        self.tela.x(["xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set",
                     "_NET_CURRENT_DESKTOP", "0"])
        self.bus = Barramento(True)
        self.addCleanup(self.bus.fechar)
        self.env = dict(self.tela.env, DBUS_SESSION_BUS_ADDRESS=self.bus.endereco)
        wm = Gerente(self.env, ["openbox"])
        self.addCleanup(wm.fechar)
        self.esperar(lambda: "window id" in self.tela.x(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), limite=30, msg="openbox")
        self.janelas = []

    def tearDown(self):
        for j in self.janelas:
            j.fechar()
        for prop in ("_GTK_WORKAREAS_D0", "_NET_ACTIVE_WINDOW"):
            self.tela.x(["xprop", "-root", "-remove", prop])
        super().tearDown()

    def cheia_em(self, x, y, w, h):
        j = JanelaTeste(self.env, x + 100, y + 100, 400, 300)
        self.janelas.append(j)

        def pronta():
            if ativa(self.tela) != j.id:
                j.pedir("ativar")
                return False
            return True
        self.esperar(pronta, limite=20, passo=0.3, msg="the window active")
        j.pedir("cheia 1")
        return j

    def test_other_monitor_full_screen_then_its_own(self):
        p = self.programa(config=config_com(velocidade="12.0", bandeja="nao"))
        p.iniciar()
        # Well inside the tall monitor before the short one goes full screen.
        self.esperar(lambda: sum(p.geometria()[0::2]) < CURTO_X - 500, limite=30, passo=0.02,
                     msg="the mascot on the tall monitor")
        direita = self.cheia_em(CURTO_X, 0, 1280, 720)
        ev = [e for e in observar(self.tela, p.janela_id, 12.0) if e[0] == "c"]
        self.assertGreater(len(ev), 100, "walking")
        self.assertLessEqual(max(e[2] + e[4] for e in ev), CURTO_X, "never onto the short one")
        self.assertGreaterEqual(max(e[2] + e[4] for e in ev), CURTO_X - 24, "turned at its edge")
        self.assertEqual(estado_mapa(self.tela, p.janela_id), "IsViewable")
        # Its own monitor full screen: off the screen; closed, back.
        esquerda = self.cheia_em(0, 0, 1920, 1080)
        self.esperar(lambda: estado_mapa(self.tela, p.janela_id) != "IsViewable", limite=8,
                     msg="the mascot off the screen")
        esquerda.fechar()
        direita.fechar()
        self.esperar(lambda: estado_mapa(self.tela, p.janela_id) == "IsViewable", limite=8,
                     msg="the mascot back")
        # Both gone: the whole desktop again.
        ev = [e for e in observar(self.tela, p.janela_id, 12.0) if e[0] == "c"]
        self.assertGreater(max(e[2] + e[4] for e in ev), CURTO_X + 100)


if __name__ == "__main__":
    unittest.main()
