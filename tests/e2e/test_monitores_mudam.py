"""Monitors plugged in and out while the program runs. Starts on the two monitors that
tests/gui/xorg_dois_monitores.sh lays out (1920x1080 at (0, 0), 1280x720 at (1920, 0)); the right
one is removed with xrandr --delmonitor and added back with xrandr --setmonitor, as a monitor
unplugged and plugged in again. The X screen stays 3200 px wide, so the strip the right monitor
leaves is on the screen but on no monitor."""

import re
import time
import unittest

from test_monitores import CURTO_X, PISO_ALTO, PISO_CURTO, AreasDosDois
from zelvik_e2e import config_com, observar_ate

DIREITO = ["xrandr", "--setmonitor", "R", "1280/200x720/100+1920+0", "none"]


class MonitoresMudam(AreasDosDois):
    def tearDown(self):
        try:
            if not self.tem_o_direito():
                self.tela.x(DIREITO)  # the next case starts with both monitors again
        finally:
            super().tearDown()

    def tem_o_direito(self):
        # Lines such as " 1: +R 1280/200x720/100+1920+0  none".
        saida = self.tela.x(["xrandr", "--listmonitors"])
        return re.search(r"^\s*\d+: [+*]*R ", saida, re.M) is not None

    def tirar_o_direito(self):
        self.assertTrue(self.tem_o_direito())
        self.tela.x(["xrandr", "--delmonitor", "R"])
        self.assertFalse(self.tem_o_direito())

    def test_all_monitors_bounds_narrow_and_widen_with_the_monitors(self):
        p = self.programa(config=config_com(velocidade="12.0"))
        p.iniciar()
        self.tirar_o_direito()
        # Narrowed: once inside the left monitor, every frame stays inside it, and the walk
        # turns at its right edge.
        self.esperar(lambda: sum(p.geometria()[0::2]) <= CURTO_X, limite=30.0,
                     msg="the mascot inside the left monitor")

        def na_borda(ev):
            return any(e[0] == "c" and e[2] + e[4] == CURTO_X for e in ev)
        ev, _ = observar_ate(self.tela, p.janela_id, na_borda, limite=60.0)
        ev = [e for e in ev if e[0] == "c"]
        self.assertTrue(na_borda(ev), "never reached the left monitor's right edge")
        for _, _, x, y, w, h in ev:
            self.assertLessEqual(x + w, CURTO_X, (x, y, w, h))
            self.assertGreaterEqual(x, 0, (x, y, w, h))
            self.assertEqual(y + h, PISO_ALTO, (x, y, w, h))

        # Widened again: the walk goes onto the monitor plugged back in, on its floor.
        self.tela.x(DIREITO)

        def no_direito(ev):
            return any(e[0] == "c" and e[2] >= CURTO_X for e in ev)
        ev, _ = observar_ate(self.tela, p.janela_id, no_direito, limite=60.0)
        ev = [e for e in ev if e[0] == "c"]
        self.assertTrue(no_direito(ev), "never walked onto the monitor plugged in again")
        for _, _, x, y, w, h in ev:
            self.assertLessEqual(x + w, 3200, (x, y, w, h))
            if x >= CURTO_X:
                self.assertEqual(y + h, PISO_CURTO, (x, y, w, h))

    def test_standing_mascot_on_a_removed_monitor_comes_back(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        # Dragged onto the right monitor, a step at a time until it is there.
        p.arrastar_para(2400, 300)
        self.esperar(lambda: p.geometria()[0] >= CURTO_X, limite=10.0,
                     msg="the mascot on the right monitor")
        antes = p.geometria()
        self.tirar_o_direito()
        # Back onto the left monitor, its height kept, and nothing saved for it.
        config = p.config()
        self.esperar(lambda: p.geometria()[0] + p.geometria()[2] <= CURTO_X, limite=20.0,
                     msg="the mascot back on the left monitor")
        x, y, w, h = p.geometria()
        self.assertEqual((x + w, y), (CURTO_X, antes[1]))
        self.assertEqual(p.config(), config)


if __name__ == "__main__":
    unittest.main()
